// The shell's core: the command table, the input sources, line splitting,
// dispatch and the prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "init.h"
#include "search/hash.h"
#include "search/search.h"
#include "shell/shell.h"
#include "util/util.h"

namespace {

// GoogleTest calls SetUp once, after main has started and before the first test body, so every
// test can build a Shell on top of what init() prepared.
class CoreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { init(); }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. The initialiser runs
// before main, which registers it in time for the test run.
const ::testing::Environment* const core_env =
    ::testing::AddGlobalTestEnvironment(new CoreEnvironment);

// A stream holding `text`, as a file would.
FILE* stream_of(const std::string& text) {
  // The C library deletes a temporary file when it is closed. It is opened in binary update mode,
  // so a "\r\n" in the text reaches the reader unchanged.
  FILE* fp = tmpfile();
  fwrite(text.data(), 1, text.size(), fp);
  // Besides going back to the first byte, the C standard requires a repositioning call between
  // writing a stream and reading it.
  rewind(fp);
  return fp;
}

// The expected names stand in table order, so inserting, dropping or moving a row fails here with
// its row number, counted from 1.
TEST(CommandTable, RowsInOrderWithFlagsAndHelp) {
  const char* const names[] = {
      "xboard", "protover", "accepted",  "rejected", "new",      "variant", "quit",     "random",
      "force",  "go",       "playother", "white",    "black",    "level",   "st",       "sd",
      "time",   "otim",     "usermove",  "?",        "ping",     "draw",    "result",   "setboard",
      "edit",   "hint",     "bk",        "undo",     "remove",   "hard",    "easy",     "post",
      "nopost", "analyze",  "exit",      "name",     "rating",   "ics",     "computer", "pause",
      "resume", ".",        "verbose",   "debug",    "ignore",   "obey",    "help",     "source",
      "echo",   "show",     "solve",     "bench",    "book",     "hash",    "pawnhash", "evalcache",
      "set",    "get",      "playboth",  "loadgame", "savegame", "redo",    "cores",    "threads",
      "option", "memory",   "new960"};
  // The loop below indexes names with the table's own count, so a differing length must stop the
  // build instead of reading past the array.
  static_assert(sizeof(names) / sizeof(names[0]) == Shell::NUM_COMMANDS);
  const std::vector<std::string> ignored = {"random", "result", "name", "computer"};
  // Four of these rows are also in the ignored list. The pair of properties decides the reply:
  // "random" has no handler and is ignored, so it stays silent, while "draw" has no handler and is
  // not ignored, so it reports "not implemented". The Dispatch test shows both.
  const std::vector<std::string> unhandled = {
      "random", "playother", "white",  "black", "usermove", "draw",  "result", "edit",
      "hint",   "name",      "rating", "ics",   "computer", "pause", "resume"};
  // What a line read during the engine's own search does there.
  const std::vector<std::pair<std::string, Shell::DuringSearch>> during = {
      {"force", Shell::ABANDONS}, {"new", Shell::ABANDONS}, {"quit", Shell::ENDS},
      {"?", Shell::MOVES_NOW},    {"draw", Shell::ANSWERS}, {"hint", Shell::ANSWERS},
      {"post", Shell::PASSES},    {"ping", Shell::WAITS},   {"setboard", Shell::WAITS}};
  for (int i = 0; i < Shell::NUM_COMMANDS; i++) {
    const Shell::command_t& c = Shell::commands[i];
    EXPECT_STREQ(c.name, names[i]) << "row " << i + 1;
    for (const auto& [name, d] : during)
      if (name == c.name) {
        EXPECT_EQ(c.during_search, d) << c.name;
      }
    // A fixed reply is the not-implemented line of a row without handler.
    if (c.during_search == Shell::ANSWERS) {
      EXPECT_EQ(c.handler, nullptr) << c.name;
    }
    bool want_ignore = std::find(ignored.begin(), ignored.end(), c.name) != ignored.end();
    EXPECT_EQ(c.ignore, want_ignore) << c.name;
    if (std::find(unhandled.begin(), unhandled.end(), c.name) != unhandled.end()) {
      EXPECT_EQ(c.handler, nullptr) << c.name << " is known by name only";
    }
  }
  // Looks the row up by name, not position. An absent name gives "?", which differs from every
  // help text expected below and so fails the comparison.
  auto help = [](const char* name) {
    for (const Shell::command_t& c : Shell::commands)
      if (strcmp(c.name, name) == 0) return std::string(c.help);
    return std::string("?");
  };
  EXPECT_EQ(help("new"), "Start a new game");
  EXPECT_EQ(help("quit"), "Quit");
  EXPECT_EQ(help("force"), "Let engine make no moves at all");
  EXPECT_EQ(help("go"), "Switch sides, let computer make next move");
  EXPECT_EQ(help("hard"), "Turn on pondering (thinking on opponent's time)");
  EXPECT_EQ(help("easy"), "Turn off pondering");
  EXPECT_EQ(help("post"), "Show thinking output");
  EXPECT_EQ(help("nopost"), "Hide thinking output");
  EXPECT_EQ(help("analyze"), "Enter analysis mode");
  EXPECT_EQ(help("exit"), "Leave analysis mode");
  EXPECT_EQ(help("threads"), "Show or set the number of search threads");
  EXPECT_EQ(help("echo"), "");
}

// A new source interrupts the current one, which resumes where it stopped once the new one runs
// out. Here "outer" gives o1, "inner" then gives i1, and only after that come o2 and the two
// bottom lines.
TEST(ShellInput, SourcesAreReadInnermostFirst) {
  Shell shell;
  shell.current_source = Shell::source_t{"bottom", 0, stream_of("b1\nb2\n")};
  shell.source_file(stream_of("o1\no2\n"), "outer");
  std::vector<std::string> lines;
  std::string line;
  ASSERT_TRUE(shell.get_line("", line));
  lines.push_back(line);
  shell.source_file(stream_of("i1"), "inner");  // no final newline
  while (shell.get_line("", line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"o1\n", "i1", "o2\n", "b1\n", "b2\n"}));
  // The bottom source stays current at the end, its reads counted.
  EXPECT_EQ(shell.current_source.name, "bottom");
  // Counting started at 0. Two reads returned b1 and b2, and the third found the end of the
  // stream.
  EXPECT_EQ(shell.current_source.lineno, 3);
  EXPECT_TRUE(shell.source_stack.empty());
  EXPECT_FALSE(shell.get_line("", line));
  fclose(shell.current_source.fp);
  // The shell must not keep a pointer to a stream that has been closed.
  shell.current_source.fp = nullptr;
}

