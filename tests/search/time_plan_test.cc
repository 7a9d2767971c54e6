// How a timed search spends its clock, on a time source that moves on a
// millisecond at every reading: the same tree and the same times on any
// machine, however loaded.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "game/game.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "search_tester.h"
#include "util/debug.h"

namespace {

std::atomic<long long> stepped_ms{1000000};

TimeStamp stepping_time() {
  long long ms = stepped_ms.fetch_add(1);
  return TimeStamp{static_cast<int32_t>(ms / 1000), static_cast<int32_t>(ms % 1000) * 1000};
}

class TimePlan : public ::testing::Test {
 protected:
  void SetUp() override {
    old_source = set_time_source(stepping_time);
    old_verbosity = verbosity;
    verbosity = 0;
    Clock::set_move_overhead(0);
  }
  void TearDown() override {
    Clock::set_move_overhead(Clock::DEFAULT_MOVE_OVERHEAD);
    set_time_source(old_source);
    verbosity = old_verbosity;
  }

  // One timed search of `fen` on `clock` from empty tables; the search's
  // own clock (with its final plan) is left in `planned`.
  Recorder run(const char* fen, const Clock& clock, Clock& planned) {
    HashTable hashtable{100000};
    PawnHashTable pawnhash{4096};
    EvaluationCache evalcache{4096};
    Search search;
    search.set_hashtable(&hashtable);
    search.set_pawnhashtable(&pawnhash);
    search.set_evalcache(&evalcache);
    Recorder told;
    search.set_observer(&told);
    Game game{Board(fen), Clock(), Clock()};
    SearchLimits limits = limits_of(MODE_TIMED, -1);
    limits.clock = clock;
    limits.clock->start();
    search.start(game, limits);
    planned = SearchTester::clock(search);
    search.set_observer(nullptr);
    return told;
  }

  TimeSource old_source = nullptr;
  int old_verbosity = 0;
};

const char* const POSITIONS[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 w - - 0 10",
    "8/5pk1/6p1/3P4/2p2P2/2P3P1/5K2/8 w - - 0 40",
    "2r3k1/1q3ppp/p3p3/1p1nP3/3Q4/P4N2/1P3PPP/3R2K1 b - - 0 25",
};

// On a clock that banks what a move saves, the plan decides only whether an
// iteration begins: none begins past 60% of it, and one that has begun is
// stopped at the hard limit, not at the plan, so that its work is not lost
// for a few hundredths.
TEST_F(TimePlan, BankingClocksBeginByThePlanAndStopAtTheHardLimit) {
  struct Control {
    const char* name;
    Clock clock;
  } controls[] = {
      {"5 s + 0.05 s", Clock::control(0, 500, 5)},
      {"60 s + 0.6 s", Clock::control(0, 6000, 60)},
      {"40 in 60 s", Clock::control(40, 6000, 0)},
      {"40 in 10 s", Clock::control(40, 1000, 0)},
      {"sudden death 10 s", Clock::control(0, 1000, 0)},
  };
  for (const Control& c : controls) {
    for (const char* fen : POSITIONS) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << fen);
      Clock planned;
      Recorder told = run(fen, c.clock, planned);
      ASSERT_EQ(told.ends.size(), 1u);
      const unsigned time = told.ends[0].time;
      const int begun = told.ends[0].depth;
      std::vector<LineRecord> done = told.iterations();
      ASSERT_FALSE(done.empty());
      // Never past the hard limit (the readings after the last look at the
      // clock may add a hundredth or two).
      EXPECT_LE(time, planned.get_max() + 2);
      // After an iteration that ended inside its window the next one began
      // only before 60% of the plan, or 30% once the best move had stayed
      // best four iterations from the fourth on; the plan only grows while a
      // search runs, so the final one bounds it.
      Move previous_best;
      int stable = 0;
      for (const LineRecord& l : done) {
        if (l.bound != '.') continue;
        ASSERT_GE(l.pv_length, 1u);
        if (l.depth >= 4) stable = l.pv[0] == previous_best ? stable + 1 : 0;
        previous_best = l.pv[0];
        if (l.depth < begun) {
          const unsigned share = stable >= 4 ? 30 : 60;
          EXPECT_LT(l.time * 100, planned.get_limit() * share) << l.depth << ", stable " << stable;
        }
      }
      // An iteration cut off was cut at the hard limit.
      if (done.back().depth < begun) {
        EXPECT_GE(time, planned.get_max()) << begun;
      }
    }
  }
}

// A fixed time per move is the interface's limit: the search runs to it
// (less the margin) and stops there.
TEST_F(TimePlan, FixedTimeIsUsedToItsLimit) {
  for (const char* fen : POSITIONS) {
    SCOPED_TRACE(fen);
    Clock planned;
    Recorder told = run(fen, Clock::per_move(50), planned);
    ASSERT_EQ(told.ends.size(), 1u);
    EXPECT_GE(told.ends[0].time, planned.get_limit());
    EXPECT_LE(told.ends[0].time, planned.get_limit() + 2);
  }
}

}  // namespace
