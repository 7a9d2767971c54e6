// The weights of the scoring plugins, in centipawns, grouped by term. The
// plugins read them through Evaluator::weights; the engine always uses the
// defaults below, and only the tuner (tools/tune.cc) evaluates with others.
// Every field is an int, so the tuner can walk the set as a flat array.
//
// The values are set by hand. A set tuned by tarnwick-tune (tools/tune.cc)
// on the bundled games and the first 496 games of data/tune/selfplay.pgn
// lowered the tuner's error from 0.147904 to 0.143514 but played no better
// in a short match, and its larger mobility weights would often pass the
// bound the lazy exit relies on (REST_BOUND in eval.cc).
#ifndef TARNWICK_EVAL_WEIGHTS_H
#define TARNWICK_EVAL_WEIGHTS_H

struct EvalWeights {
  // Pawn structure (cached by the pawn hash table with the phase).
  int doubled = -5;    // once per file with two or more own pawns
  int isolated = -10;  // no own pawn on either neighbouring file
  int backward = -8;   // behind its neighbours, its stop square held by an enemy pawn
  // Passed pawns by steps to promotion (index 1 = on the seventh rank), in
  // the middlegame and in the endgame; the phase blends the two.
  int passed[7] = {0, 70, 45, 28, 18, 12, 10};
  int passed_endgame[7] = {0, 140, 90, 60, 40, 28, 24};
  int passed_connected = 20;  // a passed neighbour beside or diagonal
  int passed_protected = 10;  // defended by an own pawn
  // Passed pawns against the pieces (not cached): a free path to the
  // promotion square, and the kings' distances to the stop square (faded in
  // by the phase as the pieces come off), each scaled by passed_scale[steps] / 8.
  int passed_scale[7] = {0, 8, 6, 4, 2, 1, 0};
  int passed_free = 20;
  int passed_own_king = -4;  // per square of the own king's distance
  int passed_opp_king = 8;   // per square of the opponent king's distance

  // Mobility: per square attacked that holds no own piece and no enemy
  // pawn's attack.
  int mobility_knight = 2;
  int mobility_bishop = 2;
  int mobility_rook = 2;
  int mobility_queen = 1;

  // Bishops.
  int bishop_protected = 25;  // per own pawn defending it
  int bishop_fianchetto = 15;
  int bishop_pair = 30;

  // Rooks.
  int rook_open_file = 10;
  int rook_half_open_file = 5;
  int rook_seventh_pawns = 20;  // enemy pawns on the seventh rank
  int rook_seventh_king = 50;   // enemy king on its back rank
  int rook_behind_passer = 25;
  int rook_before_passer = -15;

  // King safety outside the endgame. The shield: own pawns on the three
  // files around the king, one or two ranks in front of it; a file with
  // no own pawn in front of the king costs shield_open.
  int shield_near = 10;
  int shield_far = 5;
  int shield_open = -15;
  // Attacks on the king zone (the king's square and its neighbours): each
  // enemy piece that attacks it adds its weight per attacked square; with
  // two attackers or more the units cost units^2 * attack_scale / 16, at
  // most attack_limit.
  int attack_knight = 2;
  int attack_bishop = 2;
  int attack_rook = 3;
  int attack_queen = 5;
  int attack_scale = 4;
  int attack_limit = 400;

  // Development (opening only) and batteries.
  int devel_minor = -15;  // an unmoved knight or bishop
  int devel_rook = -20;   // a rook that has moved
  int devel_queen = -25;  // a queen that has moved
  int devel_castled = 32;
  int devel_rights = 16;  // not castled, but a castling right left
  int combo_bishop = 15;
  int combo_rook = 30;
};

extern const EvalWeights default_eval_weights;

// Name, first field and number of ints of each weight, in declaration
// order, for the tuner's report.
struct EvalWeightInfo {
  const char* name;
  int offset;  // in ints from the start of EvalWeights
  int count;
};
extern const EvalWeightInfo eval_weight_info[];
extern const int eval_weight_info_count;

#endif
