// The thread count: no idle threads from the start-up, and the count asked
// for by the shell, xboard or UCI reaching the search at its next start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "eval/eval.h"
#include "game/game.h"
#include "init.h"
#include "search/search.h"
#include "shell/shell.h"
#include "shell/uci.h"

namespace {

class ThreadsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { init(); }
};
const ::testing::Environment* const threads_env =
    ::testing::AddGlobalTestEnvironment(new ThreadsEnvironment);

// The "Threads:" figure of /proc/self/status; -1 where there is none.
int threads_of_process() {
  FILE* fp = fopen("/proc/self/status", "r");
  if (fp == nullptr) return -1;
  char line[256];
  int n = -1;
  while (fgets(line, sizeof line, fp) != nullptr)
    if (strncmp(line, "Threads:", 8) == 0) n = atoi(line + 8);
  fclose(fp);
  return n;
}

// Runs one command line through its handler.
void call(Shell& shell, const std::vector<std::string>& words) {
  shell.tokens = words;
  for (const Shell::command_t& c : Shell::commands)
    if (words[0] == c.name && c.handler != nullptr) (shell.*c.handler)();
}

// The same, returning what it printed.
std::string run(Shell& shell, const std::vector<std::string>& words) {
  testing::internal::CaptureStdout();
  call(shell, words);
  return testing::internal::GetCapturedStdout();
}

// The runtime of the evaluator's parallel loop keeps every thread it ever
// started; with the defaults none may be started, neither by the start-up
// nor by searching. One thread besides the main one is allowed for the
// sanitizers' own.
TEST(Threads, NoneIdleAfterStartUpAndSearch) {
  if (getenv("OMP_NUM_THREADS") != nullptr) GTEST_SKIP() << "OMP_NUM_THREADS asks for a team";
  int at_start = threads_of_process();
  if (at_start < 0) GTEST_SKIP() << "no /proc/self/status";
  EXPECT_LE(at_start, 2);

  Shell shell;
  testing::internal::CaptureStdout();
  shell.cmd_new();
  shell.depth_limit = 4;
  shell.search->start(*shell.game, shell.search_limits(MODE_TIMED, WHITE));
  testing::internal::GetCapturedStdout();
  EXPECT_GE(shell.search->get_depth(), 4);
  Evaluator ev;
  Board b("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8");
  ev.eval(b, -30000, 30000, WHITE);
  EXPECT_LE(threads_of_process(), 2);
}

// A pondering or analysing search keeps its count; the new one is the
// search's once that search is stopped, and shown meanwhile.
TEST(Threads, ChangedDuringAnalysisTakeEffectAfterIt) {
  Shell shell;
  testing::internal::CaptureStdout();
  shell.set_xboard(true);
  shell.set_hashsize(1 << 20);
  shell.cmd_new();
  testing::internal::GetCapturedStdout();

  EXPECT_EQ(run(shell, {"cores", "3"}), "");
  EXPECT_EQ(shell.search->get_threads(), 3u);

  testing::internal::CaptureStdout();
  shell.start_background_search(MODE_ANALYSIS, -1);
  call(shell, {"cores", "5"});
  call(shell, {"threads"});
  unsigned running = shell.search->get_threads();
  call(shell, {"threads", "6"});
  call(shell, {"threads", "0"});
  unsigned still = shell.search->get_threads();
  shell.stop_background_search();
  std::string during = testing::internal::GetCapturedStdout();
  EXPECT_EQ(running, 3u);
  EXPECT_EQ(still, 3u);
  EXPECT_NE(during.find("Search threads: 5\n"), std::string::npos) << during;
  EXPECT_NE(during.find("Search threads set to 6 from the next search.\n"), std::string::npos)
      << during;
  EXPECT_EQ(shell.search->get_threads(), 6u);
  EXPECT_EQ(shell.get_search_threads(), 6u);

  // Stopped, the count is set at once; a refusal changes nothing.
  EXPECT_EQ(run(shell, {"threads", "2"}), "Search threads set to 2.\n");
  EXPECT_EQ(run(shell, {"cores", "x"}), "Illegal argument to command 'cores': x\n");
  EXPECT_EQ(shell.search->get_threads(), 2u);
  EXPECT_EQ(run(shell, {"cores", "4096"}), "");
  EXPECT_EQ(shell.search->get_threads(), Search::MAX_THREADS);
}

// A stream holding `text`, as a file would.
FILE* stream_of(const std::string& text) {
  FILE* fp = tmpfile();
  fwrite(text.data(), 1, text.size(), fp);
  rewind(fp);
  return fp;
}

// The UCI option reaches the search at the next "go"; refused values leave
// the last good one.
TEST(Threads, UciOptionSetsTheSearchAtTheNextGo) {
  Shell shell;
  testing::internal::CaptureStdout();
  shell.set_hashsize(1 << 20);
  FILE* in = stream_of(
      "setoption name Threads value 4\n"
      "setoption name Threads value 0\n"
      "setoption name Threads value 99\n"
      "isready\n");
  run_uci(shell, in);
  fclose(in);
  unsigned before_go = shell.search->get_threads();
  in = stream_of("setoption name Threads value 4\nsetoption name Threads value x\ngo depth 1\n");
  run_uci(shell, in);
  fclose(in);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(before_go, 1u);
  EXPECT_EQ(shell.search->get_threads(), 4u) << out;
  EXPECT_NE(
      out.find("info string Bad value for option Threads: 99 (a whole number from 1 to 64)\n"),
      std::string::npos)
      << out;
}

}  // namespace
