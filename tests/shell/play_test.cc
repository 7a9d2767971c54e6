// The move flow and the protocol commands, driven through the shell's own
// handlers, and the background searches (pondering, analysis) driven through
// a live shell on its own thread, fed line by line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "game/book.h"
#include "game/clock.h"
#include "game/game.h"
#include "init.h"
#include "search/search.h"
#include "shell/shell.h"

namespace {

class PlayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { init(); }
};
const ::testing::Environment* const play_env =
    ::testing::AddGlobalTestEnvironment(new PlayEnvironment);

// Runs one command line through the handler of a shell, as Shell::input
// would after splitting it, and returns what it printed.
std::string run(Shell& shell, const std::string& line) {
  shell.tokens.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') i++;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') i++;
    if (i > start) shell.tokens.push_back(line.substr(start, i - start));
  }
  testing::internal::CaptureStdout();
  bool found = false;
  for (const Shell::command_t& c : Shell::commands) {
    if (shell.tokens[0] != c.name) continue;
    found = true;
    if (c.handler != nullptr) (shell.*c.handler)();
    break;
  }
  if (!found) shell.handle_move(shell.tokens[0]);
  return testing::internal::GetCapturedStdout();
}

// A shell with the standard position, in xboard mode, small tables.
struct TestShell {
  Shell shell;
  TestShell() {
    testing::internal::CaptureStdout();
    shell.set_xboard(true);
    shell.set_hashsize(1 << 20);
    shell.cmd_new();
    testing::internal::GetCapturedStdout();
  }
};

// ---------------------------------------------------------------------------
// Protocol commands

struct LevelCase {
  const char* line;
  Clock::Mode mode;
  int remaining;
  unsigned moves;
  unsigned increment;
};

TEST(PlayLevel, BuildsTheClockOfBothSides) {
  const LevelCase cases[] = {
      {"level 40 5 0", Clock::CONVENTIONAL, 30000, 40, 0},
      {"level 0 2:30 0", Clock::SUDDEN_DEATH, 15000, 0, 0},
      {"level 0 1 2", Clock::INCREMENTAL, 6000, 0, 200},
      {"level 0 0:10 0.1", Clock::INCREMENTAL, 1000, 0, 10},  // xboard's 10 s + 0.1 s
      {"level 0 1 0.5", Clock::INCREMENTAL, 6000, 0, 50},
      {"level 0 1 1.25", Clock::INCREMENTAL, 6000, 0, 125},
      {"level 0 1 0.125", Clock::INCREMENTAL, 6000, 0, 12},  // the third decimal is dropped
      {"level 5 1:05 3", Clock::INCREMENTAL, 6500, 5, 300},
  };
  for (const LevelCase& c : cases) {
    TestShell t;
    EXPECT_EQ(run(t.shell, c.line), "") << c.line;
    for (int side = 0; side < 2; side++) {
      Clock clock = t.shell.game->get_clock(side);
      EXPECT_EQ(clock.get_mode(), c.mode) << c.line;
      EXPECT_EQ(clock.get_remaining(), c.remaining) << c.line;
      EXPECT_EQ(clock.get_remaining_moves(), c.moves) << c.line;
      EXPECT_EQ(clock.get_increment(), c.increment) << c.line;
    }
  }
}

