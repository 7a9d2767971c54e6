// Background searches: start, interrupt and stop, run clean under
// ThreadSanitizer (build with -DTARNWICK_SANITIZE=thread).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "common/test_util.h"
#include "game/game.h"
#include "search/hash.h"
#include "search/search.h"
#include "search_tester.h"
#include "util/debug.h"

namespace {

// Runs Search in the background and in the caller's thread, and checks both the results and the
// locking. The life-cycle tests rely on one order of calls: a thread begun with start_thread
// exists until stop_thread ends it, even if its search has already finished, and start must not be
// called before then. get_best waits for a search to finish, so it also serves to synchronise. The
// lock tests raise the global debuglevel, capture stdout and look for the trace messages in it.
Game game_of(const char* fen) { return Game(Board(fen), Clock(), Clock()); }

// Finds the debug messages of one level-2 trace in the order given.
void expect_in_order(const std::string& out, const std::vector<std::string>& messages) {
  // Other messages may lie between the given ones. The ": " in front and the newline behind make a
  // match cover a whole message, so "locked start_mutex" is not found inside "unlocked
  // start_mutex".
  size_t pos = 0;
  for (const std::string& m : messages) {
    size_t found = out.find(": " + m + "\n", pos);
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << m << "\n" << out;
    pos = found + 1;
  }
}

size_t count(const std::string& out, const std::string& what) {
  size_t n = 0;
  for (size_t pos = out.find(what); pos != std::string::npos; pos = out.find(what, pos + 1)) n++;
  return n;
}

// Sets the global debuglevel for one scope. The destructor sets 0, not the earlier value, so these
// objects do not nest. Declared after the Search, it is destroyed first, and the Search's own
// destructor then runs with the level at 0.
class DebugLevel {
 public:
  explicit DebugLevel(int level) { debuglevel = level; }
  ~DebugLevel() { debuglevel = 0; }
};

TEST(SearchThread, InterruptAndStop) {
  HashTable table(50000);
  Search search;
  search.set_hashtable(&table);
  Board board(INITIAL_FEN);
  search.start_thread(game_of(INITIAL_FEN), limits_of(MODE_ANALYSIS, -1));
  // The interrupt may arrive before the search has got anywhere; a legal best move is expected
  // even so.
  search.interrupt();
  search.stop_thread();
  Move best = search.get_best();
  EXPECT_TRUE(board.parse_move(best.str()) == best) << best.str();
  // The search can be used again afterwards, in both ways.
  search.start(game_of(INITIAL_FEN), limits_of(MODE_TIMED, WHITE, 2));
  // The depth reported after a full search is one past the limit: limit 2 gives 3.
  EXPECT_EQ(search.get_depth(), 3);
  search.start_thread(game_of(INITIAL_FEN), limits_of(MODE_PONDER, BLACK, 2));
  search.stop_thread();
}

TEST(SearchThread, StopWithoutThread) {
  Search search;
  DebugLevel level(2);
  testing::internal::CaptureStdout();
  search.stop_thread();
  std::string out = testing::internal::GetCapturedStdout();
  expect_in_order(out, {"locking start_mutex", "locked start_mutex", "thread not running",
                        "unlocking start_mutex", "unlocked start_mutex"});
}

TEST(SearchThread, SecondStartThreadStartsNothing) {
  Search search;
  DebugLevel level(2);
  testing::internal::CaptureStdout();
  search.start_thread(game_of(INITIAL_FEN), limits_of(MODE_ANALYSIS, -1, 3));
  // Depth 3 may be done by now, but the thread has not been joined, so this call must still find
  // it there.
  search.start_thread(game_of(INITIAL_FEN), limits_of(MODE_ANALYSIS, -1, 3));
  search.stop_thread();
  search.stop_thread();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count(out, ": starting thread\n"), 1u) << out;
  EXPECT_EQ(count(out, ": thread already running\n"), 1u) << out;
  EXPECT_EQ(count(out, ": thread has terminated\n"), 1u) << out;
  EXPECT_EQ(count(out, ": thread not running\n"), 1u) << out;
  // The search thread's messages can fall anywhere among the caller's, so each thread's sequence
  // is checked by itself.
  expect_in_order(
      out, {"locking start_mutex", "locked start_mutex", "starting thread", "unlocked start_mutex",
            "locking start_mutex", "thread already running", "unlocked start_mutex",
            "locking start_mutex", "interrupt", "waiting for thread to terminate",
            "thread has terminated", "unlocked start_mutex"});
  // The search thread holds main_mutex for its whole run.
  expect_in_order(out, {"locking main_mutex", "locked main_mutex", "unlocking main_mutex",
                        "unlocked main_mutex", "thread has terminated"});
}

