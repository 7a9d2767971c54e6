// The weights of the scoring plugins, in centipawns, grouped by term. The
// plugins read them through Evaluator::weights; the engine always uses the
// defaults below, and only the tuner (tools/tune.cc) evaluates with others.
// Every field is an int, so the tuner can walk the set as a flat array.
#ifndef TARNWICK_EVAL_WEIGHTS_H
#define TARNWICK_EVAL_WEIGHTS_H

struct EvalWeights {
  // Pawn structure (cached by the pawn hash table with the phase).
  int doubled = -5;  // once per file with two or more own pawns
  // Passed pawns by steps to promotion (index 1 = on the seventh rank):
  // 80 / steps + 25.
  int passed[7] = {0, 105, 65, 51, 45, 41, 38};
  int passed_connected = 20;  // a passed neighbour beside or diagonal

  // Mobility: per square attacked that holds no own piece.
  int mobility_knight = 2;
  int mobility_bishop = 2;
  int mobility_rook = 2;
  int mobility_queen = 1;

  // Bishops.
  int bishop_protected = 25;  // per own pawn defending it
  int bishop_fianchetto = 15;

  // Rooks.
  int rook_open_file = 10;
  int rook_half_open_file = 5;
  int rook_seventh_pawns = 20;  // enemy pawns on the seventh rank
  int rook_seventh_king = 50;  // enemy king on its back rank
  int rook_behind_passer = 25;
  int rook_before_passer = -15;

  // Development (opening only) and batteries.
  int devel_minor = -15;  // an unmoved knight or bishop
  int devel_rook = -20;  // a rook that has moved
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
