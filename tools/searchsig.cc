// Search signature: the benchmark positions searched to a fixed depth with
// fresh tables, one total node count on standard output. Any change that
// alters what the search does changes the count; the time and the speed go
// to standard error. All 30 positions are searched.
//
//   tarnwick-searchsig [-v] [depth, default 6]
//
// -v also shows the node count of each position on standard error.
//
// It searches on one core; OMP_NUM_THREADS gives the evaluator a team of its own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "init.h"
#include "search/signature.h"
#include "util/util.h"

static void show(int index, uint64_t nodes) {
  fprintf(stderr, "position %2d: %llu\n", signature_position_number(index),
          (unsigned long long)nodes);
}

int main(int argc, char** argv) {
  int depth = 6;
  bool verbose = false;
  int arg = 1;
  if (arg < argc && std::string(argv[arg]) == "-v") {
    verbose = true;
    arg++;
  }
  if (argc - arg > 1 || (argc - arg == 1 && !parse_int(argv[arg], 1, MAXDEPTH - 1, depth))) {
    fprintf(stderr, "Usage: %s [-v] [depth]\n", argv[0]);
    return 1;
  }
  init();
  int n = 0;
  while (signature_positions()[n]) n++;
  auto start = std::chrono::steady_clock::now();
  uint64_t nodes = search_signature(signature_positions(), depth, verbose ? show : nullptr);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("%llu\n", (unsigned long long)nodes);
  fprintf(stderr, "depth %d, %d positions: %llu nodes in %.2f s (%.0f nodes/s)\n", depth, n,
          (unsigned long long)nodes, secs, secs > 0 ? nodes / secs : 0.0);
  return 0;
}