TEST(SearchThread, SynchronousSearchLockOrder) {
  Search search;
  DebugLevel level(2);
  testing::internal::CaptureStdout();
  search.start(game_of(INITIAL_FEN), limits_of(MODE_TIMED, WHITE, 1));
  // Called for its locking: the last four messages expected below, the second round on main_mutex,
  // come from here.
  search.get_best();
  std::string out = testing::internal::GetCapturedStdout();
  // start_mutex first, main_mutex inside it.
  expect_in_order(out, {"locking start_mutex", "locked start_mutex", "locking main_mutex",
                        "locked main_mutex", "unlocking main_mutex", "unlocked main_mutex",
                        "unlocking start_mutex", "unlocked start_mutex", "locking main_mutex",
                        "locked main_mutex", "unlocking main_mutex", "unlocked main_mutex"});
}

TEST(SearchThread, SearchEndsByItselfAtTheDepthLimit) {
  HashTable table(50000);
  Search search;
  search.set_hashtable(&table);
  search.start_thread(game_of("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1"),
                      limits_of(MODE_ANALYSIS, -1, 3));
  // get_best waits for the search to finish.
  Move best = search.get_best();
  EXPECT_NE((uint32_t)best, 0u);
  search.stop_thread();
  EXPECT_EQ(search.get_depth(), 4);
  EXPECT_EQ(search.get_best(), best);
}

TEST(SearchThread, WorksOnItsOwnCopyOfTheGame) {
  Search search;
  Game game = game_of("4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1");
  search.start_thread(game, limits_of(MODE_ANALYSIS, -1, 3));
  // The caller's game moves on at once; the search does not notice.
  game.make_move(game.get_current_board().parse_move("Ke2"));
  game = game_of(INITIAL_FEN);
  // The queen capture is possible only in the position handed over: after Ke2 it is Black's turn,
  // and in the initial position d2d5 is no legal move.
  EXPECT_EQ(search.get_best().str(), "d2d5");
  search.stop_thread();
}

TEST(SearchThread, BackgroundSearchesSearchAForcedMove) {
  // In analysis and pondering a single legal move is searched like any
  // other position; here it leads to a forced mate against the mover.
  for (SearchMode mode : {MODE_ANALYSIS, MODE_PONDER}) {
    // A new table and Search for each mode, so that the second run cannot draw on the first one's
    // results.
    HashTable table(10000);
    Search search;
    search.set_hashtable(&table);
    search.start_thread(game_of("k7/8/1K6/8/8/8/8/7R b - - 0 1"), limits_of(mode, WHITE, 10));
    EXPECT_EQ(search.get_best().str(), "a8b8");
    search.stop_thread();
    // Mated in two plies: a8b8, then h1h8 mate. The score is from the mover's side, hence
    // negative, and the search ends at depth 2, well before the limit of 10.
    EXPECT_EQ(search.get_score(), 2 - MATE_VALUE);
    EXPECT_EQ(search.get_depth(), 2);
  }
}

TEST(SearchThread, DestroyingARunningSearchStopsIt) {
  // On the heap, so that the destruction itself can be timed.
  auto* search = new Search;
  search->start_thread(game_of(INITIAL_FEN), limits_of(MODE_ANALYSIS, -1));
  // An analysis has no end of its own: only the destructor can stop it.
  EXPECT_TRUE(testutil::returns_within(std::chrono::seconds(60), [search] { delete search; }))
      << "deleting a running search did not return";
}

TEST(SearchThreadDeathTest, StartWhileAThreadExists) {
  // The statement runs in a child process, so the abort and the unfinished search thread do not
  // touch the test binary itself.
  EXPECT_DEATH(
      {
        Search search;
        search.start_thread(game_of(INITIAL_FEN), limits_of(MODE_ANALYSIS, -1));
        search.start(game_of(INITIAL_FEN), limits_of(MODE_TIMED, WHITE));
      },
      "assertion `!thread' failed");
}

}  // namespace
