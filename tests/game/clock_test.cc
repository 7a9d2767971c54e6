// Clock: modes, settlement, time planning and printout, driven by a fake
// time source so that no test waits for real time.
#include "game/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/debug.h"

namespace {

// Fake time in milliseconds.
long long fake_ms = 0;

TimeStamp fake_time() {
  return TimeStamp{static_cast<int32_t>(fake_ms / 1000),
                   static_cast<int32_t>(fake_ms % 1000) * 1000};
}

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ms = 1000000;  // well away from zero
    old_source = set_time_source(fake_time);
    old_verbosity = verbosity;
    verbosity = 0;
    Clock::set_move_overhead(0);  // the figures below are without it
  }
  void TearDown() override {
    Clock::set_move_overhead(Clock::DEFAULT_MOVE_OVERHEAD);
    set_time_source(old_source);
    verbosity = old_verbosity;
  }
  static void advance_cs(long long cs) { fake_ms += cs * 10; }

  TimeSource old_source = nullptr;
  int old_verbosity = 0;
};

std::string print_to_string(Clock& clock) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* fp = open_memstream(&buf, &len);
  clock.print(fp);
  fclose(fp);
  std::string s(buf, len);
  free(buf);
  return s;
}

TEST_F(ClockTest, ConstructorsChooseModeAndFields) {
  Clock none;
  EXPECT_EQ(none.get_mode(), Clock::NONE);
  EXPECT_FALSE(none.is_running());
  EXPECT_EQ(none.get_elapsed_time(), 0u);
  EXPECT_EQ(none.get_limit(), 0u);
  EXPECT_EQ(none.get_max(), 0u);

  Clock exact(5);
  EXPECT_EQ(exact.get_mode(), Clock::EXACT);
  EXPECT_FALSE(exact.is_running());
  EXPECT_EQ(exact.get_limit(), 500u);
  EXPECT_EQ(exact.get_max(), 500u);

  struct Case {
    int moves, secs, inc;
    Clock::Mode mode;
  } cases[] = {
      {40, 300, 0, Clock::CONVENTIONAL},
      {0, 120, 12, Clock::INCREMENTAL},
      {40, 120, 12, Clock::INCREMENTAL},  // an increment wins over moves
      {0, 300, 0, Clock::SUDDEN_DEATH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.moves << " " << c.secs << " " << c.inc);
    Clock clock(c.moves, c.secs, c.inc);
    EXPECT_EQ(clock.get_mode(), c.mode);
    EXPECT_FALSE(clock.is_running());
    EXPECT_EQ(clock.get_remaining(), c.secs * 100);
    EXPECT_EQ(clock.get_control_time(), static_cast<uint32_t>(c.secs * 100));
    EXPECT_EQ(clock.get_remaining_moves(), static_cast<uint32_t>(c.moves));
    EXPECT_EQ(clock.get_control_moves(), static_cast<uint32_t>(c.moves));
    EXPECT_EQ(clock.get_increment(), static_cast<uint32_t>(c.inc * 100));
    EXPECT_EQ(clock.get_limit(), 0u);
    EXPECT_EQ(clock.get_max(), 0u);
    EXPECT_EQ(clock.get_elapsed_time(), 0u);
  }
}