// The four lines probe the limit: exactly max characters plus a newline is accepted, max + 1 is
// too long, 5000 characters followed by a move is far too long, and max + 1 with no newline ends
// the stream.
TEST(ShellInput, ALineTooLongIsMarkedAndReadToItsEnd) {
  const size_t max = Shell::MAX_LINE;
  std::string text = std::string(max, 'a') + "\n" + std::string(max + 1, 'b') + "\n" +
                     std::string(5000, 'c') + "e2e4\n" + std::string(max + 1, 'd');
  FILE* fp = stream_of(text);
  std::string line;
  // Starts as true so that the first read has to clear the flag itself for a line that fits.
  bool too_long = true;
  ASSERT_TRUE(Shell::get_line_fgets(fp, nullptr, line, &too_long));
  EXPECT_EQ(line, std::string(max, 'a') + "\n");
  EXPECT_FALSE(too_long);
  ASSERT_TRUE(Shell::get_line_fgets(fp, nullptr, line, &too_long));
  EXPECT_TRUE(too_long);
  ASSERT_TRUE(Shell::get_line_fgets(fp, nullptr, line, &too_long));
  EXPECT_TRUE(too_long);
  // The end of an overlong line must not show up in the result. The next read must not return it
  // as a line of its own either, or the text "e2e4" could be run as a move.
  EXPECT_EQ(line.find("e2e4"), std::string::npos);
  ASSERT_TRUE(Shell::get_line_fgets(fp, nullptr, line, &too_long));  // no final newline
  EXPECT_TRUE(too_long);
  EXPECT_FALSE(Shell::get_line_fgets(fp, nullptr, line, &too_long));
  fclose(fp);
}

TEST(ShellInput, PromptIsPrintedWhenGiven) {
  FILE* fp = stream_of("x\n");
  std::string line;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Shell::get_line_fgets(fp, "White (1): ", line));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "White (1): ");
  fclose(fp);
}

TEST(ShellInputDeathTest, MissingStreamIsFatal) {
  // The OpenMP pool of start-up already runs threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string line;
  // The call runs in a child process, and the text is matched as a regular expression against what
  // the child wrote to stderr.
  EXPECT_DEATH(Shell::get_line_fgets(nullptr, nullptr, line), "assertion `fp != NULL' failed");
  EXPECT_DEATH(
      {
        Shell shell;
        shell.source_file(nullptr, "x");
      },
      "assertion `fp != NULL' failed");
}

