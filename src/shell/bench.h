// Speed benchmarks of the move generators, make-move and the evaluator on a
// fixed set of test positions. Each measured routine runs for about one
// second per position; the results go to the terminal and, in a form for
// scripts, to the log.
#ifndef TARNWICK_SHELL_BENCH_H
#define TARNWICK_SHELL_BENCH_H

#include "board/bench_positions.h"
#include "board/board.h"
#include "board/movelist.h"

class Bench {
 public:
  void bench_movegen();
  void bench_evaluator();
  void bench_makemove();

  // The weighted average of the generator speeds that bench_movegen reports:
  // (5 x all moves + 80 x captures + 15 x non-captures) / 100. Captures weigh
  // most: the quiescence search generates little else.
  static float weighted_speed(unsigned mps_moves, unsigned mps_captures, unsigned mps_noncaptures);

 private:
  typedef void (*movegen_t)(const Board& board, Movelist& list);
  // Average speed (moves per second) of one generator over the positions
  // in which it produces anything.
  unsigned bench_movegen(movegen_t movegen, const char* movegen_name);
};

#endif
