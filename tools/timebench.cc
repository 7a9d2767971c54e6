// How a timed search spends its time: the benchmark positions searched on a
// clock, with the share of the planned (or fixed) time used (the median
// time over the plan), and the share of all the thinking time that went
// into iterations the clock cut off before they finished.
//
//   tarnwick-timebench [-v] [-x N,...] [-steps MS] CLOCK...
//
// CLOCK is st=SECS or mt=MS (a fixed time per move), BASE+INC (seconds, an
// incremental control at its first move) or MOVES/SECS (a conventional
// control at its first move). -v shows each position on standard error; -x
// leaves out the positions numbered (from 1). Each position starts from an
// empty transposition table. The times are wall-clock times, so other work
// on the machine shows in them: the load average is printed with the table.
// With -steps the clock instead moves on MS milliseconds each time it is
// read (the search reads it every thousand nodes): the same figures on any
// machine and under any load, for comparing one time plan with another.
#include <algorithm>
#include <atomic>
#include <chrono>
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

bool verbose = false;
bool excluded[BENCH_POSITIONS + 1];

std::atomic<long long> stepped_ms{1000000};
long long step_ms = 0;
TimeStamp stepping_time() {
  long long ms = stepped_ms.fetch_add(step_ms);
  return TimeStamp{static_cast<int32_t>(ms / 1000), static_cast<int32_t>(ms % 1000) * 1000};
}

// Seconds between two readings of `now`: the stepped clock's own with -steps.
struct Stopwatch {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  long long stepped = stepped_ms;
  double seconds() const {
    if (step_ms > 0) return (stepped_ms - stepped) / 1000.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  }
};

// A clock from its word; false for anything else.
bool parse_clock(const std::string& word, Clock& clock) {
  long long ms = 0;
  if (word.rfind("st=", 0) == 0) {
    if (!parse_seconds(word.c_str() + 3, 1000000000LL, ms) || ms < 10) return false;
    clock = Clock::per_move(static_cast<int32_t>(ms / 10));
    return true;
  }
  if (word.rfind("mt=", 0) == 0) {
    int n = 0;
    if (!parse_int(word.c_str() + 3, 10, 100000000, n)) return false;
    clock = Clock::per_move(n / 10);
    return true;
  }
  size_t plus = word.find('+'), slash = word.find('/');
  if (plus != std::string::npos) {
    long long base = 0, inc = 0;
    if (!parse_seconds(word.substr(0, plus).c_str(), 1000000000LL, base) ||
        !parse_seconds(word.substr(plus + 1).c_str(), 1000000000LL, inc) || base + inc < 10)
      return false;
    clock = Clock::control(0, static_cast<int32_t>(base / 10), static_cast<int32_t>(inc / 10));
    return true;
  }
  if (slash != std::string::npos) {
    int moves = 0;
    long long base = 0;
    if (!parse_int(word.substr(0, slash).c_str(), 1, 1000, moves) ||
        !parse_seconds(word.substr(slash + 1).c_str(), 1000000000LL, base) || base < 10)
      return false;
    clock = Clock::control(moves, static_cast<int32_t>(base / 10), 0);
    return true;
  }
  return false;
}

void run(const std::string& name, const Clock& setting) {
  BenchTables tables;
  Search search;
  tables.attach(search);

  // The plan the search starts from, for the share of it used.
  Clock planned = setting;
  planned.allocate_time();
  double plan = planned.get_mode() == Clock::EXACT ? setting.get_control_time() / 100.0
                                                   : planned.get_limit() / 100.0;

  int positions = 0;
  double wall = 0, cut = 0, depth = 0, least = 1e9, most = 0;
  std::vector<double> times;
  for (int i = 0; bench_positions[i] != nullptr; i++) {
    if (excluded[i + 1]) continue;
    tables.hashtable->clear();
    Board board(bench_positions[i]);
    Clock clock = setting;
    Stopwatch watch;
    clock.start();
    SearchLimits limits;
    limits.clock = clock;
    limits.myside = board.get_side();
    search.start(Game(board, clock, clock), limits);
    double t = watch.seconds();
    double done = search.get_completed_ms() / 1000.0;
    // The time after the last whole iteration went into one cut off, if
    // any; else it is the search's own end (its report, its return).
    double lost = t > done && search.get_depth() > search.get_completed_depth() ? t - done : 0;
    positions++;
    times.push_back(t);
    wall += t;
    cut += lost;
    depth += search.get_depth();
    if (t < least) least = t;
    if (t > most) most = t;
    if (verbose)
      fprintf(stderr, "%s position %2d: %7.3f s, last iteration done at %7.3f s, depth %d\n",
              name.c_str(), i + 1, t, done, search.get_depth());
  }
  if (positions == 0) return;
  // The median: a few positions end early by themselves (a mate found).
  std::sort(times.begin(), times.end());
  double median = times[times.size() / 2];
  printf("%-10s %5.2f %7.3f %7.3f %7.3f %7.3f %8.1f%% %8.1f%% %6.1f\n", name.c_str(), plan,
         wall / positions, median, least, most, plan > 0 ? 100.0 * median / plan : 0,
         wall > 0 ? 100.0 * cut / wall : 0, depth / positions);
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  bool ok = parse_position_options(argc, argv, arg, verbose, excluded);
  if (arg + 1 < argc && std::string(argv[arg]) == "-steps") {
    int ms = 0;
    ok = ok && parse_int(argv[arg + 1], 1, 1000, ms);
    step_ms = ms;
    arg += 2;
  }
  std::vector<std::pair<std::string, Clock>> clocks;
  for (int i = arg; ok && i < argc; i++) {
    Clock c;
    ok = parse_clock(argv[i], c);
    if (!ok) fprintf(stderr, "%s: not a clock: %s\n", argv[0], argv[i]);
    clocks.emplace_back(argv[i], c);
  }
  if (!ok || clocks.empty()) {
    fprintf(stderr, "Usage: %s [-v] [-x N,...] [-steps MS] st=SECS|mt=MS|BASE+INC|MOVES/SECS...\n",
            argv[0]);
    return 1;
  }
  init();
  if (step_ms > 0) {
    set_time_source(stepping_time);
    printf("The clock moves on %lld ms a reading\n", step_ms);
  }
  printf("Load average %.2f at the start; times in seconds, per position\n", load_average());
  printf("clock       plan    mean  median   least    most  of plan  cut off  depth\n");
  for (const auto& [name, clock] : clocks) run(name, clock);
  printf("Load average %.2f at the end\n", load_average());
  return 0;
}