TEST(PlayLevel, RefusesWhatNoClockCanHoldAndKeepsTheOldOne) {
  const char* refused[] = {"level 40 0 0",        "level x 5 0",           "level 0 5 -1",
                           "level -1 5 0",        "level 0 -2:30 0",       "level 0 99999999999 0",
                           "level 0 400000000 0", "level 99999999999 5 0", "level 0 5 99999999999",
                           "level 40x 5 0",       "level 40 5x 0",         "level 40 5:3x 0",
                           "level 40 5: 0",       "level 0 :30 0",         "level 0 5 1x",
                           "level 0 5 -0.5",      "level 40 5:30:1 0",     "level 0 5 0.1.2",
                           "level 0 5 .",         "level 0 5 1,5"};
  for (const char* line : refused) {
    TestShell t;
    std::string args = std::string(line).substr(6);
    EXPECT_EQ(run(t.shell, line), "Illegal argument to command `level': " + args + "\n");
    EXPECT_EQ(t.shell.game->get_clock(WHITE).get_mode(), Clock::EXACT) << line;
    EXPECT_EQ(t.shell.game->get_clock(BLACK).get_mode(), Clock::EXACT) << line;
  }
  TestShell t;
  EXPECT_EQ(run(t.shell, "level 40 5"), "Error: Command requires 3 arguments.\n");
}

// "time" is the engine's clock and "otim" its opponent's, whatever colours
// they play: both are stored when the engine is next asked to move, in
// every mode, force mode included (xboard sends force, time, otim, go).
TEST(PlayTime, StoredForTheSidesTheyNameWhenTheEngineIsAskedToMove) {
  TestShell t;  // the engine plays black after "new"
  EXPECT_EQ(run(t.shell, "level 0 5 0"), "");
  EXPECT_EQ(run(t.shell, "time 6000"), "");
  EXPECT_EQ(run(t.shell, "otim 5000"), "");
  EXPECT_EQ(t.shell.game->get_clock(BLACK).get_remaining(), 30000);  // not yet
  t.shell.apply_pending_times();
  EXPECT_EQ(t.shell.game->get_clock(BLACK).get_remaining(), 6000);
  EXPECT_EQ(t.shell.game->get_clock(WHITE).get_remaining(), 5000);
  // Only a whole number of centiseconds from 0 up; anything else changes nothing.
  for (std::string bad : {"12x", "-100", "1.5", "2147483648", "+-1"})
    EXPECT_EQ(run(t.shell, "time " + bad), "Illegal argument to command 'time': " + bad + "\n");
  t.shell.apply_pending_times();
  EXPECT_EQ(t.shell.game->get_clock(BLACK).get_remaining(), 6000);
  EXPECT_EQ(run(t.shell, "time 12"), "");
  t.shell.apply_pending_times();
  EXPECT_EQ(t.shell.game->get_clock(BLACK).get_remaining(), 12);
  EXPECT_EQ(run(t.shell, "time x"), "Illegal argument to command 'time': x\n");
  EXPECT_EQ(run(t.shell, "otim y"), "Illegal argument to command 'otim': y\n");
  t.shell.apply_pending_times();
  EXPECT_EQ(t.shell.game->get_clock(WHITE).get_remaining(), 5000);

  // After "new" the engine plays black, but "go" on white's move makes it
  // white: the times go to white's clock and black's, in that order.
  run(t.shell, "new");
  run(t.shell, "force");
  EXPECT_EQ(run(t.shell, "time 7000"), "");
  EXPECT_EQ(run(t.shell, "otim 6500"), "");
  run(t.shell, "go");
  t.shell.apply_pending_times();
  EXPECT_EQ(t.shell.game->get_clock(WHITE).get_remaining(), 7000);
  EXPECT_EQ(t.shell.game->get_clock(BLACK).get_remaining(), 6500);

  // A game that ends before the engine moves leaves nothing for the next.
  run(t.shell, "time 100");
  run(t.shell, "new");
  t.shell.apply_pending_times();
  EXPECT_EQ(t.shell.game->get_clock(BLACK).get_remaining(), 30000);
}