// The words of "level": what each makes, and what is refused. A control
// of an increment alone keeps its first increment in hand.
TEST_F(ClockTest, LevelWordsMakeTheClock) {
  struct Case {
    const char *mps, *base, *inc;
    bool ok;
    Clock::Mode mode = Clock::NONE;
    int32_t remaining = 0;
    uint32_t increment = 0, moves = 0;
  } cases[] = {
      {"40", "5", "0", true, Clock::CONVENTIONAL, 30000, 0, 40},
      {"0", "2", "12", true, Clock::INCREMENTAL, 12000, 1200, 0},
      {"0", "0:30", "0.1", true, Clock::INCREMENTAL, 3000, 10, 0},
      {"0", "5", "0", true, Clock::SUDDEN_DEATH, 30000, 0, 0},
      {"0", "0", "1", true, Clock::INCREMENTAL, 100, 100, 0},
      {"0", "0:00", "0.5", true, Clock::INCREMENTAL, 50, 50, 0},
      {"40", "0", "2", true, Clock::INCREMENTAL, 200, 200, 40},
      {"0", "0", "0", false},
      {"40", "0", "0", false},
      {"0", "0", "0.001", false},  // under a centisecond is no increment
      {"-1", "5", "0", false},
      {"40x", "5", "0", false},
      {"40", "5:3x", "0", false},
      {"40", "5", "1s", false},
      {"0", "357914", "0", false},  // beyond the 32-bit centisecond clock
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mps << " " << c.base << " " << c.inc);
    Clock clock = Clock::per_move(700);
    ASSERT_EQ(Clock::from_level(c.mps, c.base, c.inc, clock), c.ok);
    if (!c.ok) {
      EXPECT_EQ(clock.get_mode(), Clock::EXACT);  // unchanged
      continue;
    }
    EXPECT_EQ(clock.get_mode(), c.mode);
    EXPECT_EQ(clock.get_remaining(), c.remaining);
    EXPECT_EQ(clock.get_increment(), c.increment);
    EXPECT_EQ(clock.get_remaining_moves(), c.moves);
  }

  // 1 s a move without a base: the plan stays below half of what is in
  // hand, and each move's increment refills the clock.
  Clock clock;
  ASSERT_TRUE(Clock::from_level("0", "0", "1", clock));
  clock.allocate_time();
  EXPECT_EQ(clock.get_limit(), 43u);  // (100 - (8 + 6)) / 2
  clock.start();
  advance_cs(43);
  clock.stop();
  EXPECT_EQ(clock.get_remaining(), 100 + 100 - 43);
}

TEST_F(ClockTest, CentisecondClocksKeepIncrementsUnderASecond) {
  // What a UCI "go" gives: times and increments in milliseconds, here in
  // centiseconds; 0.1 s of increment is incremental, not sudden death.
  struct Case {
    int moves;
    int32_t time, inc;
    Clock::Mode mode;
    uint32_t limit, max;
  } cases[] = {
      {0, 1000, 10, Clock::INCREMENTAL, 60, 120},     // 1000 / 20 + 10
      {0, 1000, 1, Clock::INCREMENTAL, 51, 102},      // 10 ms of increment
      {10, 5000, 0, Clock::CONVENTIONAL, 500, 1000},  // 5000 / 10 moves
      {0, 3000, 0, Clock::SUDDEN_DEATH, 75, 150},     // 3000 / 40
      {0, -50, 0, Clock::SUDDEN_DEATH, 0, 0},         // the flag has fallen
      {0, 0, 10, Clock::INCREMENTAL, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.moves << " " << c.time << " " << c.inc);
    Clock clock = Clock::with_centiseconds(c.moves, c.time, c.inc);
    EXPECT_EQ(clock.get_mode(), c.mode);
    EXPECT_EQ(clock.get_remaining(), c.time);
    EXPECT_EQ(clock.get_increment(), static_cast<uint32_t>(c.inc));
    EXPECT_EQ(clock.get_remaining_moves(), static_cast<uint32_t>(c.moves));
    clock.allocate_time();
    EXPECT_EQ(clock.get_limit(), c.limit);
    EXPECT_EQ(clock.get_max(), c.max);
  }
  Clock exact = Clock::exact_centiseconds(25);
  EXPECT_EQ(exact.get_mode(), Clock::EXACT);
  EXPECT_EQ(exact.get_limit(), 25u);
  EXPECT_EQ(exact.get_max(), 25u);
}

TEST_F(ClockTest, LevelAllocations) {
  struct Case {
    int moves, secs, inc;
    uint32_t limit, max;
  } cases[] = {
      {40, 300, 0, 750, 1500},   // 30000 / 40 moves
      {0, 120, 12, 1800, 3600},  // 12000 / 20 + 1200
      {0, 300, 0, 750, 1500},    // 30000 / 40
      {1, 10, 0, 930, 930},      // the last move of a control: all but the margin (70)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.moves << " " << c.secs << " " << c.inc);
    Clock clock(c.moves, c.secs, c.inc);
    clock.allocate_time();
    EXPECT_EQ(clock.get_limit(), c.limit);
    EXPECT_EQ(clock.get_max(), c.max);
  }
}

