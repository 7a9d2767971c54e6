// The search's printed lines, terminal and xboard forms, byte for byte.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>

#include "board/board.h"
#include "game/clock.h"
#include "game/game.h"
#include "search/hash.h"
#include "search/output.h"
#include "search/search.h"
#include "search_tester.h"
#include "util/debug.h"

namespace {

// The tests here compare the text a search writes to stdout, in terminal, xboard and UCI form,
// with literal strings. The first group calls the plain formatters. The SearchOutput fixture
// plants a root, a best move and a table line, then calls single printers through SearchTester.
// The transcript tests run whole searches through start() and mask or parse whatever varies
// between runs. Times come from a counter the tests set by hand, so expected times are exact. Each
// CaptureStdout has to be closed by GetCapturedStdout before the next capture begins.
const std::string BLANKS(79, ' ');
// Return, 79 blanks, return: this wipes a status line that ended in "\r" and leaves the cursor in
// column 0. The blanks matter because a shorter line printed over a longer one would leave its
// tail standing.
const std::string CLEAR = "\r" + BLANKS + "\r";

// A clock that moves only when the test says so.
std::atomic<int> fake_centiseconds{0};
// Splits the counter into whole seconds, on an arbitrary base of 100000, and a rest in
// microseconds: 250 gives {100002, 500000}.
TimeStamp fake_time() {
  int cs = fake_centiseconds.load();
  return TimeStamp{100000 + cs / 100, (cs % 100) * 10000};
}

// Scoped replacement of the time source: the one that was active comes back when the object goes,
// so a test cannot leave stopped time behind. The counter itself is shared by all instances.
class FakeTime {
 public:
  // One expression statement with two assignments: old receives the source that was active, then
  // the shared counter goes back to 0, whatever an earlier test left in it.
  FakeTime() { old = set_time_source(fake_time), fake_centiseconds = 0; }
  ~FakeTime() { set_time_source(old); }
  void set(int cs) { fake_centiseconds = cs; }