TEST(PlayStSd, FixedTimeAndDepthLimit) {
  TestShell t;
  EXPECT_EQ(run(t.shell, "st 10"), "");
  EXPECT_EQ(t.shell.game->get_clock(WHITE).get_mode(), Clock::EXACT);
  EXPECT_EQ(t.shell.game->get_clock(BLACK).get_limit(), 1000u);
  EXPECT_EQ(run(t.shell, "st 0"), "Illegal time value.\n");
  EXPECT_EQ(run(t.shell, "st abc"), "Illegal time value.\n");
  EXPECT_EQ(run(t.shell, "st 10x"), "Illegal time value.\n");
  EXPECT_EQ(run(t.shell, "st -5"), "Illegal time value.\n");
  EXPECT_EQ(t.shell.game->get_clock(BLACK).get_limit(), 1000u);

  const struct {
    const char* line;
    const char* output;
    int stored;
  } depths[] = {
      {"sd 5", "Search depth limited to 5 ply.\n", 5},
      {"sd 0", "Unlimited search depth.\n", MAXDEPTH},
      {"sd 899", "Search depth limited to 899 ply.\n", 899},
      // A deeper limit is the deepest search, and the reply says so.
      {"sd 1000", "Search depth limited to 899 ply.\n", 899},
      {"sd 5", "Search depth limited to 5 ply.\n", 5},
      {"sd 1000000000000", "Search depth limited to 899 ply.\n", 899},
      // Anything but a whole number from 0 up changes nothing.
      {"sd -1", "Illegal argument to command 'sd': -1\n", 899},
      {"sd 5x", "Illegal argument to command 'sd': 5x\n", 899},
      {"sd 99999999999999999999", "Illegal argument to command 'sd': 99999999999999999999\n", 899},
  };
  for (const auto& d : depths) {
    EXPECT_EQ(run(t.shell, d.line), d.output);
    EXPECT_EQ(t.shell.search_limits(MODE_TIMED, WHITE).depth_limit(), d.stored) << d.line;
  }

  // The events that earn more time, as a hexadecimal mask.
  const struct {
    const char* line;
    const char* output;
    unsigned flags;
  } params[] = {
      {"set searchparam time f", "param_time = 0xf\n", 15},
      {"set searchparam time 0", "param_time = 0x0\n", 0},
      {"set searchparam time A", "param_time = 0xa\n", 10},
      {"set searchparam time xyz", "Illegal argument for parameter 'time': 'xyz'\n", 10},
      {"set searchparam time 5q", "Illegal argument for parameter 'time': '5q'\n", 10},
      {"set searchparam time 100000000", "Illegal argument for parameter 'time': '100000000'\n",
       10},
      {"set searchparam other 3", "", 10},
  };
  for (const auto& p : params) {
    EXPECT_EQ(run(t.shell, p.line), p.output);
    EXPECT_EQ(t.shell.search_limits(MODE_TIMED, WHITE).time_flags, p.flags) << p.line;
  }
}

// Each search gets its limits from the shell's settings afresh: what one
// search was given is not left behind for the next.
TEST(PlayCommands, EverySearchHasLimitsOfItsOwn) {
  TestShell t;
  run(t.shell, "sd 3");
  SearchLimits first = t.shell.search_limits(MODE_TIMED, WHITE);
  EXPECT_EQ(first.depth, 3);
  EXPECT_EQ(first.mode, MODE_TIMED);
  EXPECT_EQ(first.myside, WHITE);
  EXPECT_FALSE(first.clock.has_value());  // the game's clock
  EXPECT_TRUE(first.searchmoves.empty());
  run(t.shell, "new");  // the protocol's "new" removes the depth limit
  SearchLimits second = t.shell.search_limits(MODE_ANALYSIS, -1);
  EXPECT_EQ(second.depth_limit(), MAXDEPTH);
  EXPECT_EQ(second.mode, MODE_ANALYSIS);
  EXPECT_EQ(second.myside, -1);
}

// ---------------------------------------------------------------------------
// Move words