// Runs input() over `text` and returns what was printed; the tokens of the
// last line are left in the shell.
std::string feed(Shell& shell, const std::string& text, int lines) {
  // Replaces the bottom source and restarts its line count. The text must leave this stream
  // current, because the close below acts on whatever source is current then.
  shell.current_source = Shell::source_t{"test", 0, stream_of(text)};
  testing::internal::CaptureStdout();
  for (int i = 0; i < lines; i++) shell.input();
  std::string out = testing::internal::GetCapturedStdout();
  fclose(shell.current_source.fp);
  shell.current_source.fp = nullptr;
  return out;
}

TEST(ShellInput, ALineTooLongRunsNothing) {
  Shell shell;
  shell.cmd_new();
  // The first line has 1026 characters, so its "e2e4" begins just past the limit. The second
  // starts with a valid command, which must not run on a shortened argument. The third shows that
  // reading picks up cleanly at the next line.
  std::string text =
      std::string(1022, 'x') + "e2e4\n" + "echo " + std::string(2000, 'y') + "\nshow fen\n";
  std::string out = feed(shell, text, 3);
  std::string refused =
      "Error (line too long, more than 1022 characters): " + std::string(40, 'x') + "...\n";
  // The message quotes the first 40 characters of the line, here the five of "echo " and 35 of the
  // y's.
  refused +=
      "Error (line too long, more than 1022 characters): echo " + std::string(35, 'y') + "...\n";
  EXPECT_EQ(out, refused + std::string(INITIAL_FEN) + "\n");
}

TEST(ShellInput, LinesAreSplitIntoWords) {
  Shell shell;
  shell.xboard = true;
  feed(shell, "  echo \t a  b\r\n", 1);
  EXPECT_EQ(shell.tokens, (std::vector<std::string>{"echo", "a", "b"}));
  feed(shell, "\t\n", 1);
  // A line of white space leaves no words and does nothing. It must stay distinct from the end of
  // input, which sets quit below.
  EXPECT_TRUE(shell.tokens.empty());
  EXPECT_FALSE(shell.quit);
  feed(shell, "", 1);
  EXPECT_TRUE(shell.quit) << "the end of input ends the loop";
}

TEST(ShellInput, Dispatch) {
  Shell shell;
  shell.xboard = true;
  // The cases share one shell, so none may set quit. They cover words rejoined with single spaces,
  // comments with and without a space after "#", the two replies for rows without handler, unknown
  // names, missing arguments and case-sensitive matching.
  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"echo a   b\n", "a b\n"},
      {"# echo x\n", ""},
      {"#echo x\n", ""},
      {"random 1 2\n", ""},
      {"draw\n", "Error (command not implemented): draw\n"},
      {"frobnicate x\n", "Error (unknown command): frobnicate\n"},
      {"ignore\n", "Error: Command requires 1 argument.\n"},
      {"set myname\n", "Error: Command requires 2 arguments.\n"},
      {"ECHO x\n", "Error (unknown command): ECHO\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(feed(shell, c.line, 1), c.out) << c.line;
  EXPECT_FALSE(shell.quit);
  // A surplus argument does not stop the command from running.
  feed(shell, "quit now\n", 1);
  EXPECT_TRUE(shell.quit);
}

// The flags are set one after another and never cleared, so each expectation also shows which
// state wins: force hides pondering, analyze mode shows despite force, and a finished game
// replaces them all. The side and the number come from the position's FEN.
TEST(ShellPrompt, Forms) {
  Shell shell;
  ASSERT_TRUE(shell.game->set_board(
      std::string("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1")));
  // use_color is a global shared with the other tests, so its value is put back at the end.
  bool saved = use_color;
  use_color = false;
  EXPECT_EQ(shell.make_prompt(), "Black (1): ");
  shell.ponder = true;
  EXPECT_EQ(shell.make_prompt(), "Black (1): ") << "no pondering before the game runs";
  shell.game->start();
  EXPECT_EQ(shell.make_prompt(), "(pondering) Black (1): ");
  shell.post = true;
  EXPECT_EQ(shell.make_prompt(), "(pondering) Black (1): \n");
  shell.force = true;
  EXPECT_EQ(shell.make_prompt(), "Black (1): \n");
  shell.analyze = true;
  EXPECT_EQ(shell.make_prompt(), "(analyze mode) Black (1): \n");
  use_color = true;
  // The bold sequence is closed before the newline that post adds.
  EXPECT_EQ(shell.make_prompt(), "\033[1m(analyze mode) Black (1): \033[0m\n");
  // Fool's mate: the game is over.
  ASSERT_TRUE(shell.game->set_board(
      std::string("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3")));
  ASSERT_NE(shell.game->get_result(), 0);
  // The trailing space stands outside the bold text, and no newline follows although post is still
  // set.
  EXPECT_EQ(shell.make_prompt(), "\033[1m(game over):\033[0m ");
  use_color = false;
  EXPECT_EQ(shell.make_prompt(), "(game over): ");
  use_color = saved;
}

