// What the search tells its observer: the figures, the principal
// variation it gathers for each line, the order of the records, and the
// rule that a line nobody takes costs no table probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "common/fake_time.h"
#include "game/clock.h"
#include "game/game.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "search_tester.h"
#include "util/debug.h"

namespace {

using testutil::FakeTime;

// A search object with a root, a best move and a line in the table.
class SearchLines : public testing::Test {
 protected:
  void SetUp() override {
    search.set_hashtable(&table);
    search.set_observer(&told);
    root(INITIAL_FEN, {"e4", "e5", "Nf3", "Nc6"});
  }
  void TearDown() override { SearchTester::finish(search); }

  // Root on fen with best move line[0]; the table continues the line.
  void root(const char* fen, std::vector<const char*> line, int myside = -1,
            SearchMode mode = MODE_ANALYSIS) {
    game = std::make_unique<Game>(Game(Board(fen), Clock(), Clock()));
    SearchTester::setup(search, *game, myside, mode);
    Board board(fen);
    for (size_t i = 0; i < line.size(); i++) {
      Move m = board.parse_move(line[i]);
      ASSERT_NE((uint32_t)m, 0u) << line[i];
      if (i == 0) {
        SearchTester::tree(search)[0]->best = m;
      } else {
        HashEntry e;
        e.key = board.get_hashkey();
        e.type = HASH_EXACT;
        e.depth = 1;
        e.move = m;
        table.put(e);
      }
      board.make_move(m);
    }
    SearchTester::Counters c{};
    c.fw_nodes = 100;
    c.q_nodes = 23;
    c.maxply = 4;
    c.maxqply = 8;
    SearchTester::set_counters(search, c);
  }

  // The line told for an iteration of `depth`, in coordinates.
  std::string line(int depth, int score = 0, char bound = '.') {
    SearchTester::set_depth(search, depth);
    told.lines.clear();
    SearchTester::tell_line(search, score, bound);
    if (told.lines.size() != 1) return "(no line)";
    return pv_of(told.lines.back());
  }