TEST(PlayMoves, AcceptsCoordinatesAndEverySanFormCaseSensitively) {
  const struct {
    const char* word;
    bool legal;
  } words[] = {
      {"e2e4", true}, {"e4", true},    {"Nf3", true},  {"Ng1f3", true},  {"Ngf3", true},
      {"N1f3", true}, {"nf3", false},  {"e5", false},  {"E4", false},    {"e2e5", false},
      {"O-O", false}, {"0000", false}, {"Ke2", false}, {"g1f3q", false},
  };
  for (const auto& w : words) {
    TestShell t;
    run(t.shell, "force");
    std::string out = run(t.shell, w.word);
    if (w.legal) {
      EXPECT_EQ(out, "") << w.word;
      EXPECT_EQ(t.shell.game->get_history().size(), 1u) << w.word;
    } else {
      EXPECT_EQ(out, std::string("Illegal move: ") + w.word + "\n");
      EXPECT_EQ(t.shell.game->get_history().size(), 0u) << w.word;
    }
  }
}

TEST(PlayMoves, RefusesMovesInAFinishedGameAndOnTheEnginesTurn) {
  TestShell t;
  run(t.shell, "force");
  for (const char* m : {"f3", "e5", "g4", "Qh4"}) run(t.shell, m);
  EXPECT_EQ(t.shell.game->get_result(), RESULT_BLACK_MATES);
  EXPECT_EQ(run(t.shell, "a3"), "Illegal move (game over): a3\n");

  TestShell u;
  u.shell.engine_side = WHITE;  // as if the engine had not moved yet
  EXPECT_EQ(run(u.shell, "e4"), "Illegal move (it's my turn): e4\n");
  EXPECT_EQ(u.shell.game->get_history().size(), 0u);
}

TEST(PlayMoves, UserAndEngineMovesCarryTheirAttributes) {
  TestShell t;
  run(t.shell, "force");
  run(t.shell, "sd 1");
  run(t.shell, "e4");
  run(t.shell, "go");
  std::string out = run(t.shell, "e5");  // refused: the engine is to move
  EXPECT_EQ(out, "Illegal move (it's my turn): e5\n");
  testing::internal::CaptureStdout();
  t.shell.engine_move();
  out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(std::regex_search(out, std::regex("^move [a-h][1-8][a-h][1-8]\n$"))) << out;
  const auto& history = t.shell.game->get_history();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_FALSE(history[0].get_attr().computer);
  EXPECT_FALSE(history[0].get_attr().bookmove);
  EXPECT_TRUE(history[1].get_attr().computer);
  EXPECT_FALSE(history[1].get_attr().bookmove);
}

TEST(PlayMoves, BookMoveIsPlayedWithoutSearchAndMarked) {
  std::string path = testing::TempDir() + "play_book_test.dat";
  Board start(INITIAL_FEN);
  {
    Book created(path, 17);
    Move e4 = start.parse_move("e4");
    ASSERT_TRUE(created.put(BookEntry(start.get_hashkey(), {{e4, 3}})));
  }
  TestShell t;
  testing::internal::CaptureStdout();
  t.shell.set_book(path.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Opening book: " + path + "\n");
  run(t.shell, "go");
  testing::internal::CaptureStdout();
  t.shell.engine_move();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("move e2e4\n"), std::string::npos) << out;
  const auto& history = t.shell.game->get_history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_TRUE(history[0].get_attr().computer);
  EXPECT_TRUE(history[0].get_attr().bookmove);
  EXPECT_EQ(run(t.shell, "bk"), " Nothing found in book\n\n");  // black to move: not in the book
  run(t.shell, "undo");
  std::string listing = run(t.shell, "bk");
  EXPECT_EQ(listing, " e4      (100%)\n\n");
  testing::internal::CaptureStdout();
  t.shell.set_book(nullptr);
  testing::internal::GetCapturedStdout();
  std::remove(path.c_str());
}

