// When a timed search stops, on a clock driven by the number of times it is
// read, so that every run is the same.
#include <gtest/gtest.h>

#include <atomic>

#include "board/bench_positions.h"
#include "board/board.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "game/clock.h"
#include "game/game.h"
#include "search/hash.h"
#include "search/search.h"

namespace {

// Every reading of the clock moves it on by 20 ms: the search's own pace
// (a time check every thousand nodes) sets the time, not the machine's.
constexpr long long STEP_MS = 20;
std::atomic<long long> fake_ms{0};
TimeStamp stepping_time() {
  long long ms = fake_ms.fetch_add(STEP_MS);
  return TimeStamp{static_cast<int32_t>(ms / 1000), static_cast<int32_t>(ms % 1000) * 1000};
}

class SearchTimePlan : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ms = 1000000;
    old_source = set_time_source(stepping_time);
    search.set_hashtable(&hashtable);
    search.set_pawnhashtable(&pawnhash);
    search.set_evalcache(&evalcache);
  }
  void TearDown() override { set_time_source(old_source); }

  TimeSource old_source = nullptr;
  HashTable hashtable{100000};
  PawnHashTable pawnhash{4096};
  EvaluationCache evalcache{4096};
  Search search;
};

// On a clock that banks what a move saves, time spent on an iteration that
// is then cut off is lost: the search ends after a whole iteration, or at
// the hard limit of the move and no sooner. The reads of the clock between
// the end of the last iteration and the return (its report, the stopping
// rule, the search's own end) are a few steps. A move without a choice is
// played at once.
TEST_F(SearchTimePlan, BankedClockCutsAnIterationOnlyAtTheHardLimit) {
  struct Control {
    const char* name;
    Clock clock;
  } controls[] = {
      {"10 s + 0.1 s", Clock::control(0, 1000, 10)},
      {"40 in 10 s", Clock::control(40, 1000, 0)},
      {"30 s", Clock::control(0, 3000, 0)},
  };
  const long long STEPS = 10 * STEP_MS;
  for (const Control& c : controls) {
    for (int i = 0; bench_positions[i] != nullptr; i++) {
      SCOPED_TRACE(testing::Message() << c.name << ", position " << i + 1);
      Board board(bench_positions[i]);
      Clock planned = c.clock;
      planned.allocate_time();
      const long long hard_ms = planned.get_max() * 10LL;
      hashtable.clear();
      Clock clock = c.clock;
      clock.start();
      long long started = fake_ms;
      SearchLimits limits;
      limits.clock = clock;
      limits.myside = board.get_side();
      search.start(Game(board, clock, clock), limits);
      long long took = fake_ms - started;
      long long done = search.get_completed_ms();
      if (done == 0) {  // a forced move: answered without a search
        EXPECT_LE(took, STEPS);
        continue;
      }
      EXPECT_LE(took, hard_ms + STEPS);
      if (took - done > STEPS) {
        EXPECT_GE(took, hard_ms) << "an iteration cut off at " << took
                                 << " ms, the last whole one at " << done << " ms";
      }
    }
  }
}

}  // namespace
