/*
 * Puts Thread, Mutex and atomic_printf under real contention: two threads share a counter or
 * standard output, and the totals and lines are checked after both have been waited for. Misuse of
 * a Mutex is checked in child processes, since it ends the program.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <string>

#include "util/util.h"

namespace {

struct Counter {
  Mutex mutex;
  long value = 0;
};

// An increment lost through a faulty lock would leave the total below 10000 per call.
void add_many(void* arg) {
  Counter* c = static_cast<Counter*>(arg);
  for (int i = 0; i < 10000; i++) {
    std::lock_guard<Mutex> lock(c->mutex);
    c->value++;
  }
}

TEST(Thread, StartWaitAndRestart) {
  Counter c;
  Thread a(add_many), b(add_many);
  EXPECT_FALSE(a.is_started());
  a.start(&c);
  b.start(&c);
  EXPECT_TRUE(a.is_started());
  a.wait();
  b.wait();
  EXPECT_FALSE(a.is_started());
  EXPECT_EQ(c.value, 20000);
  a.start(&c);
  a.wait();
  a.wait();  // waiting twice is harmless
  EXPECT_EQ(c.value, 30000);
}

TEST(ThreadDeathTest, MutexMisuseIsFatal) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "ThreadSanitizer reports the misuse itself, before the mutex can";
#endif
  // A second lock by the same thread must abort, not block for good.
  EXPECT_DEATH(
      {
        Mutex m;
        m.lock();
        m.lock();
      },
      "assertion `res == WAIT_OBJECT_0' failed");
  EXPECT_DEATH(
      {
        Mutex m;
        m.unlock();
      },
      "assertion `res' failed");
}

void print_lines(void* arg) {
  for (int i = 0; i < 200; i++) atomic_printf("thread %d line %d end\n", *(int*)arg, i);
}

TEST(AtomicPrintf, LinesOfTwoThreadsDoNotMix) {
  testing::internal::CaptureStdout();
  int one = 1, two = 2;
  Thread a(print_lines), b(print_lines);
  a.start(&one);
  b.start(&two);
  a.wait();
  b.wait();
  EXPECT_EQ(atomic_printf("%s", "12345"), 5);
  std::string out = testing::internal::GetCapturedStdout();
  std::istringstream in(out);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    // Two threads print 200 lines each, so the next one is the unterminated "12345" printed after
    // both had finished.
    if (lines == 400) {
      EXPECT_EQ(line, "12345");
      break;
    }
    int t, i;
    char end[4] = {0};
    ASSERT_EQ(sscanf(line.c_str(), "thread %d line %d %3s", &t, &i, end), 3) << line;
    EXPECT_STREQ(end, "end");
    lines++;
  }
  EXPECT_EQ(lines, 400);
}

}  // namespace