TEST_F(ClockTest, LowTimeReductions) {
  struct Case {
    int32_t remaining;
    uint32_t limit, max;
  } cases[] = {
      {3000, 75, 150},  // exactly 10% left: no cut
      {2900, 57, 144},  // below 10%: 72 becomes 57
      {1500, 29, 74},   // exactly 5%: one cut, 37 becomes 29
      {1400, 22, 70},   // below 5%: 35 becomes 28, then 22
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remaining);
    Clock clock(0, 300, 0);
    clock.set_remaining(c.remaining);
    clock.allocate_time();
    EXPECT_EQ(clock.get_limit(), c.limit);
    EXPECT_EQ(clock.get_max(), c.max);
  }
}

TEST_F(ClockTest, ExtensionTakesAThirdOfTheRoom) {
  Clock clock(0, 300, 0);
  clock.allocate_time();
  ASSERT_EQ(clock.get_limit(), 750u);
  ASSERT_EQ(clock.get_max(), 1500u);
  clock.allocate_more_time("fail low");
  EXPECT_EQ(clock.get_limit(), 1000u);
  clock.allocate_more_time("fail high");
  EXPECT_EQ(clock.get_limit(), 1166u);  // 1000 + 500 / 3
  for (int i = 0; i < 40; i++) clock.allocate_more_time();
  EXPECT_EQ(clock.get_limit(), 1498u);  // creeps toward max, never past it
  EXPECT_LE(clock.get_limit(), clock.get_max());
}

TEST_F(ClockTest, ExtensionUnderLowTimeIsCutAgain) {
  Clock clock(0, 300, 0);
  clock.set_remaining(2900);
  clock.allocate_time();
  ASSERT_EQ(clock.get_limit(), 57u);
  clock.allocate_more_time("fail low");
  // 57 + (144 - 57) / 3 = 86, cut to 68.
  EXPECT_EQ(clock.get_limit(), 68u);
}

TEST_F(ClockTest, NoTimeRemainingGivesZeroAllocation) {
  for (int32_t remaining : {0, -500}) {
    SCOPED_TRACE(remaining);
    Clock clock(0, 300, 0);
    clock.set_remaining(remaining);
    verbosity = 1;
    testing::internal::CaptureStdout();
    clock.allocate_time();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No time remaining!\n");
    verbosity = 0;
    EXPECT_EQ(clock.get_limit(), 0u);
    EXPECT_EQ(clock.get_max(), 0u);
    clock.start();
    EXPECT_TRUE(clock.timeout());  // the first time check stops the search
  }
  // Conventional too: a negative remainder must not turn into a huge plan.
  Clock conv(40, 300, 0);
  conv.set_remaining(-1);
  conv.allocate_time();
  EXPECT_EQ(conv.get_limit(), 0u);
  EXPECT_EQ(conv.get_max(), 0u);
}

// The move overhead moves every margin by its difference from the default
// (rounded up to whole centiseconds), and the plan stops that much earlier.
TEST_F(ClockTest, MoveOverheadWidensTheMargin) {
  struct Case {
    int overhead_ms;
    int margin;  // of a 5-second exact clock
  } cases[] = {{Clock::DEFAULT_MOVE_OVERHEAD, 1 + 499 / 50},
               {0, 500 / 50},
               {15, 2 + 498 / 50},
               {1010, 101 + 399 / 50},
               {Clock::MAX_MOVE_OVERHEAD + 1, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overhead_ms);
    Clock::set_move_overhead(c.overhead_ms);
    Clock clock(5);
    EXPECT_EQ(clock.margin(), c.margin);
    clock.allocate_time();
    EXPECT_EQ(clock.get_limit(), c.margin < 500 ? (uint32_t)(500 - c.margin) : 0u);
  }
  Clock::set_move_overhead(-5);
  EXPECT_EQ(Clock::get_move_overhead(), 0);
  Clock::set_move_overhead(Clock::DEFAULT_MOVE_OVERHEAD);
}

TEST_F(ClockTest, ExactModeStopsShortOfItsFixedTimeByTheMargin) {
  Clock::set_move_overhead(Clock::DEFAULT_MOVE_OVERHEAD);
  Clock clock(5);
  EXPECT_EQ(clock.get_limit(), 500u);       // the setting, as the clock shows it
  EXPECT_EQ(clock.margin(), 1 + 499 / 50);  // the overhead and a fiftieth of the rest
  clock.allocate_time();
  EXPECT_EQ(clock.get_limit(), 490u);
  EXPECT_EQ(clock.get_max(), 490u);
  clock.allocate_more_time("fail low");
  EXPECT_EQ(clock.get_limit(), 490u);
  clock.check_limit();
  EXPECT_EQ(clock.get_limit(), 490u);
  EXPECT_NE(print_to_string(clock).find("Time per move: 5.00 sec"), std::string::npos);

  clock.start();
  advance_cs(489);
  EXPECT_FALSE(clock.timeout());
  advance_cs(1);
  EXPECT_TRUE(clock.timeout());
  EXPECT_EQ(clock.stop(), 490u);
  EXPECT_EQ(clock.get_limit(), 490u);  // nothing to settle
}

