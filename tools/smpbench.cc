// How the search scales with threads: the benchmark positions searched to a
// fixed depth at each thread count, with the time to that depth and the
// nodes per second, each as a ratio to the first count of the same run.
//
//   tarnwick-smpbench [-v] [-x N,...] [depth, default 8] [thread counts, default 1 2 4 8]
//
// -v also shows the time and nodes of each position on standard error; -x
// leaves out the positions numbered (from 1). Most positions take well under
// a second at depth 8; the crowded test positions 26 and 27 grow far faster
// with depth and soon outweigh all the others, so for deeper runs leave
// them out: tarnwick-smpbench -x 25,26,27 11 1 2 4 8.
//
// Every count starts from an empty transposition table for each position.
// The time is wall-clock time, so other work on the machine shows in it:
// the load average at the start is printed with the table.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "game/game.h"
#include "init.h"
#include "search/search.h"
#include "util/util.h"

namespace {

struct Run {
  unsigned threads = 0;
  double seconds = 0;
  uint64_t nodes = 0;
  std::vector<double> times;  // per position
};

bool verbose = false;
bool excluded[BENCH_POSITIONS + 1];

Run run(int depth, unsigned threads) {
  BenchTables tables;
  Search search;
  tables.attach(search);
  search.set_threads(threads);
  // A first short search makes the helpers and their tables, so that the
  // figures below measure searching only.
  Board first(bench_positions[0]);
  SearchLimits limits;
  limits.depth = 2;
  limits.myside = first.get_side();
  search.start(Game(first, Clock(), Clock()), limits);

  Run r;
  r.threads = threads;
  limits.depth = depth;
  for (int i = 0; bench_positions[i] != nullptr; i++) {
    if (excluded[i + 1]) continue;
    tables.hashtable->clear();
    Board board(bench_positions[i]);
    Game game(board, Clock(), Clock());
    auto start = std::chrono::steady_clock::now();
    limits.myside = board.get_side();
    search.start(game, limits);
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.times.push_back(t);
    r.seconds += t;
    r.nodes += search.get_nodes();
    if (verbose)
      fprintf(stderr, "%u threads, position %2d: %8.2f s %11llu nodes\n", threads, i + 1, t,
              (unsigned long long)search.get_nodes());
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int depth = 8;
  std::vector<unsigned> counts;
  int arg = 1;
  bool ok = parse_position_options(argc, argv, arg, verbose, excluded);
  if (ok && arg < argc) ok = parse_int(argv[arg++], 1, MAXDEPTH - 1, depth);
  for (int i = arg; ok && i < argc; i++) {
    int n = 0;
    ok = parse_int(argv[i], 1, (int)Search::MAX_THREADS, n);
    counts.push_back((unsigned)n);
  }
  if (!ok) {
    fprintf(stderr, "Usage: %s [-v] [-x N,...] [depth] [thread counts (1 to %u)...]\n", argv[0],
            Search::MAX_THREADS);
    return 1;
  }
  if (counts.empty()) counts = {1, 2, 4, 8};
  init();

  int positions = 0;
  for (int i = 1; i <= BENCH_POSITIONS; i++) positions += !excluded[i];
  printf("Depth %d, %d positions, load average %.2f at the start\n", depth, positions,
         load_average());
  printf("threads    time/s  time ratio  (geo. mean)        nodes    nodes/s  nps ratio\n");
  std::vector<Run> runs;
  for (unsigned n : counts) {
    runs.push_back(run(depth, n));
    const Run& r = runs.back();
    const Run& base = runs.front();
    // Time ratio: how many times faster the base's total time to depth is
    // reached; the geometric mean weighs every position alike.
    double log_sum = 0;
    for (size_t i = 0; i < r.times.size(); i++)
      log_sum += std::log(std::max(base.times[i], 1e-3) / std::max(r.times[i], 1e-3));
    double geo = std::exp(log_sum / (double)r.times.size());
    double nps = r.seconds > 0 ? r.nodes / r.seconds : 0;
    double base_nps = base.seconds > 0 ? base.nodes / base.seconds : 0;
    printf("%7u  %8.2f  %10.2f  %11.2f  %11llu  %9.0f  %9.2f\n", r.threads, r.seconds,
           base.seconds / r.seconds, geo, (unsigned long long)r.nodes, nps,
           base_nps > 0 ? nps / base_nps : 0);
    fflush(stdout);
  }
  printf("load average %.2f at the end\n", load_average());
  return 0;
}
