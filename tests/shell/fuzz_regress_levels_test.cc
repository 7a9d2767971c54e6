// Inputs found by fuzzing the shell (fuzz/fuzz_shell.cc), kept as
// regression cases. Meant for the ThreadSanitizer build as much as for the
// others.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "init.h"
#include "search/search.h"
#include "shell/shell.h"
#include "util/debug.h"

namespace {

class LevelsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { init(); }
};
const ::testing::Environment* const levels_env =
    ::testing::AddGlobalTestEnvironment(new LevelsEnvironment);

// "hard", "post", ... "analyze", "debug 2": the levels were plain ints that
// the shell wrote while the analysing search read them (a data race).
TEST(FuzzRegress, LevelsChangeWhileAnalysing) {
  Shell shell;
  shell.set_xboard(true);
  shell.set_hashsize(0);
  shell.set_pawnhashsize(0);
  shell.set_evalcachesize(0);
  shell.execute({"new"});
  const int saved_verbosity = verbosity, saved_debuglevel = debuglevel;
  testing::internal::CaptureStdout();
  shell.start_background_search(MODE_ANALYSIS, -1);
  for (int i = 0; i < 20; i++) {
    shell.execute({"debug", "0"});
    shell.execute({"verbose", "0"});
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  shell.stop_background_search();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Debug level set to 0.\nVerbosity set to 0.\n"), std::string::npos) << out;
  verbosity = saved_verbosity;
  debuglevel = saved_debuglevel;
}

}  // namespace
