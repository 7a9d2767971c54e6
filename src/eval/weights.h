// The weights of the scoring plugins, in centipawns, grouped by term. The
// plugins read them through Evaluator::weights; the engine always uses the
// defaults below, and only the tuner (tools/tune.cc) evaluates with others.
// Every field is an int, so the tuner can walk the set as a flat array.
//
// The values were tuned by tarnwick-tune (tools/tune.cc) on the bundled
// games, data/tune/selfplay.pgn and 107 games of the tapered evaluation
// against the one before it (error 0.144718 to 0.141285), then smoothed by
// hand: the passed-pawn rows made monotonic, castling kept worth more than
// the rights alone. An earlier tuned set lowered the error as much and
// played no better, partly because its larger mobility weights often ran
// into the clamp that keeps the lazy exit sound; REST_BOUND in eval.cc is
// wide enough for these.
#ifndef TARNWICK_EVAL_WEIGHTS_H
#define TARNWICK_EVAL_WEIGHTS_H

struct EvalWeights {
  // Material on top of the board's piece values (pawn, knight, bishop, rook,
  // queen), per piece, in the middlegame and in the endgame; the phase
  // blends the two. The pawns' part is cached with the pawn structure.
  int piece[5] = {0, 0, 0, 0, 0};
  int piece_endgame[5] = {0, 0, 0, 0, 0};

  // Pawn structure (cached by the pawn hash table with the phase).
  int doubled = -19;   // once per file with two or more own pawns
  int isolated = -15;  // no own pawn on either neighbouring file
  int backward = -25;  // behind its neighbours, its stop square held by an enemy pawn
  // Passed pawns by steps to promotion (index 1 = on the seventh rank), in
  // the middlegame and in the endgame; the phase blends the two.
  int passed[7] = {0, 85, 50, 40, 15, 5, 3};
  int passed_endgame[7] = {0, 195, 145, 100, 40, 15, 10};
  int passed_connected = 10;  // a passed neighbour beside or diagonal
  int passed_protected = 10;  // defended by an own pawn
  // Passed pawns against the pieces (not cached): a free path to the
  // promotion square, and the kings' distances to the stop square (faded in
  // by the phase as the pieces come off), each scaled by passed_scale[steps] / 8.
  int passed_scale[7] = {0, 28, 22, 16, 8, 2, 0};
  int passed_free = 5;
  int passed_own_king = -8;  // per square of the own king's distance
  int passed_opp_king = 14;  // per square of the opponent king's distance

  // Mobility: per square attacked that holds no own piece and no enemy
  // pawn's attack, in the middlegame and in the endgame.
  int mobility_knight = 8;
  int mobility_bishop = 6;
  int mobility_rook = 6;
  int mobility_queen = 4;
  int mobility_knight_endgame = 8;
  int mobility_bishop_endgame = 6;
  int mobility_rook_endgame = 6;
  int mobility_queen_endgame = 4;

  // A knight or bishop on the fourth to sixth rank that an own pawn
  // defends and no enemy pawn can attack.
  int knight_outpost = 0;
  int bishop_outpost = 0;

  // Bishops.
  int bishop_protected = 5;  // per own pawn defending it
  int bishop_fianchetto = 40;
  int bishop_pair = 50;

  // Rooks.
  int rook_open_file = 28;
  int rook_half_open_file = 18;
  int rook_seventh_pawns = 5;  // enemy pawns on the seventh rank
  int rook_seventh_king = 10;  // enemy king on its back rank
  int rook_behind_passer = 5;
  int rook_before_passer = -5;

  // King safety outside the endgame. The shield: own pawns on the three
  // files around the king, one or two ranks in front of it; a file with
  // no own pawn in front of the king costs shield_open.
  int shield_near = 28;
  int shield_far = 18;
  int shield_open = -5;
  // Attacks on the king zone (the king's square and its neighbours): each
  // enemy piece that attacks it adds its weight per attacked square; with
  // two attackers or more the units cost units^2 * attack_scale / 16, at
  // most attack_limit.
  int attack_knight = 1;
  int attack_bishop = 3;
  int attack_rook = 4;
  int attack_queen = 4;
  int attack_scale = 6;
  int attack_limit = 400;

  // Development (opening only) and batteries.
  int devel_minor = -5;   // an unmoved knight or bishop
  int devel_rook = -32;   // a rook that has moved
  int devel_queen = -40;  // a queen that has moved
  int devel_castled = 35;
  int devel_rights = 30;  // not castled, but a castling right left
  int combo_bishop = 5;
  int combo_rook = 20;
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
