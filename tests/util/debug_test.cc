/*
 * Exercises the diagnostic macros and the log behind them: which text reaches standard output,
 * which reaches the log, and how a failed ASSERT, a BUG or an unusable log path ends the process.
 * Tests on the DebugTest fixture capture standard output, write through open_log and close_log,
 * and read the temporary file back once it is closed. Death tests run their statement in a child
 * process, and the parent judges it by exit status, standard error and, in one case, the log it
 * left behind. debuglevel and the open log are process-wide, so each fixture test sets what it
 * needs and the fixture cleans up.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "util/util.h"

// Outside the anonymous namespace so that its qualified name is plain.
struct Shell {
  void input() { DBG(1, "line=\"%s\"", "e4"); }
};

namespace {

// A file that cannot be opened gives an empty string, so a test that looks for text in it fails
// with a plain mismatch.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Points the log at a fresh temporary file for one test and restores the
// diagnostic globals afterwards.
class DebugTest : public testing::Test {
 protected:
  void SetUp() override {
    // This has to be a writable array, because mkstemp puts the chosen name over the six X's. It
    // also creates the file, so open_log later finds an existing, empty one.
    char name[] = "/tmp/tw_debug_test_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path = name;
    saved_level = debuglevel;
  }
  void TearDown() override {
    // This also runs after tests that closed the log themselves or opened none, so close_log must
    // accept having no open log.
    close_log();
    debuglevel = saved_level;
    unlink(path.c_str());
  }
  std::string path;
  int saved_level = 0;
};

TEST_F(DebugTest, LevelOneGoesToLogOnlyAtDebugLevelZero) {
  open_log(path.c_str());
  debuglevel = 0;
  testing::internal::CaptureStdout();
  Shell().input();
  std::string out = testing::internal::GetCapturedStdout();
  // The log is closed before it is read, so no text can still be waiting in a buffer.
  close_log();
  EXPECT_EQ(out, "");
  std::string log_text = read_file(path);
  // A search, not a full match, because the log also holds its opening and closing lines. The
  // leading newline in the pattern demands that the message starts a line of its own.
  EXPECT_TRUE(std::regex_search(
      log_text, std::regex("\ndebug\\[1\\]: debug_test\\.cc:[0-9]+: Shell::input: line=\"e4\"\n")))
      << log_text;
}

TEST_F(DebugTest, LevelOneReachesBothAtDebugLevelOne) {
  open_log(path.c_str());
  debuglevel = 1;
  testing::internal::CaptureStdout();
  Shell().input();
  // Level 2 is above the current level of 1. The full match on the captured output below would
  // fail if this message were shown there.
  DBG(2, "hidden");
  std::string out = testing::internal::GetCapturedStdout();
  close_log();
  EXPECT_TRUE(std::regex_match(
      out, std::regex("debug\\[1\\]: debug_test\\.cc:[0-9]+: Shell::input: line=\"e4\"\n")))
      << out;
  std::string log_text = read_file(path);
  EXPECT_NE(log_text.find("Shell::input: line=\"e4\"\n"), std::string::npos);
  // Every level reaches the log.
  EXPECT_NE(log_text.find(": hidden\n"), std::string::npos);
}

// A message ends in exactly one newline whether or not its text brings one: "a\n" and "b" must
// look alike. The dot in the pattern does not match a newline, so each part stays within one line.
TEST_F(DebugTest, NoSecondNewline) {
  debuglevel = 1;
  testing::internal::CaptureStdout();
  DBG(1, "a\n");
  DBG(1, "b");
  WARN("c\n");
  WARN("d");
  std::string out = testing::internal::GetCapturedStdout();
  std::regex want(
      "debug\\[1\\]: debug_test\\.cc:[0-9]+: .*: a\n"
      "debug\\[1\\]: debug_test\\.cc:[0-9]+: .*: b\n"
      "warning: debug_test\\.cc:[0-9]+: .*: c\n"
      "warning: debug_test\\.cc:[0-9]+: .*: d\n");
  EXPECT_TRUE(std::regex_match(out, want)) << out;
}

TEST_F(DebugTest, WarningAlwaysShown) {
  debuglevel = 0;
  open_log(path.c_str());
  testing::internal::CaptureStdout();
  WARN("x=%d", 5);
  std::string out = testing::internal::GetCapturedStdout();
  close_log();
  EXPECT_NE(out.find("warning: debug_test.cc:"), std::string::npos);
  EXPECT_NE(out.find(": x=5\n"), std::string::npos);
  EXPECT_NE(read_file(path).find("warning: debug_test.cc:"), std::string::npos);
}

TEST_F(DebugTest, LogIsAppendedWithHeaderAndFooter) {
  {
    // The inner block closes this stream, which puts "earlier" on disk before open_log opens the
    // same file.
    std::ofstream f(path);
    f << "earlier\n";
  }
  open_log(path.c_str());
  log("one %d\n", 1);
  close_log();
  log("after close\n");  // no log: nothing
  open_log(path.c_str());
  close_log();
  std::string text = read_file(path);
  // The whole file must match, so a trace of "after close" would fail it. The first header spells
  // out the time stamp, 3+1+3+1+2+1+8+1+4 = 24 characters, and the later lines just count those
  // 24.
  std::regex want(
      "earlier\n"
      "---- Log for Tarnwick [^ ]+ opened on \\w{3} \\w{3} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n"
      "one 1\n"
      "---- Log for Tarnwick [^ ]+ closed on .{24}\n"
      "---- Log for Tarnwick [^ ]+ opened on .{24}\n"
      "---- Log for Tarnwick [^ ]+ closed on .{24}\n");
  EXPECT_TRUE(std::regex_match(text, want)) << text;
}

TEST(DebugDeathTest, OpenLogFailureExits) {
  EXPECT_EXIT(open_log("/nonexistent-dir/tw.log"), testing::ExitedWithCode(1),
              "^Cannot open logfile /nonexistent-dir/tw.log: No such file or directory\n$");
}

// The reported function is TestBody because TEST turns its block into that member of a generated
// class. Renaming this test changes the expected text.
TEST(DebugDeathTest, AssertReportsSiteAndAborts) {
  EXPECT_DEATH(
      {
        int moves = 3;
        ASSERT(moves == 4);
      },
      "^bug: debug_test\\.cc:[0-9]+: .*DebugDeathTest_AssertReportsSiteAndAborts_Test::TestBody: "
      "assertion `moves == 4' failed\n"
      "This is a bug in Tarnwick\\. Please report it to [^ ]+@[^ ]+\\.\n$");
}

// An open log must not divert the report from standard error. Naming SIGABRT is stricter than
// EXPECT_DEATH, which accepts any unsuccessful end.
TEST(DebugDeathTest, BugAbortsEvenWithLog) {
  EXPECT_EXIT(
      {
        open_log("/dev/null");
        BUG("bad value %d", 7);
      },
      testing::KilledBySignal(SIGABRT),
      "bug: debug_test\\.cc:[0-9]+: .*: bad value 7\nThis is a bug");
}

TEST(DebugDeathTest, AssertIsLogged) {
  char name[] = "/tmp/tw_assert_log_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_DEATH(
      {
        open_log(name);
        ASSERT(1 + 1 == 3);
      },
      "assertion");
  std::string text = read_file(name);
  unlink(name);
  EXPECT_NE(text.find("bug: debug_test.cc:"), std::string::npos) << text;
  EXPECT_NE(text.find(": assertion `1 + 1 == 3' failed\n"), std::string::npos) << text;
  // The abort skips close_log, so the report is in the file but no closing line follows it.
  EXPECT_EQ(text.find("closed on"), std::string::npos);
}

// Return type, qualifiers, parameters and a trailing "[with ...]" are dropped. The harder rows
// have a space or comma inside template brackets, which must not split the name, and operator(),
// whose own parentheses must not be taken for the parameter list.
TEST(DebugFunctionName, Table) {
  struct Case {
    const char* pretty;
    const char* name;
  } cases[] = {
      {"void Shell::input()", "Shell::input"},
      {"int main(int, char**)", "main"},
      {"Shell::Shell()", "Shell::Shell"},
      {"static void Bench::run(int)", "Bench::run"},
      {"const Move& Tree::get(int) const", "Tree::get"},
      {"std::string strprintf(const char*, ...)", "strprintf"},
      {"void ns::A<T>::f(T) [with T = int]", "ns::A<T>::f"},
      {"std::vector<int> f<std::pair<int, int> >(int)", "f<std::pair<int, int> >"},
      {"bool Move::operator==(const Move&) const", "Move::operator=="},
      {"void Foo::operator()(int)", "Foo::operator()"},
      {"int* get_table()", "get_table"},
      {"noparens", "noparens"},
  };
  for (const Case& c : cases) {
    char buf[256];
    EXPECT_STREQ(debug_function_name(c.pretty, buf, sizeof(buf)), c.name) << c.pretty;
  }
  // Five bytes hold four characters and the terminator, so "Shell::input" is cut to "Shel".
  char small[5];
  EXPECT_STREQ(debug_function_name("void Shell::input()", small, sizeof(small)), "Shel");
}

// The exact text pins the built-in settings, so a changed default or switch needs a change here
// too. Switches without a value still have a blank after their name.
TEST(CompiletimeConfig, Report) {
  testing::internal::CaptureStdout();
  debug_print_compiletime_config();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Compile-time configuration:\n"
            "\tDEFAULT_HASHSIZE \"32M\"\n"
            "\tDEFAULT_PAWNHASHSIZE \"4M\"\n"
            "\tDEFAULT_EVALCACHESIZE \"4M\"\n"
            "\tDEFAULT_BOOK \"book.dat\"\n"
            "\tUSE_IID \n"
            "\tUSE_PVS \n"
            "\tUSE_HISTORY \n"
            "\tUSE_KILLER \n"
            "\tUSE_NULLMOVE \n"
            "\tUSE_FUTILITYPRUNING \n"
            "\tUSE_EXTENDED_FUTILITYPRUNING \n"
            "\tUSE_EVALCACHE \n"
            "\tEXTEND_IN_CHECK \n"
            "\tEXTEND_RECAPTURE \n"
            "\tMAXDEPTH 900\n"
            "\tMAXPLY 1024\n"
            "\tMOVELIST_MAXSIZE 256\n"
            "\tCOLLECT_STATISTICS \n"
            "\n");
}

}  // namespace
