// The benchmark's test positions, kept on the board layer so that the lower
// layers' tests and tools can use them without the benchmarks above.
#ifndef TARNWICK_BOARD_BENCH_POSITIONS_H
#define TARNWICK_BOARD_BENCH_POSITIONS_H

// The 30 test positions, in order, followed by nullptr. Positions 25 to 27
// hold far more pieces than a game can; in 28 to 30 the side to move is in
// check.
extern const char* const bench_positions[];
constexpr int BENCH_POSITIONS = 30;

#endif