// A fixed time per move is used to at least 97% of what is left once the
// move overhead is taken off, and never reached; the limit is read to the
// millisecond.
TEST_F(ClockTest, ExactModeUsesNearlyAllOfItsTime) {
  struct Case {
    int32_t cs, overhead_ms;
    uint32_t limit;
  } cases[] = {
      {500, 10, 490},   // st 5, movetime 5000
      {200, 10, 196},   // movetime 2000
      {10, 10, 9},      // movetime 100
      {500, 100, 481},  // a larger overhead: 500 - 10 - 490 / 50
      {1, 10, 0},       // nothing left once the overhead is off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cs << " cs, overhead " << c.overhead_ms << " ms");
    Clock clock = Clock::per_move(c.cs);
    clock.set_move_overhead(c.overhead_ms);
    clock.allocate_time();
    EXPECT_EQ(clock.get_limit(), c.limit);
    EXPECT_EQ(clock.get_max(), c.limit);
    EXPECT_GE(clock.get_limit() * 100.0, 97.0 * (c.cs - c.overhead_ms / 10) - 100.0);
    clock.start();
    fake_ms += int64_t(c.limit) * 10 - 1;
    EXPECT_EQ(clock.timeout(), c.limit == 0);
    fake_ms += 1;
    EXPECT_TRUE(clock.timeout());
    EXPECT_TRUE(clock.past_max());
  }
}

TEST_F(ClockTest, ModeNoneNeverTimesOut) {
  Clock clock;
  clock.allocate_time();
  clock.allocate_more_time("fail high");
  EXPECT_EQ(clock.get_limit(), 0u);
  clock.start();
  advance_cs(100000000);
  EXPECT_FALSE(clock.timeout());
  clock.stop();
  EXPECT_FALSE(clock.timeout());  // stopped: still no warning, still false
  EXPECT_EQ(clock.get_remaining(), 0);
}

TEST_F(ClockTest, SettlementByMode) {
  struct Case {
    int moves, secs, inc;
    int32_t remaining;
    uint32_t remaining_moves;
  } cases[] = {
      {40, 300, 0, 30000 - 1234, 39},  // conventional: one move fewer
      {0, 120, 12, 12000 + 1200 - 1234, 0},
      {0, 300, 0, 30000 - 1234, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.moves << " " << c.secs << " " << c.inc);
    Clock clock(c.moves, c.secs, c.inc);
    clock.start();
    EXPECT_TRUE(clock.is_running());
    advance_cs(1234);
    EXPECT_EQ(clock.stop(), 1234u);
    EXPECT_FALSE(clock.is_running());
    EXPECT_EQ(clock.get_remaining(), c.remaining);
    EXPECT_EQ(clock.get_remaining_moves(), c.remaining_moves);
    EXPECT_EQ(clock.get_elapsed_time(), 1234u);  // kept after the stop
  }
}

TEST_F(ClockTest, ConventionalControlRollsOver) {
  Clock clock(2, 60, 0);
  clock.start();
  advance_cs(1000);
  clock.stop();
  EXPECT_EQ(clock.get_remaining(), 5000);
  EXPECT_EQ(clock.get_remaining_moves(), 1u);
  clock.allocate_time();
  // The rest on the last move, less the margin (8 + 100).
  EXPECT_EQ(clock.get_limit(), 4892u);

  clock.start();
  advance_cs(500);
  clock.stop();
  // The last move of the control brings the next control's time.
  EXPECT_EQ(clock.get_remaining(), 5000 + 6000 - 500);
  EXPECT_EQ(clock.get_remaining_moves(), 2u);
}

