// Helpers shared by the test binaries of every layer.
#ifndef TARNWICK_TESTS_COMMON_TEST_UTIL_H
#define TARNWICK_TESTS_COMMON_TEST_UTIL_H

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace testutil {

// Everything `write` puts on the stream it is given, as text, through a
// real temporary file: capture([&](FILE* f) { table.print_info(f); }).
template <class F>
std::string capture(F write) {
  FILE* fp = tmpfile();
  if (fp == nullptr) {
    ADD_FAILURE() << "tmpfile() failed";
    return "";
  }
  write(fp);
  fflush(fp);
  rewind(fp);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
  fclose(fp);
  return text;
}

// Runs `f` on a thread of its own and tells whether it returned within
// `limit`, so that a test of something that could hang fails with a message
// instead of hanging. A call that does hang is left behind on its thread;
// the test has failed by then. The limit is far above any machine's need.
template <class F>
bool returns_within(std::chrono::seconds limit, F f) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([done, f]() mutable {
    f();
    done->set_value();
  }).detach();
  return finished.wait_for(limit) == std::future_status::ready;
}

}  // namespace testutil

#endif
