// The interactive commands where a transcript cannot see enough: the log
// lines of "solve" and its use of the shell's clock.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "game/clock.h"
#include "game/game.h"
#include "init.h"
#include "search/search.h"
#include "shell/shell.h"
#include "util/util.h"

namespace {

class InteractiveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool done = false;
    if (!done) init();
    done = true;
  }

  void SetUp() override {
    char tmpl[] = "/tmp/tw_interactive_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }

  void TearDown() override {
    for (const std::string& f : files) remove(f.c_str());
    rmdir(dir.c_str());
  }

  std::string write_file(const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    files.push_back(path);
    return path;
  }

  // Runs one command line on the shell and returns what it printed.
  static std::string run(Shell& shell, const std::vector<std::string>& words) {
    shell.tokens = words;
    ::testing::internal::CaptureStdout();
    Shell::handler_t handler = find(words[0]);
    if (handler != nullptr) (shell.*handler)();
    else ADD_FAILURE() << "no handler for " << words[0];
    return ::testing::internal::GetCapturedStdout();
  }

  static Shell::handler_t find(const std::string& name) {
    for (const Shell::command_t& c : Shell::commands)
      if (name == c.name) return c.handler;
    return nullptr;
  }

  std::string dir;
  std::vector<std::string> files;
};

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(InteractiveTest, SolveWritesItsLogLines) {
  std::string epd = write_file("suite.epd",
                               "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"backrank\";\n"
                               "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Kf2; id \"wrong\";\n"
                               "8/8/8/8/8/8/8/8 w - - bm e4; id \"nokings\";\n"
                               "R5k1/5ppp/8/8/8/8/8/6K1 b - - bm Kf8; id \"mated\";\n"
                               "6k1/5ppp/8/8/8/8/8/R5K1 w - - id \"nobm\";\n");
  std::string logname = dir + "/solve.log";
  files.push_back(logname);

  Shell shell;
  run(shell, {"new"});
  open_log(logname.c_str());
  std::string out = run(shell, {"solve", epd});
  close_log();

  // The skipped lines leave the counters alone; the log has no line for them.
  std::vector<std::string> want = {
      "solve: " + epd,
      "position: backrank\tmove: Ra8#\t(correct)",
      "position: wrong\tmove: Ra8#\t(incorrect)",
      "solve finished: correct 1/2",
  };
  std::vector<std::string> got;
  for (const std::string& line : read_lines(logname))
    if (line.rfind("debug[", 0) != 0 && line.rfind("----", 0) != 0) got.push_back(line);
  EXPECT_EQ(got, want);
  EXPECT_NE(out.find("Correct: 1 of 2 (50%), skipped: 0\n"), std::string::npos) << out;
}

// A fake time that stands still unless a test moves it.
TimeStamp fake_now{1000, 0};
TimeStamp fake_time() { return fake_now; }

TEST_F(InteractiveTest, SolveDoesNotChargeTimeSpentBeforeIt) {
  // With the time standing still, a position searched with a clock that
  // counts from now reaches the depth limit; one charged with the time since
  // the user's last move stops at its first look at the clock.
  TimeSource old = set_time_source(fake_time);
  std::string epd = write_file(
      "one.epd", "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - bm Rxb2; id \"WAC.002\";\n");
  Shell shell;
  run(shell, {"new"});
  run(shell, {"force"});
  run(shell, {"st", "1"});
  ::testing::internal::CaptureStdout();
  shell.handle_move("e4");  // Black's clock runs from here
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(shell.game->get_clock(1).is_running());
  fake_now.sec += 3600;
  shell.depth_limit = 6;
  // One thread for the evaluator's parallel loop: on a busy machine a
  // parallel region per evaluation makes even this small search take long.
  omp_set_num_threads(1);
  run(shell, {"solve", epd});
  EXPECT_EQ(shell.search->get_depth(), 7);
  // The shell's game is left as it was.
  EXPECT_EQ(shell.game->get_board().get_fen(),
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  set_time_source(old);
}

}  // namespace