TEST_F(ClockTest, ElapsedTimeArithmetic) {
  Clock clock(0, 300, 0);
  fake_ms = 10000;
  clock.start();
  fake_ms = 12345;
  EXPECT_EQ(clock.get_elapsed_time(), 234u);
  // Borrow across a second: 10.990 -> 11.005 is 100 + (5000 - 990000) / 10000.
  Clock borrow(0, 300, 0);
  fake_ms = 10990;
  borrow.start();
  fake_ms = 11005;
  EXPECT_EQ(borrow.get_elapsed_time(), 2u);
  fake_ms = 11999;
  EXPECT_EQ(borrow.get_elapsed_time(), 100u);
}

TEST_F(ClockTest, StartOnRunningClockKeepsItsStart) {
  Clock clock(0, 300, 0);
  clock.start();
  advance_cs(300);
  clock.start();
  advance_cs(200);
  EXPECT_EQ(clock.get_elapsed_time(), 500u);
  // A copy keeps running from the same start, as the search's copy does.
  Clock copy = clock;
  advance_cs(100);
  EXPECT_EQ(copy.get_elapsed_time(), 600u);
  // Restarting after a stop begins a new move.
  clock.stop();
  clock.start();
  EXPECT_EQ(clock.get_elapsed_time(), 0u);
}

TEST_F(ClockTest, RestartChargesOnlyFromNow) {
  Clock clock(0, 300, 0);
  clock.restart();  // a stopped clock stays stopped
  EXPECT_FALSE(clock.is_running());
  clock.start();
  advance_cs(400);
  clock.restart();
  EXPECT_TRUE(clock.is_running());
  EXPECT_EQ(clock.get_elapsed_time(), 0u);
  advance_cs(100);
  clock.stop();
  EXPECT_EQ(clock.get_remaining(), 30000 - 100);
}

TEST_F(ClockTest, TimeoutOnRunningClock) {
  Clock clock(0, 300, 0);
  clock.allocate_time();
  clock.start();
  advance_cs(749);
  EXPECT_FALSE(clock.timeout());
  advance_cs(1);
  EXPECT_TRUE(clock.timeout());
}

TEST_F(ClockTest, TimeoutOnStoppedClockWarnsAndUsesStoredTime) {
  Clock clock(5);
  clock.start();
  advance_cs(200);
  clock.stop();
  advance_cs(10000);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(clock.timeout());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("warning: "), std::string::npos) << out;
  EXPECT_NE(out.find("Clock::timeout"), std::string::npos) << out;
  EXPECT_NE(out.find("Clock::timeout() called with stopped clock\n"), std::string::npos) << out;

  Clock late(5);
  late.start();
  advance_cs(600);
  late.stop();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(late.timeout());
  testing::internal::GetCapturedStdout();
}

TEST_F(ClockTest, VerboseMessages) {
  verbosity = 1;
  Clock clock(0, 300, 0);
  testing::internal::CaptureStdout();
  clock.allocate_time();
  clock.allocate_more_time("fail high");
  clock.allocate_more_time();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Search time allocation: 7.50 sec (max. 15.00 sec)\n"
            "Search time extended from 7.50 sec to 10.00 sec (reason: fail high)\n"
            "Search time extended from 10.00 sec to 11.66 sec (reason: ?"
            "?)\n");

  verbosity = 0;
  testing::internal::CaptureStdout();
  clock.allocate_time();
  clock.allocate_more_time("fail low");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ClockTest, PrintByMode) {
  Clock none;
  EXPECT_EQ(print_to_string(none), "Clock mode: none\n");

  Clock conv(40, 300, 0);
  EXPECT_EQ(print_to_string(conv),
            "Clock mode: conventional\n"
            "Remaining time: 300.00 sec, remaining moves: 40\n");

  Clock inc(0, 120, 12);
  EXPECT_EQ(print_to_string(inc),
            "Clock mode: incremental\n"
            "Remaining time: 120.00 sec, increment: 12.00s\n");

  Clock sd(0, 300, 0);
  sd.set_remaining(-150);
  EXPECT_EQ(print_to_string(sd),
            "Clock mode: sudden death\n"
            "Remaining time: -1.50 sec\n");

  Clock exact(5);
  EXPECT_EQ(print_to_string(exact),
            "Clock mode: exact\n"
            "Time per move: 5.00 sec\n");

  exact.start();
  advance_cs(123);
  EXPECT_EQ(print_to_string(exact),
            "Clock mode: exact\n"
            "Time per move: 5.00 sec\n"
            "Clock is running, elapsed time: 1.23s\n");
  Clock running_none;
  running_none.start();
  advance_cs(5);
  EXPECT_EQ(print_to_string(running_none),
            "Clock mode: none\n"
            "Clock is running, elapsed time: 0.05s\n");
}