// A result line is a claim the interface checks: a draw by insufficient
// material is claimed only where no mate is possible at all.
TEST(PlayMoves, ClaimsADrawOnlyWhereNoMateIsPossible) {
  const struct {
    const char* fen;
    const char* move;
    const char* output;
  } cases[] = {
      {"4k3/8/2b5/5q2/3N4/8/8/4K3 w - - 0 1", "Nxf5", ""},  // knight against bishop
      {"4k3/8/8/5q2/3N4/8/8/1N2K3 w - - 0 1", "Nxf5", ""},  // two knights
      {"4k3/8/8/5q2/3N4/8/8/4K3 w - - 0 1", "Nxf5", "1/2-1/2 {Insufficient material}\n"},
      {"4kb2/8/8/6q1/8/8/3B4/4K3 w - - 0 1", "Bxg5", "1/2-1/2 {Insufficient material}\n"},
      {"2b1k3/8/8/6q1/8/8/3B4/4K3 w - - 0 1", "Bxg5", ""},  // bishops on both colours
  };
  for (const auto& c : cases) {
    TestShell t;
    run(t.shell, "force");
    run(t.shell, std::string("setboard ") + c.fen);
    EXPECT_EQ(run(t.shell, c.move), c.output) << c.fen;
  }
}

// ---------------------------------------------------------------------------
// Clock charging

std::atomic<int32_t> fake_sec{1000};
TimeStamp fake_time() { return TimeStamp{fake_sec.load(), 0}; }

TEST(PlayClock, EngineIsChargedOnlyFromTheMomentItIsAsked) {
  TestShell t;
  run(t.shell, "level 0 5 0");
  run(t.shell, "sd 1");
  run(t.shell, "force");
  TimeSource old = set_time_source(fake_time);
  fake_sec = 1000;
  run(t.shell, "e4");  // black's clock starts now
  fake_sec = 1100;     // a hundred seconds in force mode
  run(t.shell, "go");
  testing::internal::CaptureStdout();
  t.shell.engine_move();  // the clock stands still during the search
  testing::internal::GetCapturedStdout();
  set_time_source(old);
  EXPECT_EQ(t.shell.game->get_clock(BLACK).get_remaining(), 30000);
}

// ---------------------------------------------------------------------------
// Background searches in a live shell

// A shell in xboard mode running its main loop on a thread of its own, fed
// through a pipe, with standard output captured line by line.
class LiveShell {
 public:
  LiveShell() {
    fflush(stdout);
    saved_stdout = dup(1);
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    dup2(out[1], 1);
    close(out[1]);
    out_read = out[0];
    reader = std::thread([this] {
      char buf[4096];
      ssize_t n;
      while ((n = read(out_read, buf, sizeof buf)) > 0) {
        std::lock_guard<std::mutex> g(m);
        output.append(buf, (size_t)n);
        cv.notify_all();
      }
    });
    int in[2];
    EXPECT_EQ(pipe(in), 0);
    in_read = fdopen(in[0], "r");
    in_write = in[1];
    shell.set_xboard(true);
    shell.set_hashsize(4 << 20);
    shell.source_file(in_read, "live");
    runner = std::thread([this] { shell.main(); });
  }

  ~LiveShell() { finish(); }

  void send(const std::string& line) {
    std::string s = line + "\n";
    EXPECT_EQ(write(in_write, s.data(), s.size()), (ssize_t)s.size());
  }

  // Offset just past the first line after `from` that matches `re`, or
  // npos when none arrives within `seconds`.
  size_t wait_for(const std::string& re, size_t from, double seconds) {
    std::regex pattern(re);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::unique_lock<std::mutex> g(m);
    for (;;) {
      size_t pos = from;
      for (;;) {
        size_t nl = output.find('\n', pos);
        if (nl == std::string::npos) break;
        if (std::regex_match(output.substr(pos, nl - pos), pattern)) return nl + 1;
        pos = nl + 1;
      }
      if (cv.wait_until(g, deadline) == std::cv_status::timeout) return std::string::npos;
    }
  }

  std::string lines_after(size_t from) {
    std::lock_guard<std::mutex> g(m);
    return from < output.size() ? output.substr(from) : "";
  }