 private:
  TimeSource old;
};

// Times are in centiseconds and right-aligned to eight characters. Below 6000 the hundredths show;
// from 6000 on it is minutes and seconds with the fraction dropped, so 123456, or 1234.56 s, gives
// 20:34.
TEST(SearchOutputFormat, Times) {
  struct Case {
    unsigned t;
    const char* text;
  };
  const Case cases[] = {
      {0, "    0.00"},      {5999, "   59.99"},   {6000, "    1:00"},
      {123456, "   20:34"}, {600000, "  100:00"},
  };
  char buf[64];
  for (const Case& c : cases) EXPECT_STREQ(format_line_time(c.t, buf, sizeof(buf)), c.text) << c.t;
}

// The rate is nodes per second in thousands, cut and not rounded: 1234 nodes in 0.01 s are 123400
// a second, shown as 123k. Unlike the column form, the time has no padding here.
TEST(SearchOutputFormat, SearchTimeAndRate) {
  struct Case {
    unsigned t, nodes;
    const char* text;
  };
  const Case cases[] = {
      {150, 300000, "Search time: 1.50s (200k nodes/s)\n"},
      {7000, 7000000, "Search time: 1:10 (100k nodes/s)\n"},
      {1, 1234, "Search time: 0.01s (123k nodes/s)\n"},
      // No time has passed: there is no rate to show.
      {0, 5000, "Search time: 0.00s (too short to measure nodes/s)\n"},
      {0, 0, "Search time: 0.00s (too short to measure nodes/s)\n"},
  };
  char buf[128];
  for (const Case& c : cases)
    EXPECT_STREQ(format_search_time(c.t, c.nodes, buf, sizeof(buf)), c.text) << c.t;
}

// Scores are in hundredths, so -1234 prints as -12.34, and times in centiseconds, so 6543 prints
// as 1:05. In the status line the flag after the move number selects Black's form, "12. ... Nc6",
// and the last two numbers are the root move's place and the count of root moves.
TEST(SearchOutputFormat, ResultAndStatusLines) {
  char buf[512];
  EXPECT_STREQ(format_result_terminal(3, '.', 5, 9, 0, 25, 123, "1. e4 e5", buf, sizeof(buf)),
               " 3.    5/ 9    0.00    0.25        123  1. e4 e5");
  EXPECT_STREQ(format_result_terminal(12, '+', 15, 31, 6543, -1234, 123456789, "7. ... Nxe4!!", buf,
                                      sizeof(buf)),
               "12+   15/31    1:05  -12.34  123456789  7. ... Nxe4!!");
  EXPECT_STREQ(format_result_terminal(0, ' ', 1, 1, 100, 99999, 0, "1. Ra8#", buf, sizeof(buf)),
               " 0     1/ 1    1.00  999.99          0  1. Ra8#");
  EXPECT_STREQ(
      format_thinking_terminal(4, 6, 11, 350, 45678, 12, true, "Nc6", 3, 27, buf, sizeof(buf)),
      " 4?    6/11    3.50              45678  12. ... Nc6 (3/27)");
  EXPECT_STREQ(
      format_thinking_terminal(10, 12, 20, 72000, 5, 1, false, "e4", 20, 20, buf, sizeof(buf)),
      "10?   12/20   12:00                  5  1. e4 (20/20)");
  // Node counts past 2^31 stay positive.
  EXPECT_STREQ(
      format_result_terminal(20, '.', 30, 40, 100, 0, 3000000000u, "1. e4", buf, sizeof(buf)),
      "20.   30/40    1.00    0.00  3000000000  1. e4");
  EXPECT_STREQ(format_thinking_terminal(20, 30, 40, 100, 3000000000u, 1, false, "e4", 1, 20, buf,
                                        sizeof(buf)),
               "20?   30/40    1.00          3000000000  1. e4 (1/20)");
}

// Plies become full moves, rounded up: a mate at ply 3 and one at ply 4 both count as 2 moves.
// MATE_THRESHOLD itself is already a mate score, while one below it is an ordinary score with 0
// mate moves. The xboard form adds the moves to 100000 and mirrors the sign for the side being
// mated.
TEST(SearchOutputFormat, MateScores) {
  // A mate found at ply p scores MATE_VALUE - p; mated at ply p, p - MATE_VALUE.
  struct Case {
    int score, moves, xboard;
    const char* uci;
  };
  const Case cases[] = {
      {MATE_VALUE - 1, 1, 100001, "mate 1"},
      {MATE_VALUE - 3, 2, 100002, "mate 2"},
      {MATE_VALUE - 4, 2, 100002, "mate 2"},
      {2 - MATE_VALUE, -1, -100001, "mate -1"},
      {4 - MATE_VALUE, -2, -100002, "mate -2"},
      {MATE_THRESHOLD, 5000, 105000, "mate 5000"},
      {MATE_THRESHOLD - 1, 0, MATE_THRESHOLD - 1, "cp 89999"},
      {-25, 0, -25, "cp -25"},
      {0, 0, 0, "cp 0"},
  };
  char buf[32];
  for (const Case& c : cases) {
    EXPECT_EQ(mate_moves(c.score), c.moves) << c.score;
    EXPECT_EQ(xboard_score(c.score), c.xboard) << c.score;
    EXPECT_STREQ(format_uci_score(c.score, buf, sizeof(buf)), c.uci) << c.score;
  }
}

// A search object with a root, a best move and a line in the table.
class SearchOutput : public testing::Test {
 protected:
  // Of these four plies the first becomes the root's best move and the other three go into the
  // table, which is where the "hashfull 3" and "entries: 3" of later tests come from.
  void SetUp() override {
    search.set_hashtable(&table);
    root(INITIAL_FEN, {"e4", "e5", "Nf3", "Nc6"});
  }
  // finish() runs before the fixture's members are destroyed, so the game is still there. The
  // verbosity is a global that StatusLines raises; without the reset it would reach the tests that
  // follow.
  void TearDown() override {
    SearchTester::finish(search);
    verbosity = 0;
  }