TEST_F(ClockTest, ExtremeTimesDoNotOverflow) {
  // A GUI may send any number; the sums saturate instead of wrapping.
  Clock big(0, INT_MAX, INT_MAX);
  EXPECT_EQ(big.get_remaining(), INT32_MAX);
  big.start();
  advance_cs(1);
  big.stop();
  EXPECT_EQ(big.get_remaining(), INT32_MAX);
  big.allocate_time();
  EXPECT_LE(big.get_limit(), big.get_max());

  Clock low(0, 300, 0);
  low.set_remaining(INT32_MIN + 5);
  low.start();
  advance_cs(100);
  low.stop();
  EXPECT_EQ(low.get_remaining(), INT32_MIN);
  low.allocate_time();
  EXPECT_EQ(low.get_limit(), 0u);
}

// The plan against the clock it plans for: whatever the mode, the time left
// and the increment, neither the plan nor its extensions reach the time left
// less the margin, and unless the clock is refilled right after the move,
// the most a move may take stays within half of that.
TEST_F(ClockTest, PlanNeverReachesTheTimeLeft) {
  struct Mode {
    const char* name;
    Clock clock;
    int moves_played;  // conventional: moves already made in the control
  } modes[] = {
      {"sudden death 5 min", Clock::control(0, 30000, 0), 0},
      {"5 s + 2 s", Clock::control(0, 500, 200), 0},
      {"10 s + 0.1 s", Clock::control(0, 1000, 10), 0},
      {"1 min + 0.5 s", Clock::control(0, 6000, 50), 0},
      {"1 s + 1 s", Clock::control(0, 100, 100), 0},
      {"40 in 20 s, first move", Clock::control(40, 2000, 0), 0},
      {"40 in 20 s, two moves left", Clock::control(40, 2000, 0), 38},
      {"40 in 20 s, last move", Clock::control(40, 2000, 0), 39},
  };
  const int32_t remainings[] = {1,   5,   10,  20,  50,   100,  150,  199,   200,
                                201, 250, 400, 500, 1000, 2000, 3000, 30000, 1000000};
  for (const Mode& m : modes) {
    for (int32_t lag : {0, 20}) {
      for (int32_t remaining : remainings) {
        SCOPED_TRACE(testing::Message() << m.name << ", lag " << lag << ", left " << remaining);
        Clock clock = m.clock;
        for (int i = 0; i < m.moves_played; i++) {
          clock.start();
          clock.stop();
        }
        clock.set_remaining(remaining);
        clock.set_lag(lag);
        bool refilled = clock.get_mode() == Clock::CONVENTIONAL && clock.get_remaining_moves() == 1;
        int64_t usable = int64_t(remaining) - clock.margin();
        if (clock.get_mode() == Clock::CONVENTIONAL)  // the later moves' latency
          usable -= int64_t(clock.get_remaining_moves() - 1) * (8 + 2 * lag);
        usable = std::max<int64_t>(0, usable);
        clock.allocate_time();
        for (int ext = 0; ext < 30; ext++) {
          EXPECT_LE(clock.get_limit(), clock.get_max());
          EXPECT_LE(int64_t(clock.get_max()), refilled ? usable : usable / 2);
          clock.allocate_more_time("test");
        }
      }
    }
  }
}

// Whole games on one clock, every move taking the most the plan allows and
// losing more to latency than the clock can see: the clock as the interface
// keeps it never falls, even with the time left near the increment. (Sudden
// death is left out: with a cost per move and no time added, any clock runs
// out in a game long enough.)
TEST_F(ClockTest, WorstCaseGamesNeverFlag) {
  struct Control {
    const char* name;
    Clock clock;
    int32_t unseen;  // latency per move the clock never sees
  } controls[] = {
      {"5 s + 2 s", Clock::control(0, 500, 200), 6},
      {"10 s + 0.1 s", Clock::control(0, 1000, 10), 6},
      {"1 s + 1 s", Clock::control(0, 100, 100), 6},
      {"40 in 20 s", Clock::control(40, 2000, 0), 6},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    Clock clock = c.clock;
    int32_t lowest = INT32_MAX;
    for (int move = 0; move < 300; move++) {
      clock.allocate_time();
      clock.start();
      advance_cs(clock.get_max());
      clock.stop();
      // The interface charged the latency as well and says so.
      clock.set_remaining(clock.get_remaining() - c.unseen);
      lowest = std::min(lowest, clock.get_remaining());
      ASSERT_GT(clock.get_remaining(), 0) << "flag fell on move " << move + 1;
    }
    // With an increment the clock settles above it, not at it.
    if (clock.get_mode() == Clock::INCREMENTAL) {
      EXPECT_GE(lowest, int32_t(clock.get_increment())) << c.name;
    }
  }
}

