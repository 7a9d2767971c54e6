// Searches on several threads: the main search still finds the moves, ends
// its helpers whenever it ends, and reports the nodes of all threads. Run
// clean under ThreadSanitizer (build with -DTARNWICK_SANITIZE=thread).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "common/test_util.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "game/game.h"
#include "search/hash.h"
#include "search/search.h"
#include "search_tester.h"

namespace {

Game game_of(const char* fen) { return Game(Board(fen), Clock(), Clock()); }

struct Engine {
  HashTable hashtable{200000};
  PawnHashTable pawnhash{4096};
  EvaluationCache evalcache{4096};
  Search search;

  explicit Engine(unsigned threads) {
    search.set_hashtable(&hashtable);
    search.set_pawnhashtable(&pawnhash);
    search.set_evalcache(&evalcache);
    search.set_threads(threads);
  }
  std::string run(const char* fen, int depthlimit, uint64_t nodelimit = 0) {
    search.start(game_of(fen), limits_of(MODE_TIMED, Board(fen).get_side(), depthlimit, nodelimit));
    return search.get_best().str();
  }
};

// The move of a timed search goes out before its helpers are joined: a
// helper slow to wake on a loaded machine must not cost the clock.
TEST(SmpSearch, TheMoveIsReadyBeforeTheHelpersAreJoined) {
  struct Seen {
    Search* search = nullptr;
    int calls = 0;
    unsigned unjoined = 0;
    Move best;
  } seen;
  Engine e(4);
  seen.search = &e.search;
  e.search.set_move_ready_callback(
      [](void* arg, Move best, Move) {
        Seen& s = *static_cast<Seen*>(arg);
        s.calls++;
        s.unjoined = SearchTester::running_helpers(*s.search);
        s.best = best;
      },
      &seen);
  std::string best = e.run("4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", 6);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.unjoined, 3u);
  EXPECT_EQ(seen.best.str(), best);
  EXPECT_EQ(SearchTester::running_helpers(e.search), 0u);  // joined once the search returns
}

TEST(SmpSearch, FourThreadsFindTheMove) {
  struct Case {
    const char* fen;
    int depth;
    const char* best;
    const char* also;  // another move as good, or nullptr
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 6, "a1a8", nullptr},  // mate in one
      // Mate in two (c6b6, c6c7); a helper's deeper entries may show the
      // main search a longer mate first (h1a1), which it then plays: any
      // move with a mate score will do.
      {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 8, nullptr, nullptr},
      {"4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", 6, "d2d5", nullptr},  // the queen hangs
      // scholar's mate
      {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1", 6, "h5f7", nullptr},
      {"6k1/5ppp/8/8/8/8/1q3PPP/3R2K1 w - - 0 1", 6, "d1d8", nullptr},  // back rank
      {"r3k3/8/8/1N6/8/8/8/4K3 w - - 0 1", 6, "b5c7", nullptr},         // fork
  };
  for (const Case& c : cases) {
    Engine e(4);
    std::string best = e.run(c.fen, c.depth);
    if (c.best) {
      EXPECT_TRUE(best == c.best || (c.also && best == c.also)) << c.fen << ": " << best;
    } else {
      EXPECT_GE(e.search.get_score(), MATE_THRESHOLD) << c.fen << ": " << best;
    }
    Board board(c.fen);
    EXPECT_EQ(board.parse_move(best), e.search.get_best()) << c.fen << ": " << best;
  }
}

// When a helper has finished a deeper iteration than the main search and
// scores it better, its move is played; otherwise the main search's.
TEST(SmpSearch, ADeeperHelperWithABetterScoreGivesTheMove) {
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  Board board(start);
  const Move e4 = board.parse_move("e2e4"), d4 = board.parse_move("d2d4"),
             nf3 = board.parse_move("g1f3");
  // A move of another position, not legal here.
  const Move elsewhere = Board("4k3/8/8/3N4/8/8/8/4K3 w - - 0 1").parse_move("d5c7");
  ASSERT_NE((uint32_t)elsewhere, 0u);
  using F = SearchTester::Finished;
  struct Case {
    const char* what;
    int depth, score;  // the main search's last iteration
    std::vector<F> helpers;
    Move expected;
  } cases[] = {
      {"deeper and better", 8, 10, {{9, 20, d4}}, d4},
      {"deeper, as good", 8, 10, {{9, 10, d4}}, e4},
      {"deeper, worse", 8, 10, {{11, -40, d4}}, e4},
      {"as deep, better", 8, 10, {{8, 50, d4}}, e4},
      {"nothing finished", 8, 10, {{0, 0, Move()}}, e4},
      {"scores below zero", 8, -50, {{9, -30, d4}}, d4},
      {"a mate score", 8, 10, {{9, MATE_VALUE - 5, d4}}, e4},
      {"the deepest of the better ones", 8, 10, {{9, 20, d4}, {10, 30, nf3}, {7, 90, d4}}, nf3},
      {"a deeper one not better than a better one", 8, 10, {{9, 40, d4}, {10, 30, nf3}}, d4},
      {"a move not legal here", 8, 10, {{9, 20, elsewhere}}, e4},
  };
  for (const Case& c : cases) {
    Search s;
    Game g = game_of(start);
    SearchTester::setup(s, g);
    Node& root = *SearchTester::tree(s)[0];
    root.best = e4;
    root.pv[0] = e4;
    root.pv_length = 1;
    SearchTester::set_finished(s, c.depth, c.score, c.helpers);
    SearchTester::take_deeper_helper_move(s);
    EXPECT_EQ(s.get_best().str(), c.expected.str()) << c.what;
    EXPECT_EQ(root.pv[0].str(), c.expected.str()) << c.what;
    SearchTester::finish(s);
  }
}

