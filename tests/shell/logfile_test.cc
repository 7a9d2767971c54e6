// The log file of a whole run of the engine: appended, with its header and
// footer lines, holding every debug trace whatever the debug level.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs the engine in `dir` with `args`, feeding `input`; returns its status.
int run_engine(const std::string& dir, const std::string& args, const std::string& input) {
  std::string script = dir + "/input.txt";
  std::ofstream(script) << input;
  std::string cmd =
      "cd '" + dir + "' && '" TW_ENGINE "' " + args +
      " --nobook --hashsize=0 --pawnhashsize=0 --evalcache=0 < input.txt > out.txt 2>&1";
  int status = system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Logfile, RunsAreAppendedWithHeaderTracesAndFooter) {
  char dir[] = "/tmp/tw_log_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string d = dir;
  ASSERT_EQ(run_engine(d, "-L run.log", "echo hi\nquit\n"), 0);
  ASSERT_EQ(run_engine(d, "--logfile=run.log", "echo again\n"), 0);
  std::string log = slurp(d + "/run.log");
  std::string out = slurp(d + "/out.txt");
  std::regex want(
      "---- Log for Tarnwick [^ ]+ opened on \\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n"
      "(.*\n)*"
      "debug\\[1\\]: shell\\.cc:\\d+: Shell::input: \\(stdin\\):1: line=\"echo hi\"\n"
      "(.*\n)*"
      "debug\\[1\\]: shell\\.cc:\\d+: Shell::input: \\(stdin\\):2: line=\"quit\"\n"
      "(.*\n)*"
      "---- Log for Tarnwick [^ ]+ closed on .{24}\n"
      "---- Log for Tarnwick [^ ]+ opened on .{24}\n"
      "(.*\n)*"
      "debug\\[1\\]: shell\\.cc:\\d+: Shell::input: \\(stdin\\):1: line=\"echo again\"\n"
      "(.*\n)*"
      "---- Log for Tarnwick [^ ]+ closed on .{24}\n");
  EXPECT_TRUE(std::regex_match(log, want)) << log;
  // Debug level 0: no trace on the screen; the banner is not in the log.
  EXPECT_EQ(out.find("debug["), std::string::npos) << out;
  EXPECT_EQ(log.find("Platform:"), std::string::npos);
  EXPECT_NE(out.find("Logging to run.log\n"), std::string::npos);
  system(("rm -rf '" + d + "'").c_str());
}

}  // namespace