// A blitz game in a GUI slower to answer than the increment: every move
// costs more than it brings, even one played at once, so only time kept
// from the start pays for the moves to come. The lag is learned as the
// shell learns it, from the interface's clock after each move.
TEST_F(ClockTest, LatencyBeyondTheIncrementIsPaidFromTheStart) {
  struct Control {
    const char* name;
    Clock clock;
    int32_t unseen;  // latency per move the clock never sees
  } controls[] = {
      {"3 s + 0.05 s", Clock::control(0, 300, 5), 8},
      {"10 s + 0.05 s", Clock::control(0, 1000, 5), 12},
      {"1 min", Clock::control(0, 6000, 0), 8},
  };
  for (const Control& c : controls) {
    for (bool to_max : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (to_max ? ", to the hard limit" : ", the plan"));
      Clock clock = c.clock;
      int32_t lag = 0;
      // 50 moves each: a game of 100 plies.
      for (int move = 0; move < 50; move++) {
        clock.set_lag(lag);
        clock.allocate_time();
        clock.start();
        advance_cs(to_max ? clock.get_max() : clock.get_limit());
        clock.stop();
        const int32_t ours = clock.get_remaining();
        clock.set_remaining(ours - c.unseen);
        lag = Clock::next_lag(lag, ours, clock.get_remaining());
        ASSERT_GT(clock.get_remaining(), 0) << "flag fell on move " << move + 1;
      }
    }
  }
  // An increment that pays for the latency leaves the plan as it was.
  Clock paid = Clock::control(0, 1000, 10);
  paid.set_lag(5);
  paid.allocate_time();
  EXPECT_EQ(paid.get_limit(), 1000u / 20 + 10);
}

TEST_F(ClockTest, FractionsOfASecond) {
  Clock inc = Clock::control(0, 1000, 10);  // level 0 0:10 0.1
  EXPECT_EQ(inc.get_mode(), Clock::INCREMENTAL);
  EXPECT_EQ(inc.get_increment(), 10u);
  inc.start();
  advance_cs(25);
  inc.stop();
  EXPECT_EQ(inc.get_remaining(), 1000 - 25 + 10);

  Clock half = Clock::control(0, 6000, 50);  // level 0 1 0.5
  EXPECT_EQ(half.get_mode(), Clock::INCREMENTAL);
  half.allocate_time();
  EXPECT_EQ(half.get_limit(), 6000u / 20 + 50);

  Clock st = Clock::per_move(50);  // st 0.5
  EXPECT_EQ(st.get_mode(), Clock::EXACT);
  st.allocate_time();
  EXPECT_EQ(st.get_limit(), 50u - 1);
}

TEST_F(ClockTest, MarginGrowsWithTheTimeAtStakeAndWithLag) {
  struct Case {
    Clock clock;
    int32_t lag, margin;
    int32_t overhead_ms = 0;
  } cases[] = {
      {Clock::control(0, 100, 0), 0, 8 + 6},
      {Clock::control(0, 1000, 0), 0, 8 + 62},
      {Clock::control(0, 100000, 0), 0, 8 + 100},  // the share stops at a second
      {Clock::control(0, 1000, 0), 10, 8 + 20 + 62},
      // A fixed time per move keeps the overhead and the lag, and a fiftieth
      // of the rest.
      {Clock::per_move(100), 0, 100 / 50},
      {Clock::per_move(100), 15, 30 + 70 / 50},
      // The user's reserve comes on top of the lag, rounded up to centiseconds.
      {Clock::control(0, 1000, 0), 0, 8 + 1 + 62, 10},
      {Clock::control(0, 1000, 0), 10, 8 + 20 + 2 + 62, 11},
      {Clock::per_move(100), 0, 50 + 50 / 50, 500},
      {Clock::per_move(100), 0, 100 / 50, -30},  // nothing below none
  };
  for (Case& c : cases) {
    c.clock.set_lag(c.lag);
    c.clock.set_move_overhead(c.overhead_ms);
    EXPECT_EQ(c.clock.margin(), c.margin)
        << c.clock.get_mode() << " lag " << c.lag << " overhead " << c.overhead_ms;
  }
}

