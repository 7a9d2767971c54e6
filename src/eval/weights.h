// The weights of the scoring plugins, in centipawns, grouped by term. The
// plugins read them through Evaluator::weights; the engine always uses the
// defaults below, and only the tuner (tools/tune.cc) evaluates with others.
// Every field is an int, so the tuner can walk the set as a flat array.
//
// The values come from tarnwick-tune (tools/tune.cc) on the bundled games
// and 500 fast self-play games (867 games, 43764 quiet positions; error
// 0.147904 before, 0.143514 after); the piece-square tables of eval2.cc are
// not tuned.
#ifndef TARNWICK_EVAL_WEIGHTS_H
#define TARNWICK_EVAL_WEIGHTS_H

struct EvalWeights {
  // Pawn structure (cached by the pawn hash table with the phase).
  int doubled = -19;  // once per file with two or more own pawns
  int isolated = -22;  // no own pawn on either neighbouring file
  int backward = -28;  // behind its neighbours, its stop square held by an enemy pawn
  // Passed pawns by steps to promotion (index 1 = on the seventh rank).
  int passed[7] = {0, 51, 53, 71, 0, 0, 0};
  int passed_connected = 30;  // a passed neighbour beside or diagonal
  int passed_protected = 14;  // defended by an own pawn
  // Passed pawns against the pieces (not cached): a free path to the
  // promotion square, and in the endgame the kings' distances to the stop
  // square, each scaled by passed_scale[steps] / 8.
  int passed_scale[7] = {0, 28, 22, 16, 7, 4, 4};
  int passed_free = 9;
  int passed_own_king = -6;  // per square of the own king's distance
  int passed_opp_king = 14;  // per square of the opponent king's distance

  // Mobility: per square attacked that holds no own piece and no enemy
  // pawn's attack.
  int mobility_knight = 10;
  int mobility_bishop = 6;
  int mobility_rook = 10;
  int mobility_queen = 5;

  // Bishops.
  int bishop_protected = 0;  // per own pawn defending it
  int bishop_fianchetto = 48;
  int bishop_pair = 47;

  // Rooks.
  int rook_open_file = 21;
  int rook_half_open_file = 11;
  int rook_seventh_pawns = 10;  // enemy pawns on the seventh rank
  int rook_seventh_king = 18;  // enemy king on its back rank
  int rook_behind_passer = 0;
  int rook_before_passer = -3;

  // King safety outside the endgame. The shield: own pawns on the three
  // files around the king, one or two ranks in front of it; a file with
  // no own pawn in front of the king costs shield_open.
  int shield_near = 6;
  int shield_far = 5;
  int shield_open = -7;
  // Attacks on the king zone (the king's square and its neighbours): each
  // enemy piece that attacks it adds its weight per attacked square; with
  // two attackers or more the units cost units^2 * attack_scale / 16, at
  // most attack_limit.
  int attack_knight = 3;
  int attack_bishop = 0;
  int attack_rook = 2;
  int attack_queen = 5;
  int attack_scale = 4;
  int attack_limit = 400;

  // Development (opening only) and batteries.
  int devel_minor = 0;  // an unmoved knight or bishop
  int devel_rook = -27;  // a rook that has moved
  int devel_queen = -69;  // a queen that has moved
  int devel_castled = 67;
  int devel_rights = 52;  // not castled, but a castling right left
  int combo_bishop = 7;
  int combo_rook = 29;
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
