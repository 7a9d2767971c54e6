// Speed of the static evaluator on the thirty benchmark positions: full
// evaluations per second (plugins run, no caches), and what the parallel
// region of square control costs per call.
//
//   tarnwick-evalbench [seconds per position, default 0.5]
//
// Run it with OMP_NUM_THREADS=1 and without to compare team sizes.
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "board/bench_positions.h"
#include "board/board.h"
#include "eval/eval.h"
#include "util/util.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Calls f until `limit` seconds have passed; returns calls per second. The
// batches between looks at the clock grow from 1 to 1000 calls, so a call
// that takes milliseconds does not stretch the measurement.
template <class F>
double rate(double limit, F f) {
  unsigned long calls = 0, batch = 1;
  Clock::time_point start = Clock::now();
  double elapsed;
  do {
    for (unsigned long i = 0; i < batch; i++) f();
    calls += batch;
    if (batch < 1000) batch *= 2;
  } while ((elapsed = seconds_since(start)) < limit);
  return calls / elapsed;
}

volatile int sink;

}  // namespace

int main(int argc, char** argv) {
  double limit = 0.5;
  long long ms;
  if (argc > 1 && !parse_seconds(argv[1], 3600 * 1000, ms)) {
    fprintf(stderr, "Illegal time: %s\n", argv[1]);
    return 1;
  }
  if (argc > 1 && ms > 0) limit = ms / 1000.0;
  Bitboard::init();
  Board::init();
  const int threads = omp_get_max_threads();
  printf("OpenMP threads: %d\n", threads);

  // Full evaluations: the window never allows the lazy exit.
  Evaluator ev;
  double sum = 0, harmonic = 0;
  unsigned with_control = 0;
  for (int i = 0; i < BENCH_POSITIONS; i++) {
    const char* fen = bench_positions[i];
    Board b(fen);
    unsigned before = ev.get_nr_control_evals();
    ev.eval(b, -100000, 100000, -1);
    bool control = ev.get_nr_control_evals() != before;
    with_control += control;
    double eps = rate(limit, [&] { sink = ev.eval(b, -100000, 100000, -1); });
    printf("  %-75s %9.0f evals/s%s\n", fen, eps, control ? "  (control)" : "");
    sum += eps;
    harmonic += 1 / eps;
  }
  printf("Average: %.1fk full evaluations/s (%u of 30 positions run square control)\n",
         sum / 30 / 1000, with_control);
  printf("Harmonic mean: %.1fk full evaluations/s\n", 30 / harmonic / 1000);

  // Square control alone and an empty parallel region, by team size: the
  // difference to one thread is the price of the region.
  Board start(INITIAL_FEN);
  ev.setup(start);
  for (int n : {1, 2, 4, 8, threads}) {
    omp_set_num_threads(n);
    double control = rate(limit, [&] { sink = ev.score_control(WHITE); });
    double empty = rate(limit, [] {
#pragma omp parallel
      { sink = 0; }
    });
    printf("%2d threads: score_control %10.2f us/call, empty parallel region %10.2f us\n", n,
           1e6 / control, 1e6 / empty);
    if (n == threads) break;
  }
  omp_set_num_threads(threads);
  return 0;
}