// Each move left in a control costs the reserve again: the plan of the
// first move keeps it for all of them.
TEST_F(ClockTest, MoveOverheadIsKeptForEveryMoveOfAControl) {
  Clock plain = Clock::control(2, 100, 0);
  Clock reserved = Clock::control(2, 100, 0);
  Clock::set_move_overhead(0);
  plain.allocate_time();
  Clock::set_move_overhead(100);  // 10 cs a move
  reserved.allocate_time();
  // Half of what is usable: 100 less the margin (8 + 6, and 10 more with
  // the reserve) less the next move's latency (8, and 10 more).
  EXPECT_EQ(plain.get_max(), (100u - 14 - 8) / 2);
  EXPECT_EQ(reserved.get_max(), (100u - 24 - 18) / 2);
}

TEST_F(ClockTest, LagIsLearnedFromTheInterfacesClock) {
  struct Case {
    int32_t estimate, ours, gui, next;
  } cases[] = {
      {0, 1000, 990, 10},    // the interface charged 0.1 s more than we saw
      {40, 1000, 1000, 35},  // none this time: the estimate falls by an eighth
      {40, 1000, 950, 50},   // a later move raises it at once
      {0, 1000, 1200, 0},    // an interface that gives time back
      {0, 100000, 0, 50},    // a clock the interface reset: at most half a second
      {7, 1000, 1000, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Clock::next_lag(c.estimate, c.ours, c.gui), c.next)
        << c.estimate << " " << c.ours << " " << c.gui;
}

TEST_F(ClockTest, SystemTimeSourceAdvances) {
  set_time_source(nullptr);
  TimeStamp a = current_time();
  EXPECT_GE(a.usec, 0);
  EXPECT_LT(a.usec, 1000000);
  EXPECT_EQ(a.usec % 1000, 0);
  TimeStamp b = current_time();
  EXPECT_GE(static_cast<long long>(b.sec) * 1000000 + b.usec,
            static_cast<long long>(a.sec) * 1000000 + a.usec);
}

}  // namespace

// One period of a conventional control, each move using its whole plan (or
// running on to the hard limit, as an iteration begun may) and a fixed cost
// the clock never sees: the period ends with little of its time left, and
// never with none.
TEST_F(ClockTest, ConventionalPeriodEndsWithASmallRemainder) {
  struct Control {
    const char* name;
    int moves;
    int32_t base;
  } controls[] = {
      {"40 in 5 s", 40, 500},    {"40 in 10 s", 40, 1000}, {"40 in 60 s", 40, 6000},
      {"40 in 2 h", 40, 720000}, {"20 in 3 s", 20, 300},   {"2 in 1 s", 2, 100},
  };
  for (const Control& c : controls) {
    for (int32_t unseen : {0, 3, 6}) {
      for (bool to_max : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << ", unseen cost " << unseen
                                        << (to_max ? ", to the hard limit" : ", the plan"));
        Clock clock = Clock::control(c.moves, c.base, 0);
        int32_t left = 0;
        for (int move = 0; move < c.moves; move++) {
          clock.allocate_time();
          clock.start();
          advance_cs(to_max ? clock.get_max() : clock.get_limit());
          int32_t before = clock.get_remaining();
          uint32_t used = clock.stop();
          clock.set_remaining(clock.get_remaining() - unseen);
          left = before - int32_t(used) - unseen;
          ASSERT_GT(left, 0) << "flag fell on move " << move + 1;
        }
        // Little: the low-time cuts of the last moves keep about a
        // hundredth of the period (91 of 6000 cs with no cost).
        EXPECT_LE(left, c.base / 50 + 25);
        // The next period's time has arrived on top of what was left.
        EXPECT_EQ(clock.get_remaining(), left + c.base);
        EXPECT_EQ(clock.get_remaining_moves(), uint32_t(c.moves));
      }
    }
  }
}