  FakeTime time;
  HashTable table{1000};
  Search search;
  Recorder told;
  std::unique_ptr<Game> game;
};

TEST_F(SearchLines, FiguresOfALine) {
  time.set(250);
  SearchTester::set_depth(search, 3);
  SearchTester::tell_line(search, 75, '+');
  ASSERT_EQ(told.lines.size(), 1u);
  const LineRecord& l = told.lines[0];
  EXPECT_EQ(l.depth, 3);
  EXPECT_EQ(l.score, 75);
  EXPECT_EQ(l.shown_score, 75);
  EXPECT_EQ(l.bound, '+');
  EXPECT_TRUE(l.iteration);
  EXPECT_EQ(l.multipv, 1);
  EXPECT_EQ(l.time, 250u);
  EXPECT_EQ(l.nodes, 123u);
  EXPECT_EQ(l.maxply, 4u);
  EXPECT_EQ(l.maxqply, 8u);
  // 3 of the 1000 slots hold the line.
  EXPECT_EQ(l.hashfull, 3u);
  EXPECT_EQ(l.root->get_fen(), Board(INITIAL_FEN).get_fen());
  EXPECT_FALSE(l.pv_cut);
  // A new best move within the iteration.
  SearchTester::tell_line(search, 10, ' ', false);
  ASSERT_EQ(told.lines.size(), 2u);
  EXPECT_FALSE(told.lines[1].iteration);
  EXPECT_EQ(told.lines[1].bound, ' ');
}

TEST_F(SearchLines, TheDepthBoundsTheTablesPart) {
  struct Case {
    int depth;
    const char* pv;
  };
  // Depth 1: the root move alone; depth 0: as far as the table goes.
  const Case cases[] = {
      {3, "e2e4 e7e5 g1f3"},      {2, "e2e4 e7e5"},           {1, "e2e4"},
      {0, "e2e4 e7e5 g1f3 b8c6"}, {9, "e2e4 e7e5 g1f3 b8c6"},
  };
  for (const Case& c : cases) EXPECT_EQ(line(c.depth), c.pv) << c.depth;
}

TEST_F(SearchLines, PonderingTurnsTheScoreRound) {
  // Black's engine ponders on White's move: the engine's view is shown.
  root(INITIAL_FEN, {"e4", "e5", "Nf3"}, BLACK, MODE_PONDER);
  SearchTester::tell_line(search, 25, '.');
  SearchTester::tell_line(search, MATE_VALUE - 3, '.');
  ASSERT_EQ(told.lines.size(), 2u);
  EXPECT_EQ(told.lines[0].score, 25);
  EXPECT_EQ(told.lines[0].shown_score, -25);
  EXPECT_EQ(told.lines[1].shown_score, 3 - MATE_VALUE);
  // The engine's own move: as the search sees it.
  root(INITIAL_FEN, {"e4", "e5", "Nf3"}, WHITE, MODE_TIMED);
  told.lines.clear();
  SearchTester::tell_line(search, 25, '.');
  ASSERT_EQ(told.lines.size(), 1u);
  EXPECT_EQ(told.lines[0].shown_score, 25);
}

TEST_F(SearchLines, VariationEndsAtAnUnplayableMove) {
  root(INITIAL_FEN, {"e4", "e5"});
  // After 1. e4 e5 the table offers a move with no piece to make it.
  Board board(INITIAL_FEN);
  board.make_move(board.parse_move("e4"));
  board.make_move(board.parse_move("e5"));
  HashEntry e;
  e.key = board.get_hashkey();
  e.type = HASH_EXACT;
  e.move = Move::normal(E2, E4, PAWN);
  table.put(e);
  EXPECT_EQ(line(10), "e2e4 e7e5");
}

TEST_F(SearchLines, WithoutTableOnlyTheRootMove) {
  search.set_hashtable(nullptr);
  EXPECT_EQ(line(10), "e2e4");
  EXPECT_EQ(told.lines.back().hashfull, 0u);
}

TEST_F(SearchLines, VariationStopsAfterThirtyTableMoves) {
  // The knights go round: the table holds a cycle.
  root(INITIAL_FEN, {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3"});
  const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::string pv = "g1f3";
  for (int p = 1; p <= 30; p++) pv += std::string(" ") + cycle[p % 4];
  for (int depth : {0, 40, 31}) {
    EXPECT_EQ(line(depth), pv) << depth;
    EXPECT_EQ(told.lines.back().pv_length, LineRecord::MAX_PV);
    EXPECT_TRUE(told.lines.back().pv_cut);
  }
  EXPECT_EQ(line(30).size(), pv.size() - 5);  // one move less, not cut
  EXPECT_FALSE(told.lines.back().pv_cut);
}

// Gathering the moves probes the table, whose counters the statistics
// show: a line the observer does not take must leave them as they are.
TEST_F(SearchLines, ALineNotTakenProbesNothing) {
  told.take_lines = false;
  const unsigned probes = table.get_probes();
  SearchTester::set_depth(search, 5);
  SearchTester::tell_line(search, 0, '.');
  EXPECT_EQ(told.asked.size(), 1u);
  EXPECT_TRUE(told.lines.empty());
  EXPECT_EQ(told.asked[0].pv_length, 0u);
  EXPECT_EQ(table.get_probes(), probes);
  told.take_lines = true;
  SearchTester::tell_line(search, 0, '.');
  EXPECT_GT(table.get_probes(), probes);
}

TEST_F(SearchLines, ProgressRecords) {
  SearchTester::tree(search)[0]->first();  // h2h4 is being searched
  time.set(350);
  SearchTester::set_depth(search, 4);
  SearchTester::tell_progress(search, true);
  SearchTester::tell_progress(search, false);
  ASSERT_EQ(told.root_moves.size(), 1u);
  ASSERT_EQ(told.checks.size(), 1u);
  for (const ProgressRecord& r : {told.root_moves[0], told.checks[0]}) {
    EXPECT_EQ(r.depth, 4);
    EXPECT_EQ(r.time, 350u);
    EXPECT_EQ(r.nodes, 123u);
    EXPECT_EQ(r.move.str(), "h2h4");
    EXPECT_EQ(r.move_no, 0);
    EXPECT_EQ(r.moves, 20);
  }
}

// Counts past 2^32 nodes, minutes of analysis with a few threads, reach
// the records, the status figures and the node limit whole.
TEST_F(SearchLines, NodeCountsPast32BitsAreNotWrapped) {
  const uint64_t fw = (uint64_t{1} << 32) + 100, q = (uint64_t{1} << 32) + 23;
  const uint64_t all = fw + q;  // 2^33 + 123
  SearchTester::Counters c = SearchTester::counters(search);
  c.fw_nodes = fw;
  c.q_nodes = q;
  SearchTester::set_counters(search, c);
  EXPECT_EQ(search.get_fw_nodes(), fw);
  EXPECT_EQ(search.get_q_nodes(), q);
  EXPECT_EQ(search.get_nodes(), all);
  EXPECT_EQ(search.get_stats().nodes(), all);

  SearchTester::tree(search)[0]->first();  // a root move is being searched
  SearchTester::set_depth(search, 3);
  SearchTester::tell_line(search, 0, '.');
  ASSERT_EQ(told.lines.size(), 1u);
  EXPECT_EQ(told.lines[0].nodes, all);

  // The node limit against the whole count: a limit below 2^32 stops it
  // (a wrapped count of 123 would not), one just above it does not.
  struct Case {
    uint64_t limit;
    bool stops;
  };
  const Case cases[] = {
      {0, false}, {1000, true}, {all, true}, {all + 1, false}, {uint64_t{1} << 40, false}};
  for (const Case& k : cases) {
    SearchLimits l = limits_of(MODE_ANALYSIS, -1);
    l.nodes = k.limit;
    SearchTester::use_limits(search, l);
    SearchTester::set_stop(search, false);
    told.checks.clear();
    SearchTester::check_time(search);
    EXPECT_EQ(SearchTester::stopped(search), k.stops) << k.limit;
    EXPECT_EQ(search.status().nodes, all) << k.limit;
    ASSERT_EQ(told.checks.size(), 1u) << k.limit;
    EXPECT_EQ(told.checks[0].nodes, all) << k.limit;
  }
  SearchTester::set_stop(search, false);
}

// ------------------------------------------------------ whole searches

TEST(SearchRecords, AMateInOne) {
  FakeTime time;
  HashTable table(10000);
  Search search;
  Recorder told;
  search.set_hashtable(&table);
  search.set_observer(&told);
  search.start(Game(Board("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"), Clock(), Clock()),
               limits_of(MODE_TIMED, WHITE, 3));
  // Mate at depth 1 ends the search.
  std::vector<LineRecord> it = told.iterations();
  ASSERT_EQ(it.size(), 1u);
  EXPECT_EQ(it[0].depth, 1);
  EXPECT_EQ(it[0].score, MATE_VALUE - 1);
  EXPECT_EQ(it[0].bound, '.');
  EXPECT_EQ(pv_of(it[0]), "a1a8");
  ASSERT_EQ(told.evals.size(), 1u);
  ASSERT_EQ(told.ends.size(), 1u);
  EXPECT_EQ(told.ends[0].depth, 1);
  EXPECT_EQ(told.ends[0].stats.nodes(), search.get_stats().nodes());
  EXPECT_EQ(told.ends[0].stats.fw_nodes, search.get_fw_nodes());
  // The evaluation, the start, then the root moves with their lines, each
  // pass over the root ended, the end last.
  EXPECT_EQ(told.order.substr(0, 3), "esm");
  EXPECT_EQ(told.order.back(), 'f');
  EXPECT_NE(told.order.find("dl"), std::string::npos) << told.order;
}

TEST(SearchRecords, AForcedMoveIsToldAtDepthZeroOrSearchedOnePly) {
  for (bool one_ply : {false, true}) {
    Search search;
    Recorder told;
    search.set_observer(&told);
    SearchLimits l = limits_of(MODE_TIMED, WHITE);
    l.one_ply_for_forced_move = one_ply;
    search.start(Game(Board("k7/8/8/8/8/8/1q6/K7 w - - 0 1"), Clock(), Clock()), l);
    std::vector<LineRecord> it = told.iterations();
    ASSERT_EQ(it.size(), 1u) << one_ply;
    EXPECT_EQ(pv_of(it[0]), "a1b2");
    if (one_ply) {
      EXPECT_EQ(it[0].depth, 1);
      EXPECT_GT(search.get_nodes(), 0u);
    } else {
      // The root's evaluation, unsearched.
      EXPECT_EQ(it[0].depth, 0);
      EXPECT_EQ(it[0].score, told.evals[0].score);
      EXPECT_EQ(search.get_nodes(), 0u);
    }
  }
}

TEST(SearchRecords, FailHighAndFailLowWindows) {
  // Tactical positions whose iterations fail high and low against the
  // aspiration window of the previous score; which of them does so at
  // which depth changes with the search, so a few are searched.
  const char* const fens[] = {
      "r4q1k/p2bR1rp/2p2Q1N/5p2/5p2/2P5/PP3PPP/R5K1 w - - 0 1",
      "rnbqkb1r/pppp1ppp/8/4P3/6n1/7P/PPPNPPP1/R1BQKBNR b KQkq - 0 1",
      "rb3qk1/pQ3ppp/4p3/3P4/8/1P3N2/1P3PPP/3R2K1 w - - 0 1",
      "8/p1q2pkp/2Pr2p1/8/P3Q3/6P1/5P1P/2R3K1 w - - 0 1",
      "r3r2k/2R3pp/pp1q1p2/8/3P3R/7P/PP3PP1/3Q2K1 w - - 0 1",
  };
  bool high = false, low = false;
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    FakeTime time;
    HashTable table(100000);
    Search search;
    Recorder told;
    search.set_hashtable(&table);
    search.set_observer(&told);
    Board board(fen);
    search.start(Game(board, Clock(), Clock()), limits_of(MODE_TIMED, board.get_side(), 6));
    const std::vector<LineRecord> lines = told.iterations();
    ASSERT_GE(lines.size(), 2u);
    int previous = 0;
    for (size_t i = 0; i < lines.size(); i++) {
      const LineRecord& l = lines[i];
      if (l.bound == '+') {
        // Not searched again: the next line is the next depth.
        high = true;
        ASSERT_GT(i, 0u);
        EXPECT_GE(l.score, previous + 50);
        if (i + 1 < lines.size()) {
          EXPECT_EQ(lines[i + 1].depth, l.depth + 1);
        }
      } else if (l.bound == '-') {
        // The window's lower edge, then the same depth again. After a
        // fail high the next window opens upwards and one below its edge.
        low = true;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(l.score, previous - 50 - (lines[i - 1].bound == '+' ? 1 : 0));
        ASSERT_LT(i + 1, lines.size());
        EXPECT_EQ(lines[i + 1].depth, l.depth);
        EXPECT_NE(lines[i + 1].bound, '-');
      } else {
        EXPECT_EQ(l.bound, '.');
        previous = l.score;
      }
    }
    if (abs(lines.back().score) < MATE_THRESHOLD) {
      EXPECT_EQ(lines.back().depth, 6);
      EXPECT_EQ(search.get_depth(), 7);
    }
  }
  EXPECT_TRUE(high);
  EXPECT_TRUE(low);
}

// Helpers tell nothing: only the main search has an observer, and the
// figures it tells are those of all threads.
TEST(SearchRecords, TheMainSearchSpeaksForItsHelpers) {
  HashTable table(100000);
  Search search;
  Recorder told;
  search.set_hashtable(&table);
  search.set_observer(&told);
  search.set_threads(3);
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1";
  search.start(Game(Board(fen), Clock(), Clock()), limits_of(MODE_TIMED, WHITE, 5));
  EXPECT_EQ(std::count(told.order.begin(), told.order.end(), 's'), 1);
  EXPECT_EQ(std::count(told.order.begin(), told.order.end(), 'f'), 1);
  ASSERT_EQ(told.ends.size(), 1u);
  EXPECT_EQ(told.ends[0].stats.nodes(), search.get_stats().nodes());
  EXPECT_GT(told.ends[0].stats.nodes(), SearchTester::helper_nodes(search));
}

}  // namespace