  // Root on fen with best move line[0]; the table continues the line.
  void root(const char* fen, std::vector<const char*> line) {
    // A second call within a test replaces the game but does not empty the table: entries stored
    // by SetUp stay and the new line is added to them.
    game = std::make_unique<Game>(Game(Board(fen), Clock(), Clock()));
    SearchTester::setup(search, *game, -1, MODE_ANALYSIS);
    Board board(fen);
    for (size_t i = 0; i < line.size(); i++) {
      Move m = board.parse_move(line[i]);
      // A move that does not parse comes back as 0. The assertion leaves only this helper, not the
      // test that called it.
      ASSERT_NE((uint32_t)m, 0u) << line[i];
      if (i == 0) {
        SearchTester::tree(search)[0]->best = m;
      } else {
        HashEntry e;
        // The key is taken before make_move, since an entry holds the move to play from its
        // position. Taken afterwards, each move would be filed under the position it leads to and
        // the line could not be followed.
        e.key = board.get_hashkey();
        e.type = HASH_EXACT;
        e.depth = 1;
        e.move = m;
        table.put(e);
      }
      board.make_move(m);
    }
    // These figures recur in the expected lines: 100 + 23 gives 123 nodes, and the ply counters 4
    // and 8 print as " 5/ 9" in the terminal, one higher each, but as a plain "seldepth 8" in UCI.
    SearchTester::Counters c{};
    c.fw_nodes = 100;
    c.q_nodes = 23;
    c.maxply = 4;
    c.maxqply = 8;
    SearchTester::set_counters(search, c);
  }

  std::string terminal(int depth, int score, char ch) {
    testing::internal::CaptureStdout();
    SearchTester::print_result_terminal(search, depth, score, ch);
    return testing::internal::GetCapturedStdout();
  }
  std::string xboard(int depth, int score, char ch) {
    testing::internal::CaptureStdout();
    SearchTester::print_result_xboard(search, depth, score, ch);
    return testing::internal::GetCapturedStdout();
  }

