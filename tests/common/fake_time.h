// A clock for tests that moves only when the test says so.
#ifndef TARNWICK_TESTS_COMMON_FAKE_TIME_H
#define TARNWICK_TESTS_COMMON_FAKE_TIME_H

#include <atomic>

#include "game/clock.h"

namespace testutil {

inline std::atomic<int> fake_centiseconds{0};

inline TimeStamp fake_time() {
  int cs = fake_centiseconds.load();
  return TimeStamp{100000 + cs / 100, (cs % 100) * 10000};
}

// While it lives, the program's time is fake_time, starting at 0 and
// moved on by set(); the old source comes back when it goes.
class FakeTime {
 public:
  FakeTime() { old = set_time_source(fake_time), fake_centiseconds = 0; }
  ~FakeTime() { set_time_source(old); }
  FakeTime(const FakeTime&) = delete;
  FakeTime& operator=(const FakeTime&) = delete;
  void set(int cs) { fake_centiseconds = cs; }

 private:
  TimeSource old;
};

}  // namespace testutil

#endif