  std::string finish() {
    if (!finished) {
      finished = true;
      send("quit");
      close(in_write);
      runner.join();
      fclose(in_read);
      fflush(stdout);
      dup2(saved_stdout, 1);
      close(saved_stdout);
      reader.join();
      close(out_read);
    }
    std::lock_guard<std::mutex> g(m);
    return output;
  }

 private:
  Shell shell;
  int saved_stdout = -1;
  int out_read = -1;
  int in_write = -1;
  FILE* in_read = nullptr;
  std::thread reader, runner;
  std::mutex m;
  std::condition_variable cv;
  std::string output;
  bool finished = false;
};

const size_t npos = std::string::npos;
const char* const THINKING = R"(\d+ -?\d+ \d+ \d+ )";

TEST(PlayBackground, AnalysisReportsStatusAndFollowsTheMoves) {
  LiveShell s;
  s.send("protover 2");
  s.send("new");
  s.send("analyze");
  // Thinking lines of the opening position; the status line only when the
  // interface asks with ".": elapsed, nodes, depth, moves left, 20 root
  // moves, current move.
  size_t p = s.wait_for(std::string(THINKING) + R"(1\. \S+.*)", 0, 10);
  ASSERT_NE(p, npos) << s.finish();
  // Past the three seconds after which the status line used to come unasked.
  std::this_thread::sleep_for(std::chrono::milliseconds(3200));
  EXPECT_EQ(s.lines_after(0).find("stat01"), npos);
  s.send(".");
  p = s.wait_for(R"(stat01: \d+ \d+ \d+ (1?\d) 20( [a-h][1-8][a-h][1-8])?)", p, 15);
  ASSERT_NE(p, npos) << s.finish();

  s.send("e2e4");  // the analysis moves on to the new position, black to move
  p = s.wait_for(std::string(THINKING) + R"(1\. \.\.\. \S+.*)", p, 10);
  ASSERT_NE(p, npos) << s.finish();

  s.send("exit");
  s.send("ping 7");
  p = s.wait_for("pong 7", p, 10);
  ASSERT_NE(p, npos) << s.finish();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(s.lines_after(p), "");  // the analysis has stopped

  s.send("e7e5");  // still force mode: accepted, no reply
  s.send("ping 8");
  p = s.wait_for("pong 8", p, 10);
  ASSERT_NE(p, npos) << s.finish();
  std::string rest = s.finish().substr(p);
  EXPECT_EQ(rest, "");
}

TEST(PlayBackground, PonderingThinksOnTheOpponentsTimeUntilHeMoves) {
  LiveShell s;
  s.send("protover 2");
  s.send("new");
  s.send("hard");
  s.send("post");
  s.send("st 1");
  s.send("e2e4");
  size_t p = s.wait_for("move [a-h][1-8][a-h][1-8]", 0, 20);
  ASSERT_NE(p, npos) << s.finish();
  // Pondering: white to move at move 2 in the thinking lines.
  size_t q = s.wait_for(std::string(THINKING) + R"(2\. \S+.*)", p, 10);
  ASSERT_NE(q, npos) << s.finish();
  s.send("ping 3");  // answered at once while pondering
  q = s.wait_for("pong 3", q, 5);
  ASSERT_NE(q, npos) << s.finish();
  s.send("e2e5");  // illegal: pondering goes on
  q = s.wait_for("Illegal move: e2e5", q, 5);
  ASSERT_NE(q, npos) << s.finish();

  s.send("g1f3");  // the opponent's move stops it; the engine answers
  q = s.wait_for("move [a-h][1-8][a-h][1-8]", q, 20);
  ASSERT_NE(q, npos) << s.finish();
  s.send("easy");
  s.send("ping 4");
  q = s.wait_for("pong 4", q, 5);
  ASSERT_NE(q, npos) << s.finish();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(s.lines_after(q), "");  // no pondering after "easy"
}

}  // namespace