  // Declared first, so the fake source is in place before the search is built and is given back
  // only after the search is gone.
  FakeTime time;
  HashTable table{1000};
  Search search;
  std::unique_ptr<Game> game;
};

TEST_F(SearchOutput, Header) {
  testing::internal::CaptureStdout();
  SearchTester::print_header(search);
  SearchTester::clear_line(search);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Depth   Ply    Time   Score      Nodes  Principal-Variation\n" + CLEAR);
}

TEST_F(SearchOutput, ResultLinesInBothForms) {
  struct Case {
    int depth, score;
    char ch;
    const char *terminal, *xboard;
  };
  const Case cases[] = {
      {3, 25, '.', " 3.    5/ 9    0.00    0.25        123  1. e4 e5 2. Nf3",
       "3 25 0 123 1. e4 e5 2. Nf3"},
      {3, 75, '+', " 3+    5/ 9    0.00    0.75        123  1. e4!! e5 2. Nf3",
       "3 75 0 123 1. e4!! e5 2. Nf3"},
      {3, -25, '-', " 3-    5/ 9    0.00   -0.25        123  1. e4?? e5 2. Nf3",
       "3 -25 0 123 1. e4?? e5 2. Nf3"},
      {2, 10, ' ', " 2     5/ 9    0.00    0.10        123  1. e4 e5", "2 10 0 123 1. e4 e5"},
      // Depth 1: the root move alone; depth 0: as far as the table goes.
      {1, 10, '.', " 1.    5/ 9    0.00    0.10        123  1. e4", "1 10 0 123 1. e4"},
      {0, 10, '.', " 0.    5/ 9    0.00    0.10        123  1. e4 e5 2. Nf3 Nc6",
       "0 10 0 123 1. e4 e5 2. Nf3 Nc6"},
      {9, 10, '.', " 9.    5/ 9    0.00    0.10        123  1. e4 e5 2. Nf3 Nc6",
       "9 10 0 123 1. e4 e5 2. Nf3 Nc6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminal(c.depth, c.score, c.ch), CLEAR + c.terminal + "\n");
    EXPECT_EQ(xboard(c.depth, c.score, c.ch), std::string(c.xboard) + "\n");
  }
}

TEST_F(SearchOutput, PonderingShowsTheEngineSide) {
  // Black's engine ponders on White's move: the scores are turned round,
  // mates included; the terminal's line as well.
  SearchTester::setup(search, *game, BLACK, MODE_PONDER);
  // setup() is called directly here, not through root(), so the best move and the counters are
  // planted again. The replies still come from the table filled in SetUp.
  SearchTester::tree(search)[0]->best = Board(INITIAL_FEN).parse_move("e4");
  SearchTester::Counters c{};
  c.fw_nodes = 100;
  c.q_nodes = 23;
  c.maxply = 4;
  c.maxqply = 8;
  SearchTester::set_counters(search, c);
  EXPECT_EQ(xboard(3, 25, '.'), "3 -25 0 123 1. e4 e5 2. Nf3\n");
  // MATE_VALUE - 3 is a mate in 2, which is 100002 in the xboard form, and pondering turns the
  // sign.
  EXPECT_EQ(xboard(3, MATE_VALUE - 3, '.'), "3 -100002 0 123 1. e4 e5 2. Nf3\n");
  EXPECT_EQ(terminal(3, 25, '.'),
            CLEAR + " 3.    5/ 9    0.00   -0.25        123  1. e4 e5 2. Nf3\n");
  // The engine's own move: as the search sees it.
  SearchTester::setup(search, *game, WHITE, MODE_TIMED);
  SearchTester::tree(search)[0]->best = Board(INITIAL_FEN).parse_move("e4");
  SearchTester::set_counters(search, c);
  EXPECT_EQ(xboard(3, 25, '.'), "3 25 0 123 1. e4 e5 2. Nf3\n");
}

// At 250 centiseconds the time prints as 2500 ms, and 123 nodes in 2.5 s are 49.2 a second, cut to
// 49. A '+' line is a lower bound on the score, a '-' line an upper bound.
TEST_F(SearchOutput, UciLines) {
  search.set_protocol(Protocol::UCI);
  time.set(250);
  struct Case {
    int depth, score;
    char ch;
    const char* line;
  };
  // 3 of the 1000 slots hold the line: hashfull 3.
  const Case cases[] = {
      {3, 25, '.',
       "info depth 3 seldepth 8 score cp 25 nodes 123 nps 49 time 2500 hashfull 3 pv e2e4 e7e5 "
       "g1f3\n"},
      {3, 75, '+',
       "info depth 3 seldepth 8 score cp 75 lowerbound nodes 123 nps 49 time 2500 hashfull 3 pv "
       "e2e4 e7e5 g1f3\n"},
      {3, -25, '-',
       "info depth 3 seldepth 8 score cp -25 upperbound nodes 123 nps 49 time 2500 hashfull 3 pv "
       "e2e4 e7e5 g1f3\n"},
      {1, MATE_VALUE - 1, '.',
       "info depth 1 seldepth 8 score mate 1 nodes 123 nps 49 time 2500 hashfull 3 pv e2e4\n"},
      {4, 4 - MATE_VALUE, '.',
       "info depth 4 seldepth 8 score mate -2 nodes 123 nps 49 time 2500 hashfull 3 pv e2e4 e7e5 "
       "g1f3 b8c6\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    SearchTester::print_result_uci(search, c.depth, c.score, c.ch);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
  }
  // The current move is told after the first second only.
  SearchTester::tree(search)[0]->first();
  // Both events go into one capture and the pattern has to match all of it, so a line printed at
  // 0.99 s would fail the test as surely as a missing one at 1.00 s. The move is left open; its
  // number counts from 1.
  testing::internal::CaptureStdout();
  time.set(99);
  SearchTester::output(search, SearchEvent::ROOT_MOVE);
  time.set(100);
  SearchTester::output(search, SearchEvent::ROOT_MOVE);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(
      std::regex_match(out, std::regex("info currmove [a-h][1-8][a-h][1-8] currmovenumber 1\n")))
      << out;
}

// A line that starts with Black's move opens with "1. ..." and White's reply takes number 2. The
// terminal turns 6150 centiseconds into 1:01, while xboard gets the raw number.
TEST_F(SearchOutput, BlackToMoveAndLongTimes) {
  root("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", {"e5", "Nf3", "Nc6"});
  time.set(6150);
  EXPECT_EQ(terminal(5, 0, '.'),
            CLEAR + " 5.    5/ 9    1:01    0.00        123  1. ... e5 2. Nf3 Nc6\n");
  EXPECT_EQ(xboard(5, 0, '.'), "5 0 6150 123 1. ... e5 2. Nf3 Nc6\n");
}

// The e2 pawn has already moved, so the stored e2e4 cannot be played. It has the same key as the
// Nf3 stored by SetUp, and the expected line shows neither: the variation ends before the bad
// move, well short of depth 10.
TEST_F(SearchOutput, VariationEndsAtAnUnplayableMove) {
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
  EXPECT_EQ(xboard(10, 0, '.'), "10 0 0 123 1. e4 e5\n");
}

// With no table there is nowhere to take replies from, so only the root's best move is printed,
// whatever the depth.
TEST_F(SearchOutput, WithoutTableOnlyTheRootMove) {
  search.set_hashtable(nullptr);
  EXPECT_EQ(xboard(10, 0, '.'), "10 0 0 123 1. e4\n");
}

// The fifth move closes the circle: after Ng8 the pieces stand as at the start, so Nf3 is stored
// under the starting position and the lookups could go on for ever.
TEST_F(SearchOutput, VariationStopsAfterThirtyTableMoves) {
  // The knights go round: the table holds a cycle.
  root(INITIAL_FEN, {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3"});
  const char* cycle[4] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  std::string pv = "1. Nf3";
  // Here p counts the plies after the root move. The even ones are White's and carry a number, p /
  // 2 + 1: p = 2 gives "2. Ng1" and p = 30 gives "16. Ng1".
  for (int p = 1; p <= 30; p++) {
    pv += " ";
    if (p % 2 == 0) pv += std::to_string(p / 2 + 1) + ". ";
    pv += cycle[p % 4];
  }
  pv += " [...]";
  EXPECT_EQ(xboard(0, 0, '.'), "0 0 0 123 " + pv + "\n");
  EXPECT_EQ(xboard(40, 0, '.'), "40 0 0 123 " + pv + "\n");
  // Depth 31 allows just the 30 table moves, so depth and cap end the line at the same point, and
  // the "[...]" mark is still expected.
  EXPECT_EQ(xboard(31, 0, '.'), "31 0 0 123 " + pv + "\n");
}

TEST_F(SearchOutput, StatusLines) {
  SearchTester::tree(search)[0]->first();  // h2h4 is being searched
  auto thinking = [&](int depth) {
    testing::internal::CaptureStdout();
    SearchTester::print_thinking(search, depth);
    return testing::internal::GetCapturedStdout();
  };
  // Under three seconds nothing is shown, but the next check is planned.
  time.set(299);
  EXPECT_EQ(thinking(4), "");
  // The next check is set 500 centiseconds after the current one, 299 + 500 = 799, even though
  // this call printed nothing.
  EXPECT_EQ(SearchTester::next_status(search), 799u);

  time.set(350);
  search.set_xboard(false);
  // The line ends in "\r" without a newline, so that the next output can wipe it with CLEAR and
  // take its place.
  EXPECT_EQ(thinking(4), CLEAR + " 4?    5/ 9    3.50                123  1. h4 (1/20)\r");
  EXPECT_EQ(SearchTester::next_status(search), 850u);
  // An xboard interface gets its status line only when it asks ("."), in
  // no mode unasked.
  search.set_xboard(true);
  // At 3.50 s the terminal did get a line, so the empty output comes from the xboard setting and
  // not from the time.
  for (SearchMode mode : {MODE_ANALYSIS, MODE_TIMED, MODE_PONDER}) {
    SearchTester::set_mode(search, mode);
    EXPECT_EQ(thinking(4), "");
  }
  // At verbosity 3 the line shows from the start.
  SearchTester::set_mode(search, MODE_ANALYSIS);
  time.set(0);
  verbosity = 3;
  // Raised verbosity does not override the xboard setting: nothing is printed until that is
  // switched off below.
  EXPECT_EQ(thinking(2), "");
  search.set_xboard(false);
  time.set(7000);
  EXPECT_EQ(thinking(2), CLEAR + " 2?    5/ 9    1:10                123  1. h4 (1/20)\r");
}

// Percentages are cut, so 66% and 33% need not add up to 100. The branching factors are moves per
// expanded node: 3000 / 1000 = 3.00 and 250 / 500 = 0.50.
TEST_F(SearchOutput, StatisticsBlock) {
  SearchTester::Counters c{};
  c.fw_nodes = 200000;
  c.q_nodes = 100000;
  c.beta_cutoffs = 10;
  c.null_cutoffs = 3;
  c.futility_prunes = 4;
  c.ext_futility = 2;
  c.fw_moves = 3000;
  c.fw_expanded = 1000;
  c.q_moves = 250;
  c.q_expanded = 500;
  SearchTester::set_counters(search, c);
  SearchTester::set_elapsed(search, 150);
  // Clears the counts of collisions and evaluations, which would otherwise depend on what happened
  // before. The three stored entries remain and are still reported; 3 of 1000 slots come to 0%.
  table.reset_statistics();
  search.get_evaluator().reset_statistics();
  testing::internal::CaptureStdout();
  search.print_statistics();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Nodes searched: 300000 (full-width: 200000 (66%), quiescence: 100000 (33%))\n"
            "Search time: 1.50s (200k nodes/s)\n"
            "Cutoffs: beta: 10, null: 3, fut: 4/2, razor: 0\n"
            "Average branching factor in full-width search: 3.00\n"
            "Average branching factor in quiescence search: 0.50\n"
            "Hash table entries: 3 (0% full)\n"
            "Hash table collisions: 0/0\n"
            "Evaluations: 0/0/0\n");

  // Nothing searched, no time: no division by zero anywhere.
  SearchTester::set_counters(search, SearchTester::Counters{});
  SearchTester::set_elapsed(search, 0);
  // Detaching the table takes both hash lines out of the block. The branching lines are missing as
  // well, because no node was expanded.
  search.set_hashtable(nullptr);
  testing::internal::CaptureStdout();
  search.print_statistics();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Nodes searched: 0 (full-width: 0 (0%), quiescence: 0 (0%))\n"
            "Search time: 0.00s (too short to measure nodes/s)\n"
            "Cutoffs: beta: 0, null: 0, fut: 0/0, razor: 0\n"
            "Evaluations: 0/0/0\n");

  // Time without nodes is a valid rate of 0k; only a time of zero gives the "too short" text.
  SearchTester::set_elapsed(search, 6543);
  testing::internal::CaptureStdout();
  search.print_statistics();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Search time: 1:05 (0k nodes/s)\n"),
            std::string::npos);
}

// The totals build up over three updates, so the order of the steps matters. Before the first
// update there is nothing to average and nothing is printed.
TEST_F(SearchOutput, OverallStatistics) {
  auto overall = [&]() {
    testing::internal::CaptureStdout();
    search.print_overall_statistics();
    return testing::internal::GetCapturedStdout();
  };
  EXPECT_EQ(overall(), "");
  SearchTester::Counters c{};
  c.fw_nodes = 250999;
  // The result is rounded, so the cut to thousands shows: 300k in 1.5 s is 200k, while the full
  // 300999 would print as 201k.
  c.q_nodes = 50000;  // 300999 nodes count as 300k
  SearchTester::set_counters(search, c);
  SearchTester::set_elapsed(search, 150);
  SearchTester::set_depth(search, 5);
  search.update_overall_statistics();
  EXPECT_EQ(overall(), "Average nps: 200k\nAverage search depth: 5\n");
  // A search without an iteration adds its time but not its depth.
  SearchTester::set_depth(search, 0);
  SearchTester::set_counters(search, SearchTester::Counters{});
  SearchTester::set_elapsed(search, 150);
  search.update_overall_statistics();
  // 300k nodes now stand against 3.00 s, hence 100k. Counting the depth of 0 would have pulled the
  // average depth below 5.
  EXPECT_EQ(overall(), "Average nps: 100k\nAverage search depth: 5\n");
  // The counters are still zero and the elapsed time still 150, so this adds another 1.5 s: 300k /
  // 4.5 s rounds to 67k. The depths 5 and 8 average 6.5, which prints as 6.
  SearchTester::set_depth(search, 8);
  search.update_overall_statistics();
  EXPECT_EQ(overall(), "Average nps: 67k\nAverage search depth: 6\n");
}

// -------------------------------------------- whole searches, both forms

// Node counts vary with every change to the search or the evaluation; the
// rest of each line is fixed.
std::string mask_nodes_xboard(const std::string& text) {
  // Matches depth, score, time and node count at the start of a line only, so numbers within the
  // variation are left alone. The first group keeps the newline, which the replacement would
  // otherwise swallow.
  static const std::regex line(R"((^|\n)(-?\d+) (-?\d+) (\d+) \d+ )");
  return std::regex_replace(text, line, "$1$2 $3 $4 N ");
}

// The clock stands at 0 throughout, which fixes the time field. The mate at ply 1 scores 100001,
// and although the limit is depth 3 no second line may follow.
TEST(SearchTranscript, XboardTimedSearch) {
  FakeTime time;
  HashTable table(10000);
  Search search;
  search.set_hashtable(&table);
  search.set_xboard(true);
  search.set_showthinking(true);
  testing::internal::CaptureStdout();
  search.start(Game(Board("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"), Clock(), Clock()),
               limits_of(MODE_TIMED, WHITE, 3));
  std::string out = testing::internal::GetCapturedStdout();
  // Mate at depth 1 ends the search; no statistics in xboard mode.
  EXPECT_EQ(mask_nodes_xboard(out), "1 100001 0 N 1. Ra8#\n");
}

TEST(SearchTranscript, TerminalTimedSearch) {
  FakeTime time;
  HashTable table(10000);
  Search search;
  search.set_hashtable(&table);
  search.set_showthinking(true);
  testing::internal::CaptureStdout();
  search.start(Game(Board("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"), Clock(), Clock()),
               limits_of(MODE_TIMED, WHITE, 3));
  std::string out = testing::internal::GetCapturedStdout();
  std::smatch m;
  std::string masked =
      std::regex_replace(out, std::regex(R"(\d+\.\d\dk? nodes/s|\d+k nodes/s)"), "R nodes/s");
  // The score is part of the pattern so that only the node column of the result line is replaced,
  // along with its padding, whose width changes with the count.
  masked = std::regex_replace(masked, std::regex(R"(999\.99 +\d+)"), "999.99  N");
  masked =
      std::regex_replace(masked, std::regex(R"(Nodes searched: .*\n)"), "Nodes searched: ...\n");
  masked = std::regex_replace(masked, std::regex(R"(Cutoffs: .*\n)"), "Cutoffs: ...\n");
  masked =
      std::regex_replace(masked, std::regex(R"(Average branching factor in (\S+) search: .*\n)"),
                         "Average branching factor in $1 search: B\n");
  // The hash table lines are removed altogether, not masked, so the expected text has no trace of
  // them.
  masked = std::regex_replace(masked, std::regex(R"(Hash table .*\n)"), "");
  masked = std::regex_replace(masked, std::regex(R"(Evaluations: .*\n)"), "Evaluations: ...\n");
  // The second CLEAR belongs to the result line, which starts with one. The closing averages give
  // a depth but no nps, as no time has passed.
  EXPECT_EQ(masked, "Depth   Ply    Time   Score      Nodes  Principal-Variation\n" + CLEAR +
                        CLEAR +
                        " 1.    1/ 2    0.00  999.99  N  1. Ra8#\n"
                        "Nodes searched: ...\n"
                        "Search time: 0.00s (too short to measure nodes/s)\n"
                        "Cutoffs: ...\n"
                        "Average branching factor in full-width search: B\n"
                        "Average branching factor in quiescence search: B\n"
                        "Evaluations: ...\n"
                        "Average search depth: 1\n");
}

// Taking the queen is White's only legal move. The pattern leaves the score open, since it comes
// from the evaluation, but insists on depth 0, time 0 and 0 nodes.
TEST(SearchTranscript, ForcedMoveLine) {
  FakeTime time;
  Search search;
  search.set_xboard(true);
  search.set_showthinking(true);
  testing::internal::CaptureStdout();
  search.start(Game(Board("k7/8/8/8/8/8/1q6/K7 w - - 0 1"), Clock(), Clock()),
               limits_of(MODE_TIMED, WHITE));
  std::string out = testing::internal::GetCapturedStdout();
  // Depth 0 and the static score of the root.
  EXPECT_TRUE(std::regex_match(out, std::regex(R"(0 -?\d+ 0 0 1\. Kxb2\n)"))) << out;
}

TEST(SearchTranscript, FailHighAndFailLowWindows) {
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
  // Each position gets a fresh clock, table and search, so its lines do not depend on the
  // positions before it.
  for (const char* fen : fens) {
    FakeTime time;
    HashTable table(100000);
    Search search;
    search.set_hashtable(&table);
    search.set_xboard(true);
    search.set_showthinking(true);
    testing::internal::CaptureStdout();
    Board board(fen);
    search.start(Game(board, Clock(), Clock()), limits_of(MODE_TIMED, board.get_side(), 6));
    std::string out = testing::internal::GetCapturedStdout();

    struct Line {
      int depth, score;
      char mark;
    };
    std::vector<Line> lines;
    static const std::regex form(R"((\d+) (-?\d+) 0 \d+ \d+\. (\.\.\. )?\S+?(!!|\?\?)?( .*)?)");
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string text = out.substr(start, end - start);
      std::smatch m;
      ASSERT_TRUE(std::regex_match(text, m, form)) << text;
      // A line without a mark leaves group 4 empty and counts as an exact score.
      char mark = m[4] == "!!" ? '+' : m[4] == "??" ? '-' : '.';
      lines.push_back(Line{std::stoi(m[1]), std::stoi(m[2]), mark});
    }
    ASSERT_GE(lines.size(), 2u) << out;
    // Holds the last exact score; lines with a bound leave it alone. After an exact 20 a fail high
    // must show at least 70 and a fail low exactly -30, or -31 if the line just before it failed
    // high.
    int previous = 0;
    for (size_t i = 0; i < lines.size(); i++) {
      const Line& l = lines[i];
      if (l.mark == '+') {
        // Not searched again: the next line is the next depth.
        high = true;
        ASSERT_GT(i, 0u);
        EXPECT_GE(l.score, previous + 50);
        if (i + 1 < lines.size()) {
          EXPECT_EQ(lines[i + 1].depth, l.depth + 1) << out;
        }
      } else if (l.mark == '-') {
        // The window's lower edge, then the same depth again. After a
        // fail high the next window opens upwards and one below its edge.
        low = true;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(l.score, previous - 50 - (lines[i - 1].mark == '+' ? 1 : 0)) << out;
        // A fail low may not be the last line, as the same depth has to be searched again; a fail
        // high may be.
        ASSERT_LT(i + 1, lines.size());
        EXPECT_EQ(lines[i + 1].depth, l.depth) << out;
        EXPECT_NE(lines[i + 1].mark, '-') << out;
      } else {
        previous = l.score;
      }
    }
    // A mate can end the search before the depth limit, so the final depth is checked only without
    // one. The depth counter then stands one past the last finished iteration.
    if (abs(lines.back().score) < MATE_THRESHOLD) {
      EXPECT_EQ(lines.back().depth, 6) << fen;
      EXPECT_EQ(search.get_depth(), 7) << fen;
    }
  }
  // Collected over all the positions: no single one has to fail high or low, but between them both
  // cases must occur, or the checks in the loop would have tested nothing.
  EXPECT_TRUE(high);
  EXPECT_TRUE(low);
}

}  // namespace