// Each helper has its own pattern of depths (helper 1 the even ones, 2 the
// odd ones, 3 two of every four, ...), so that the threads spread over the
// depths; none searches below the main search's depth under way, which the
// table holds already.
TEST(SmpSearch, HelpersSpreadOverTheDepthsFromTheMainSearchs) {
  struct Case {
    unsigned id;
    int depth, main_depth, expected;
  } cases[] = {
      {1, 1, 0, 2},  {1, 2, 0, 2},  {1, 3, 6, 6}, {1, 7, 6, 8},    // even depths
      {2, 1, 0, 1},  {2, 2, 0, 3},  {2, 2, 6, 7}, {2, 9, 4, 9},    // odd depths
      {3, 1, 0, 1},  {3, 2, 0, 4},  {3, 5, 0, 5}, {3, 1, 6, 8},    // 0, 1, 4, 5, 8, 9...
      {4, 1, 0, 3},  {4, 4, 0, 4},  {4, 5, 0, 7}, {4, 1, 11, 11},  // 3, 4, 7, 8, 11...
      {21, 1, 0, 2}, {21, 1, 5, 6},  // the patterns repeat after the twentieth helper
  };
  for (const Case& c : cases)
    EXPECT_EQ(SearchTester::helper_depth(c.id, c.depth, c.main_depth), c.expected)
        << "helper " << c.id << " from depth " << c.depth << ", main search at " << c.main_depth;
}

// The figures of a search are the sums over its threads, and a node limit
// counts them all; one thread makes no helper at all.
TEST(SmpSearch, NodesAreSummedOverTheThreads) {
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1";
  Engine one(1);
  one.run(fen, 5);
  EXPECT_EQ(SearchTester::helpers(one.search), 0u);

  const uint64_t limit = 300000;
  Engine four(4);
  four.run(fen, 0, limit);  // no depth limit
  ASSERT_EQ(SearchTester::helpers(four.search), 3u);
  const uint64_t all = four.search.get_nodes();
  const uint64_t helpers = SearchTester::helper_nodes(four.search);
  EXPECT_GT(helpers, 0u);
  EXPECT_GT(all, helpers);
  EXPECT_GE(all, limit);
  EXPECT_LT(all - helpers, limit);  // the main search alone stopped short of it
  EXPECT_NE((uint32_t)four.search.get_best(), 0u);
}

// A background search on several threads ends at once when told, in both
// of its modes, and leaves a legal move; the count can change between
// searches.
TEST(SmpSearch, BackgroundSearchStopsOnInterrupt) {
  const char* fen = "r1bq1rk1/pp2ppbp/2np2p1/2n5/P3PP2/N1P2N2/1PB3PP/R1B1QRK1 b - - 0 1";
  Board board(fen);
  Engine e(4);
  for (SearchMode mode : {MODE_ANALYSIS, MODE_PONDER}) {
    e.search.start_thread(game_of(fen), limits_of(mode, WHITE));
    // Some nodes first, so that the helpers are searching when stopped.
    while (e.search.status().time == 0 && e.search.status().nodes == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    e.search.interrupt();
    EXPECT_TRUE(testutil::returns_within(std::chrono::seconds(60), [&] { e.search.stop_thread(); }))
        << "the search did not stop";
    Move best = e.search.get_best();
    EXPECT_EQ(board.parse_move(best.str()), best) << best.str();
  }
  for (unsigned threads : {2u, 1u, 8u}) {
    e.search.set_threads(threads);
    std::string best = e.run(fen, 3);
    EXPECT_EQ(board.parse_move(best), e.search.get_best()) << threads << " threads: " << best;
  }
  EXPECT_EQ(SearchTester::helpers(e.search), 7u);
}

}  // namespace