TEST(ShellName, DefaultAndSet) {
  Shell shell;
  EXPECT_EQ(shell.get_myname(), std::string("Tarnwick ") + VERSION_STRING);
  shell.set_myname("Other");
  EXPECT_EQ(shell.myname, "Other");
  // A null name brings back the default, built from the program name and VERSION_STRING.
  shell.set_myname(nullptr);
  EXPECT_EQ(shell.myname, std::string("Tarnwick ") + VERSION_STRING);
}

// Sizes are in bytes. Each table is tried one byte below its smallest usable size and then exactly
// at it: 64 for a bucket of four 16-byte entries, 40 for the pawn table and 16 for the evaluation
// cache. A null pointer in the shell marks a disabled table.
TEST(ShellTables, SizesBelowOneEntryDisable) {
  Shell shell;
  testing::internal::CaptureStdout();
  shell.set_hashsize(63);  // less than one bucket of four entries
  shell.set_pawnhashsize(39);
  shell.set_evalcachesize(15);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Hash table disabled.\nPawn hash table disabled.\nEvaluation cache disabled.\n");
  EXPECT_EQ(shell.hashtable, nullptr);
  EXPECT_EQ(shell.pawnhashtable, nullptr);
  EXPECT_EQ(shell.evalcache, nullptr);
  testing::internal::CaptureStdout();
  shell.set_hashsize(64);
  shell.set_pawnhashsize(40);
  shell.set_evalcachesize(16);
  // Ends the capture and drops the text, since only the pointers matter here.
  testing::internal::GetCapturedStdout();
  EXPECT_NE(shell.hashtable, nullptr);
  EXPECT_NE(shell.pawnhashtable, nullptr);
  EXPECT_NE(shell.evalcache, nullptr);
}

}  // namespace

namespace {

// A new size keeps the replacement scheme chosen before.
TEST(ShellTables, HashSizeKeepsTheScheme) {
  Shell shell;
  testing::internal::CaptureStdout();
  shell.set_hashsize(1024);
  // Must come between the two resizes: the first report shows the default scheme, the second has
  // to show this one. At 16 bytes an entry, 1024 bytes give 64 entries and 2048 give 128.
  shell.hashtable->set_replacement_scheme("depth");
  shell.set_hashsize(2048);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Hash table size: 64 entries (0.0 MiB)\n"
            "Hash table usage: 0 entries (0%)\n"
            "Hash table replacement scheme: always replace\n"
            "Hash table size: 128 entries (0.0 MiB)\n"
            "Hash table usage: 0 entries (0%)\n"
            "Hash table replacement scheme: same depth or deeper\n");
  ASSERT_NE(shell.hashtable, nullptr);
  EXPECT_EQ(shell.hashtable->get_replacement_scheme(), HashTable::SCHEME_DEPTH);
}

// The main table's size is counted in 64 bits: a size past what an int of
// bytes holds reaches the allocation whole (this one is beyond any
// machine's address space), is refused with its figure and leaves the
// table disabled.
TEST(ShellTables, HashSizesBeyondAnIntReachTheAllocationWhole) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers abort on a request this large";
#endif
  Shell shell;
  testing::internal::CaptureStdout();
  // The LL suffix makes the shift itself 64 bits wide. Cut to 32 bits, 2^50 would be 0, so the
  // full figure in the message proves that nothing was lost on the way.
  shell.set_hashsize(1LL << 50);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: not enough memory for a hash table of 1125899906842624 bytes.\n"
            "Hash table disabled.\n");
  EXPECT_EQ(shell.hashtable, nullptr);
  // The search keeps its own pointer to the table, which has to be cleared together with the
  // shell's.
  EXPECT_EQ(shell.search->get_hashtable(), nullptr);
}

}  // namespace
