// The search's lines as the shell writes them, terminal, xboard and UCI
// forms, byte for byte, from records of chosen figures and from whole
// searches.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>

#include "board/board.h"
#include "common/fake_time.h"
#include "game/clock.h"
#include "game/game.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "shell/report.h"
#include "util/debug.h"

namespace {

// Defined ahead of CLEAR on purpose: CLEAR is built from it while the program starts, and
// constants of one file are set up in the order they stand in.
const std::string BLANKS(79, ' ');
// What the reporter writes before a terminal line: back to the first column, 79 blanks over the
// old status line, and back again, so that the new text starts at the left edge.
const std::string CLEAR = "\r" + BLANKS + "\r";

using testutil::FakeTime;

// The depth is left at 0 by callers that set no depth of their own. A myside of -1 stands for
// neither side, as in the analysis search at the end.
SearchLimits limits(int myside, int depth = 0, SearchMode mode = MODE_TIMED) {
  SearchLimits l;
  l.mode = mode;
  l.myside = myside;
  l.depth = depth;
  return l;
}

// Times are in hundredths of a second. Below 6000 they show as seconds with two decimals, from
// there on as minutes and seconds with the fraction dropped: 123456 is 1234.56 s, which gives
// 20:34. The text is padded to eight characters so that the columns line up.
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

// The rate is nodes * 100 / time, cut down to whole thousands: 300000 nodes in 150 hundredths give
// 200k, and 1234 nodes in one hundredth are 123400 a second, shown as 123k. A time of 0 must take
// the branch without a rate, whatever the node count, since it would be the divisor.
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

// The formatters print the plies as they are given; adding one to the search's figures is left to
// their caller. Scores come in hundredths of a pawn, so -1234 shows as -12.34. In the status line
// the flag after the move number says that Black is to move and puts "..." before the move, and
// the last two figures are the move's place and the number of moves.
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

// Plies become moves by (p + 1) / 2, so a mate at ply 3 or at ply 4 is a mate in 2; for the side
// being mated the count is negative. The xboard form adds the moves to 100000, or takes them from
// -100000. MATE_THRESHOLD is the first score that counts as a mate: there p is 10000, which gives
// 5000 moves and 105000, while one point less is an ordinary score.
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

// Records of a search on the start position: best move e4, the line
// behind it, 123 nodes, plies 4 and 8 reached (shown as 5 and 9).
class ReportLines : public testing::Test {
 protected:
  // verbosity is a global that some tests raise. Resetting it here also works after a failed
  // check, so the next test starts from 0 again.
  void TearDown() override { verbosity = 0; }

  // Builds a record by playing the moves from fen. The record points to the fixture's board, so it
  // holds only until the next call of line() or progress() that sets up a different position
  // there.
  LineRecord line(int depth, int score, char bound,
                  std::vector<const char*> moves = {"e4", "e5", "Nf3"},
                  const char* fen = INITIAL_FEN) {
    board = Board(fen);
    LineRecord r;
    r.depth = depth;
    // Both scores start out equal. A test that needs the engine's view to differ changes
    // shown_score afterwards.
    r.score = r.shown_score = score;
    r.bound = bound;
    r.time = 0;
    r.nodes = 123;
    // The terminal form adds one to both plies, giving "5/ 9", while the UCI form prints maxqply
    // unchanged as "seldepth 8".
    r.maxply = 4;
    r.maxqply = 8;
    r.hashfull = 3;
    r.root = &board;
    // The moves are played on a copy, because the root must stay as it was: the printed line takes
    // its move numbers and its side to move from there.
    Board b = board;
    for (const char* m : moves) {
      // Each move is read in the position reached by the ones before it, as short notation such as
      // "Nf3" has a meaning only there. A move that cannot be read has the raw value 0 and fails
      // the check below with its text.
      Move move = b.parse_move(m);
      EXPECT_NE((uint32_t)move, 0u) << m;
      // Nothing checks the length here, so a caller may pass at most LineRecord::MAX_PV moves.
      r.pv[r.pv_length++] = move;
      b.make_move(move);
    }
    return r;
  }
  // A status record for the first of the 20 moves of the start position. It sets the shared board
  // back to that position, so a record made earlier by line() from another fen would now point to
  // the wrong root.
  ProgressRecord progress(int depth, unsigned t) {
    board = Board(INITIAL_FEN);
    ProgressRecord r;
    r.depth = depth;
    r.time = t;
    r.nodes = 123;
    r.maxply = 4;
    r.maxqply = 8;
    r.root = &board;
    r.move = board.parse_move("h4");
    // Counted from 0; the reporter shows it from 1, as "(1/20)" or "currmovenumber 1".
    r.move_no = 0;
    r.moves = 20;
    return r;
  }

  // Runs f and returns what it wrote to standard output. GoogleTest allows one such capture at a
  // time, so f must not start another.
  template <typename F>
  std::string out(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
  // The bound is handed over on its own and decides the marks in the line, whatever r.bound holds.
  // This is how a test can ask for any mark with the same record.
  std::string terminal(const LineRecord& r, char bound) {
    return out([&] { reporter.print_result_terminal(r, bound); });
  }
  std::string xboard(const LineRecord& r, char bound) {
    return out([&] { reporter.print_result_xboard(r, bound); });
  }

  // The storage behind the root pointers of the records made by line() and progress().
  Board board;
  Reporter reporter;
};

TEST_F(ReportLines, Header) {
  EXPECT_EQ(out([&] {
              reporter.print_header();
              reporter.clear_line();
            }),
            "Depth   Ply    Time   Score      Nodes  Principal-Variation\n" + CLEAR);
}

TEST_F(ReportLines, ResultLinesInBothForms) {
  struct Case {
    int depth, score;
    char ch;
    std::vector<const char*> moves;
    const char *terminal, *xboard;
  };
  const Case cases[] = {
      {3,
       25,
       '.',
       {"e4", "e5", "Nf3"},
       " 3.    5/ 9    0.00    0.25        123  1. e4 e5 2. Nf3",
       "3 25 0 123 1. e4 e5 2. Nf3"},
      {3,
       75,
       '+',
       {"e4", "e5", "Nf3"},
       " 3+    5/ 9    0.00    0.75        123  1. e4!! e5 2. Nf3",
       "3 75 0 123 1. e4!! e5 2. Nf3"},
      {3,
       -25,
       '-',
       {"e4", "e5", "Nf3"},
       " 3-    5/ 9    0.00   -0.25        123  1. e4?? e5 2. Nf3",
       "3 -25 0 123 1. e4?? e5 2. Nf3"},
      {2,
       10,
       ' ',
       {"e4", "e5"},
       " 2     5/ 9    0.00    0.10        123  1. e4 e5",
       "2 10 0 123 1. e4 e5"},
      {1, 10, '.', {"e4"}, " 1.    5/ 9    0.00    0.10        123  1. e4", "1 10 0 123 1. e4"},
      {0,
       10,
       '.',
       {"e4", "e5", "Nf3", "Nc6"},
       " 0.    5/ 9    0.00    0.10        123  1. e4 e5 2. Nf3 Nc6",
       "0 10 0 123 1. e4 e5 2. Nf3 Nc6"},
      // Mates in the xboard form.
      {3,
       MATE_VALUE - 3,
       '.',
       {"e4"},
       " 3.    5/ 9    0.00  999.97        123  1. e4",
       "3 100002 0 123 1. e4"},
      {4,
       4 - MATE_VALUE,
       '.',
       {"e4"},
       " 4.    5/ 9    0.00 -999.96        123  1. e4",
       "4 -100002 0 123 1. e4"},
  };
  // The record is used up before the next round, since the next line() writes over the board it
  // points to.
  for (const Case& c : cases) {
    LineRecord r = line(c.depth, c.score, c.ch, c.moves);
    EXPECT_EQ(terminal(r, c.ch), CLEAR + c.terminal + "\n");
    EXPECT_EQ(xboard(r, c.ch), std::string(c.xboard) + "\n");
  }
  // Without line editing the terminal's line is written plain.
  reporter.set_line_editing(false);
  EXPECT_EQ(terminal(line(1, 10, '.', {"e4"}), '.'),
            " 1.    5/ 9    0.00    0.10        123  1. e4\n");
}

// Both forms must print shown_score and leave score alone: the 25 in the record appears nowhere.
// The conversion of mates works on the shown score too, so 3 - MATE_VALUE, mated at ply 3, becomes
// -(100000 + 2).
TEST_F(ReportLines, TheEnginesViewIsShown) {
  // Pondering: the record's shown score is the engine's.
  LineRecord r = line(3, 25, '.');
  r.shown_score = -25;
  EXPECT_EQ(xboard(r, '.'), "3 -25 0 123 1. e4 e5 2. Nf3\n");
  EXPECT_EQ(terminal(r, '.'), CLEAR + " 3.    5/ 9    0.00   -0.25        123  1. e4 e5 2. Nf3\n");
  r.shown_score = 3 - MATE_VALUE;
  EXPECT_EQ(xboard(r, '.'), "3 -100002 0 123 1. e4 e5 2. Nf3\n");
}

TEST_F(ReportLines, UciLines) {
  reporter.set_protocol(Protocol::UCI);
  struct Case {
    int depth, score;
    char ch;
    std::vector<const char*> moves;
    const char* line;
  };
  const Case cases[] = {
      {3,
       25,
       '.',
       {"e4", "e5", "Nf3"},
       "info depth 3 seldepth 8 score cp 25 nodes 123 nps 49 time 2500 hashfull 3 pv e2e4 e7e5 "
       "g1f3\n"},
      {3,
       75,
       '+',
       {"e4", "e5", "Nf3"},
       "info depth 3 seldepth 8 score cp 75 lowerbound nodes 123 nps 49 time 2500 hashfull 3 pv "
       "e2e4 e7e5 g1f3\n"},
      {3,
       -25,
       '-',
       {"e4", "e5", "Nf3"},
       "info depth 3 seldepth 8 score cp -25 upperbound nodes 123 nps 49 time 2500 hashfull 3 pv "
       "e2e4 e7e5 g1f3\n"},
      {1,
       MATE_VALUE - 1,
       '.',
       {"e4"},
       "info depth 1 seldepth 8 score mate 1 nodes 123 nps 49 time 2500 hashfull 3 pv e2e4\n"},
      {4,
       4 - MATE_VALUE,
       '.',
       {"e4", "e5", "Nf3", "Nc6"},
       "info depth 4 seldepth 8 score mate -2 nodes 123 nps 49 time 2500 hashfull 3 pv e2e4 e7e5 "
       "g1f3 b8c6\n"},
  };
  for (const Case& c : cases) {
    LineRecord r = line(c.depth, c.score, c.ch, c.moves);
    r.time = 250;
    EXPECT_EQ(out([&] { reporter.line(r); }), c.line);
  }
  // The current move is told after the first second only.
  EXPECT_EQ(out([&] { reporter.root_move(progress(3, 99)); }), "");
  // 100 hundredths is the first time at which the move is told; 99 above is still silent.
  EXPECT_EQ(out([&] { reporter.root_move(progress(3, 100)); }),
            "info currmove h2h4 currmovenumber 1\n");
  // The periodic line: after the first second, then once a second.
  reporter.started();
  // The four calls walk the schedule: 99 is too early, 150 is told and puts the next line at 250,
  // so 249 is silent and 250 is told. The rate at 150 is 123 * 100 / 150 = 82.
  EXPECT_EQ(out([&] { reporter.progress(progress(3, 99)); }), "");
  EXPECT_EQ(out([&] { reporter.progress(progress(3, 150)); }),
            "info depth 3 nodes 123 nps 82 time 1500 hashfull 0\n");
  EXPECT_EQ(out([&] { reporter.progress(progress(3, 249)); }), "");
  EXPECT_EQ(out([&] { reporter.progress(progress(4, 250)); }),
            "info depth 4 nodes 123 nps 49 time 2500 hashfull 0\n");
}

// Which lines each protocol takes: UCI every iteration and the new best
// moves after the first of a deeper iteration; xboard and the terminal
// only when thinking is shown, the terminal's quick early lines only at
// verbosity 2.
TEST_F(ReportLines, TheRuleOfWhichLinesAreTold) {
  // One question to wants_line: the protocol, whether thinking is shown, and the fields of the
  // record that count. With iteration false the record stands for a new best move within an
  // iteration, and move_no is its place counted from 0.
  struct Case {
    Protocol p;
    bool post;
    int depth;
    bool iteration;
    int move_no;
    unsigned t;
    int score;
    bool wanted;
  };
  const Protocol U = Protocol::UCI, X = Protocol::XBOARD, T = Protocol::TERMINAL;
  // The rows come in pairs around each limit. UCI ignores the thinking switch, and refuses a new
  // best move at depth 1 or at place 0. The terminal refuses lines before 100 hundredths, at 99
  // but not at 100, unless the score is a mate, and refuses new best moves at depth 1 even late in
  // the search.
  const Case cases[] = {
      {U, false, 1, true, 0, 0, 0, true},
      {U, false, 1, false, 3, 500, 0, false},
      {U, false, 2, false, 0, 500, 0, false},
      {U, false, 2, false, 1, 0, 0, true},
      {X, false, 5, true, 0, 500, 0, false},
      {X, true, 1, true, 0, 0, 0, true},
      {X, true, 5, false, 2, 500, 0, false},
      {T, false, 5, true, 0, 500, 0, false},
      {T, true, 5, true, 0, 99, 0, false},
      {T, true, 5, true, 0, 100, 0, true},
      {T, true, 1, true, 0, 0, MATE_VALUE - 1, true},
      {T, true, 1, false, 2, 500, 0, false},
      {T, true, 2, false, 2, 500, 0, true},
      {T, true, 2, false, 2, 50, 0, false},
      {T, true, 2, false, 2, 50, MATE_VALUE - 3, true},
  };
  for (const Case& c : cases) {
    // One reporter serves all the rows, so both settings are made anew each time; otherwise a row
    // would be judged by the settings of the one before.
    reporter.set_protocol(c.p);
    reporter.set_showthinking(c.post);
    LineRecord r = line(c.depth, c.score, '.');
    r.iteration = c.iteration;
    r.move_no = c.move_no;
    r.time = c.t;
    EXPECT_EQ(reporter.wants_line(r), c.wanted)
        << (int)c.p << " " << c.post << " " << c.depth << " " << c.iteration << " " << c.t;
  }
  // Verbosity 2 shows the terminal's every line and xboard's new best moves.
  verbosity = 2;
  reporter.set_showthinking(true);
  // A new best move at depth 1, which the terminal refused in the table above at verbosity 0.
  LineRecord r = line(1, 0, '.');
  r.iteration = false;
  reporter.set_protocol(T);
  EXPECT_TRUE(reporter.wants_line(r));
  reporter.set_protocol(X);
  EXPECT_TRUE(reporter.wants_line(r));
  // A new best move shows no bound of its own in xboard.
  r.bound = '+';
  // The protocol is still xboard from the check before. With the '+' in the record, an iteration's
  // line would have "e4!!" here.
  EXPECT_EQ(out([&] { reporter.line(r); }), "1 0 0 123 1. e4 e5 2. Nf3\n");
}

// With Black to move at the root the line opens with "1. ..." and White's next move gets number 2.
// The time of 6150 is 61.5 seconds, 1:01 on the terminal, while xboard gets the plain hundredths.
TEST_F(ReportLines, BlackToMoveAndLongTimes) {
  LineRecord r = line(5, 0, '.', {"e5", "Nf3", "Nc6"},
                      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  r.time = 6150;
  EXPECT_EQ(terminal(r, '.'),
            CLEAR + " 5.    5/ 9    1:01    0.00        123  1. ... e5 2. Nf3 Nc6\n");
  EXPECT_EQ(xboard(r, '.'), "5 0 6150 123 1. ... e5 2. Nf3 Nc6\n");
}

TEST_F(ReportLines, ALineCutShortEndsInDots) {
  std::vector<const char*> moves;
  // The knights go out and come back, so after four plies the start position is reached again and
  // the moves stay legal for a line of any length.
  const char* cycle[4] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  // Fills the record's array to its last place, the longest line that line() may be given.
  for (unsigned p = 0; p < LineRecord::MAX_PV; p++) moves.push_back(cycle[p % 4]);
  LineRecord r = line(0, 0, '.', moves);
  r.pv_cut = true;
  std::string pv = "1. Nf3";
  // The expected text has 31 moves, p from 0 to 30. Even p are White's moves and carry a number: p
  // = 2 gives "2. Ng1", p = 4 gives "3. Nf3" and p = 30 opens move 16.
  for (int p = 1; p <= 30; p++) {
    pv += " ";
    if (p % 2 == 0) pv += std::to_string(p / 2 + 1) + ". ";
    pv += cycle[p % 4];
  }
  EXPECT_EQ(xboard(r, '.'), "0 0 0 123 " + pv + " [...]\n");
  // The dots come from this flag and not from the length: the same full line without it ends
  // plainly.
  r.pv_cut = false;
  EXPECT_EQ(xboard(r, '.'), "0 0 0 123 " + pv + "\n");
}

TEST_F(ReportLines, StatusLines) {
  // Calls the printing directly, without the test of whether a check is due that progress() makes;
  // so the same time can be tried again and again below.
  auto thinking = [&](int depth, unsigned t) {
    return out([&] { reporter.print_thinking(progress(depth, t)); });
  };
  // Under three seconds nothing is shown, but the next check is planned.
  EXPECT_EQ(thinking(4, 299), "");
  // Each call plans the next check 500 hundredths, five seconds, after its own time: 299 + 500 =
  // 799, also when it printed nothing.
  EXPECT_EQ(reporter.get_next_status(), 799u);

  EXPECT_EQ(thinking(4, 350), CLEAR + " 4?    5/ 9    3.50                123  1. h4 (1/20)\r");
  EXPECT_EQ(reporter.get_next_status(), 850u);
  // Without line editing there is no line to overwrite.
  reporter.set_line_editing(false);
  // The status line ends in a carriage return and lives on being written over; on an output that
  // cannot do this it is left out altogether.
  EXPECT_EQ(thinking(4, 350), "");
  reporter.set_line_editing(true);
  // An xboard interface gets its status line only when it asks ("."),
  // never unasked.
  reporter.set_xboard(true);
  EXPECT_EQ(thinking(4, 350), "");
  // At verbosity 3 the line shows from the start.
  verbosity = 3;
  EXPECT_EQ(thinking(2, 0), "");
  reporter.set_xboard(false);
  // Back on the terminal: 7000 hundredths are 70 seconds, shown as 1:10.
  EXPECT_EQ(thinking(2, 7000), CLEAR + " 2?    5/ 9    1:10                123  1. h4 (1/20)\r");
  // Shown at the checks once their time has come, when thinking is shown.
  verbosity = 0;
  // Begins the schedule anew. The calls above had moved the next check to 850 and beyond, and a
  // check at 350 would not have been due.
  reporter.started();
  // Thinking is not shown yet, so nothing is printed, and the silent call must not use up the
  // check: the same time prints as soon as the switch is on.
  EXPECT_EQ(out([&] { reporter.progress(progress(2, 350)); }), "");
  reporter.set_showthinking(true);
  EXPECT_EQ(out([&] { reporter.progress(progress(2, 350)); }),
            CLEAR + " 2?    5/ 9    3.50                123  1. h4 (1/20)\r");
  // The line at 350 put the next check at 350 + 500 = 850, so 849 is one hundredth too early.
  EXPECT_EQ(out([&] { reporter.progress(progress(2, 849)); }), "");
}

// Long analyses with a few threads pass 2^32 nodes in minutes: every form
// shows the whole count and its rate, however wide.
TEST_F(ReportLines, NodeCountsPast32Bits) {
  // The expected text of one node count in each form. The line records are taken at 250 hundredths
  // and the status records at 350, so the two UCI rates differ: 4294967296 nodes make 1717986918 a
  // second in the first and 1227133513 in the second.
  struct Case {
    uint64_t nodes;
    const char *terminal, *xboard, *uci, *thinking, *uci_progress, *stat01;
  };
  const Case cases[] = {
      {4294967295u,  // the last count that fitted in 32 bits
       " 3.    5/ 9    2.50    0.25  4294967295  1. e4 e5 2. Nf3",
       "3 25 250 4294967295 1. e4 e5 2. Nf3",
       "info depth 3 seldepth 8 score cp 25 nodes 4294967295 nps 1717986918 time 2500 hashfull 3 "
       "pv e2e4 e7e5 g1f3",
       " 3?    5/ 9    3.50          4294967295  1. h4 (1/20)",
       "info depth 3 nodes 4294967295 nps 1227133512 time 3500 hashfull 0",
       "stat01: 350 4294967295 3 19 20 h2h4"},
      {uint64_t{1} << 32, " 3.    5/ 9    2.50    0.25  4294967296  1. e4 e5 2. Nf3",
       "3 25 250 4294967296 1. e4 e5 2. Nf3",
       "info depth 3 seldepth 8 score cp 25 nodes 4294967296 nps 1717986918 time 2500 hashfull 3 "
       "pv e2e4 e7e5 g1f3",
       " 3?    5/ 9    3.50          4294967296  1. h4 (1/20)",
       "info depth 3 nodes 4294967296 nps 1227133513 time 3500 hashfull 0",
       "stat01: 350 4294967296 3 19 20 h2h4"},
      {1000000000000u,  // and the rate past 2^32 as well
       " 3.    5/ 9    2.50    0.25  1000000000000  1. e4 e5 2. Nf3",
       "3 25 250 1000000000000 1. e4 e5 2. Nf3",
       "info depth 3 seldepth 8 score cp 25 nodes 1000000000000 nps 400000000000 time 2500 "
       "hashfull 3 pv e2e4 e7e5 g1f3",
       " 3?    5/ 9    3.50          1000000000000  1. h4 (1/20)",
       "info depth 3 nodes 1000000000000 nps 285714285714 time 3500 hashfull 0",
       "stat01: 350 1000000000000 3 19 20 h2h4"},
  };
  for (const Case& c : cases) {
    LineRecord r = line(3, 25, '.');
    r.time = 250;
    r.nodes = c.nodes;
    // This sets up the shared board again, but with the same start position, so the root of r
    // stays right.
    ProgressRecord p = progress(3, 350);
    p.nodes = c.nodes;
    // The round before left the reporter in UCI.
    reporter.set_protocol(Protocol::TERMINAL);
    EXPECT_EQ(terminal(r, '.'), CLEAR + c.terminal + "\n") << c.nodes;
    EXPECT_EQ(out([&] { reporter.print_thinking(p); }), CLEAR + c.thinking + "\r") << c.nodes;
    EXPECT_EQ(xboard(r, '.'), std::string(c.xboard) + "\n") << c.nodes;
    reporter.set_protocol(Protocol::UCI);
    EXPECT_EQ(out([&] { reporter.line(r); }), std::string(c.uci) + "\n") << c.nodes;
    // Without a fresh start the periodic line of the round before, told at 350, would hold back
    // this one, which comes at the same time.
    reporter.started();
    EXPECT_EQ(out([&] { reporter.progress(p); }), std::string(c.uci_progress) + "\n") << c.nodes;

    StatusRecord s;
    s.time = 350;
    s.nodes = c.nodes;
    s.depth = 3;
    s.left = 19;
    s.total = 20;
    s.move = p.move;
    EXPECT_EQ(format_status_line(s), std::string(c.stat01) + "\n") << c.nodes;
  }
}

// An empty record ends after its five figures, with no move and no blank behind them. The time is
// written in plain hundredths, and the move by its squares.
TEST(ReportStatus, Stat01Line) {
  StatusRecord s;
  EXPECT_EQ(format_status_line(s), "stat01: 0 0 0 0 0\n");
  s.time = 1234;
  s.nodes = 4000000000u;
  s.depth = 7;
  s.left = 12;
  s.total = 31;
  s.move = Board(INITIAL_FEN).parse_move("Nf3");
  EXPECT_EQ(format_status_line(s), "stat01: 1234 4000000000 7 12 31 g1f3\n");

  // In Chess960 castling is the king taking its own rook, as in every
  // other move the engine writes there; normal chess keeps e1g1.
  Board b960;
  // The rest of the test reads moves on this board, so a refused position must end the test here
  // and not only be noted.
  ASSERT_TRUE(b960.parse_fen("r1k2r2/pp1bqppp/2nppn2/2p5/2P5/2NPPN2/PP1BQPPP/1R4KR w HBfa - 0 1",
                             nullptr, true));
  // The king stands on g1 with rooks on b1 and h1, so castling long is written as g1b1. The board
  // is passed along because the form depends on it: the normal board below gives e1c1 for the same
  // kind of move.
  s.move = b960.parse_move("O-O-O");
  ASSERT_TRUE(s.move.is_castle());
  EXPECT_EQ(format_status_line(s, &b960), "stat01: 1234 4000000000 7 12 31 g1b1\n");
  Board normal("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  s.move = normal.parse_move("O-O-O");
  EXPECT_EQ(format_status_line(s, &normal), "stat01: 1234 4000000000 7 12 31 e1c1\n");
  // Written by the king's target square this would read g1g1, a move that goes nowhere; with the
  // rook's square it is g1h1.
  s.move = b960.parse_move("O-O");
  // The king already on its target square.
  EXPECT_EQ(format_status_line(s, &b960), "stat01: 1234 4000000000 7 12 31 g1h1\n");
}

// Percentages are cut and not rounded, so 200000 and 100000 of 300000 nodes show as 66% and 33%
// and need not add up to 100. A branching factor is moves divided by expanded nodes: 3000 / 1000 =
// 3.00 and 250 / 500 = 0.50.
TEST(ReportStatistics, StatisticsBlock) {
  HashTable table(1000);
  Evaluator evaluator;
  SearchStats c;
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
  SummaryRecord r;
  // The record only points to the counters, the table and the evaluator, so these must live as
  // long as the record is printed.
  r.stats = &c;
  r.time = 150;
  r.hashtable = &table;
  r.evaluator = &evaluator;
  // Takes r by reference, so each call prints the record as it stands at that moment, with the
  // changes made below.
  auto block = [&] {
    testing::internal::CaptureStdout();
    print_statistics(r);
    return testing::internal::GetCapturedStdout();
  };
  EXPECT_EQ(block(),
            "Nodes searched: 300000 (full-width: 200000 (66%), quiescence: 100000 (33%))\n"
            "Search time: 1.50s (200k nodes/s)\n"
            "Cutoffs: beta: 10, null: 3, fut: 4/2, razor: 0\n"
            "Average branching factor in full-width search: 3.00\n"
            "Average branching factor in quiescence search: 0.50\n"
            "Hash table entries: 0 (0% full)\n"
            "Hash table collisions: 0/0\n"
            "Evaluations: 0/0/0\n");

  // Nothing searched, no time: no division by zero anywhere.
  SearchStats none;
  // With no expanded nodes both branching lines are left out, and with no table its lines are too.
  r.stats = &none;
  r.time = 0;
  r.hashtable = nullptr;
  EXPECT_EQ(block(),
            "Nodes searched: 0 (full-width: 0 (0%), quiescence: 0 (0%))\n"
            "Search time: 0.00s (too short to measure nodes/s)\n"
            "Cutoffs: beta: 0, null: 0, fut: 0/0, razor: 0\n"
            "Evaluations: 0/0/0\n");

  // Still no nodes, but now there is time to divide by: 65.43 seconds show as 1:05, and the rate
  // is a plain 0k.
  r.time = 6543;
  EXPECT_NE(block().find("Search time: 1:05 (0k nodes/s)\n"), std::string::npos);
}

// The figures are chosen so that a sum or counter kept in 32 bits would show: 4294967296 would
// turn into 0 and 4294967297 into 1. The ratios stay simple: 9000000000 nodes in 1.5 s are
// 6000000k a second, and 15000000000 / 5000000000 is 3.00.
TEST(ReportStatistics, CountsPast32Bits) {
  Evaluator evaluator;
  SearchStats c;
  c.fw_nodes = 6000000000u;
  c.q_nodes = 3000000000u;
  c.beta_cutoffs = 5000000000u;
  c.null_cutoffs = 4294967296u;
  c.futility_prunes = 4294967297u;
  c.ext_futility = 2;
  c.razor_cutoffs = 4294967295u;
  c.fw_moves = 15000000000u;
  c.fw_expanded = 5000000000u;
  c.q_moves = 3000000000u;
  c.q_expanded = 6000000000u;
  SummaryRecord r;
  r.stats = &c;
  r.time = 150;
  r.depth = 30;
  r.evaluator = &evaluator;
  testing::internal::CaptureStdout();
  print_statistics(r);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Nodes searched: 9000000000 (full-width: 6000000000 (66%), quiescence: 3000000000 "
            "(33%))\n"
            "Search time: 1.50s (6000000k nodes/s)\n"
            "Cutoffs: beta: 5000000000, null: 4294967296, fut: 4294967297/2, razor: 4294967295\n"
            "Average branching factor in full-width search: 3.00\n"
            "Average branching factor in quiescence search: 0.50\n"
            "Evaluations: 0/0/0\n");

  char buf[128];
  // 700000000000 nodes in 70 seconds are 10000000000 a second.
  EXPECT_STREQ(format_search_time(7000, 700000000000u, buf, sizeof(buf)),
               "Search time: 1:10 (10000000k nodes/s)\n");

  // The averages over the searches add whole counts: two searches of
  // 9 G nodes in 1.5 s each.
  Reporter reporter;
  // The same record counts as two searches: 18000000000 nodes in 3 s give the rate of one, and the
  // depths 30 + 30 over two searches give 30.
  reporter.update_overall_statistics(r);
  reporter.update_overall_statistics(r);
  testing::internal::CaptureStdout();
  reporter.print_overall_statistics();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Average nps: 6000000k\nAverage search depth: 30\n");
}

TEST(ReportStatistics, OverallStatistics) {
  Reporter reporter;
  auto overall = [&]() {
    testing::internal::CaptureStdout();
    reporter.print_overall_statistics();
    return testing::internal::GetCapturedStdout();
  };
  // Before the first search there is nothing to average, so not even the headings are printed.
  EXPECT_EQ(overall(), "");
  SearchStats c;
  c.fw_nodes = 250999;
  c.q_nodes = 50000;  // 300999 nodes count as 300k
  SummaryRecord r;
  r.stats = &c;
  r.time = 150;
  r.depth = 5;
  reporter.update_overall_statistics(r);
  // 300k nodes in 1.5 s are 200k. The cut to whole thousands comes before the division: 300999
  // nodes would make 200.67k, which rounds to 201k.
  EXPECT_EQ(overall(), "Average nps: 200k\nAverage search depth: 5\n");
  // A search without an iteration adds its time but not its depth.
  SearchStats none;
  r.stats = &none;
  r.depth = 0;
  reporter.update_overall_statistics(r);
  // The time has doubled to 3 s with no new nodes, so the rate falls to 100k. Depth 0 is kept out
  // of the number of searches as well as the sum, or the average would drop below 5.
  EXPECT_EQ(overall(), "Average nps: 100k\nAverage search depth: 5\n");
  r.depth = 8;
  reporter.update_overall_statistics(r);
  // 300k nodes over 4.5 s are 66.7k, rounded to 67k. The depth is (5 + 8) / 2 = 6.5, shown as 6.
  EXPECT_EQ(overall(), "Average nps: 67k\nAverage search depth: 6\n");
}

// -------------------------------------------- whole searches, both forms

// Node counts vary with every change to the search or the evaluation; the
// rest of each line is fixed.
std::string mask_nodes_xboard(const std::string& text) {
  // Matches depth, score, time and nodes at the start of a line and replaces the nodes alone. The
  // first group keeps the line break, so the lines stay apart.
  static const std::regex line(R"((^|\n)(-?\d+) (-?\d+) (\d+) \d+ )");
  return std::regex_replace(text, line, "$1$2 $3 $4 N ");
}

// What a reporter showing its thinking prints for a whole search of fen as
// White, on a clock that stands still; with_table gives the search a
// transposition table.
std::string searched(const char* fen, bool xboard, int depth, bool with_table = true) {
  // Declared first, so that the clock is in place before the search exists and is given up after
  // it. The table too stands before the search that uses it.
  FakeTime time;
  HashTable table(10000);
  Search search;
  Reporter reporter;
  if (with_table) search.set_hashtable(&table);
  search.set_observer(&reporter);
  reporter.set_xboard(xboard);
  reporter.set_showthinking(true);
  testing::internal::CaptureStdout();
  // Returns when the search has ended, so the capture holds its whole output, and the reporter is
  // alive as long as the search tells it anything.
  search.start(Game(Board(fen), Clock(), Clock()), limits(WHITE, depth));
  return testing::internal::GetCapturedStdout();
}

// Ra8 is mate because Black's own pawns on f7, g7 and h7 leave the king no square.
const char* const MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";

// Depth 3 is allowed, but one line at depth 1 is all that may come. Its score is 100000 plus the
// one move to mate, and its time is 0 on the standing clock.
TEST(SearchTranscript, XboardTimedSearch) {
  std::string out = searched(MATE_IN_ONE, true, 3);
  // Mate at depth 1 ends the search; no statistics in xboard mode.
  EXPECT_EQ(mask_nodes_xboard(out), "1 100001 0 N 1. Ra8#\n");
}

TEST(SearchTranscript, TerminalTimedSearch) {
  std::string out = searched(MATE_IN_ONE, false, 3);
  std::smatch m;
  std::string masked =
      std::regex_replace(out, std::regex(R"(\d+\.\d\dk? nodes/s|\d+k nodes/s)"), "R nodes/s");
  // The node count follows the score, so the score is matched along with it to find the right
  // figure. The lines on the hash table are taken out whole further down.
  masked = std::regex_replace(masked, std::regex(R"(999\.99 +\d+)"), "999.99  N");
  masked =
      std::regex_replace(masked, std::regex(R"(Nodes searched: .*\n)"), "Nodes searched: ...\n");
  masked = std::regex_replace(masked, std::regex(R"(Cutoffs: .*\n)"), "Cutoffs: ...\n");
  masked =
      std::regex_replace(masked, std::regex(R"(Average branching factor in (\S+) search: .*\n)"),
                         "Average branching factor in $1 search: B\n");
  masked = std::regex_replace(masked, std::regex(R"(Hash table .*\n)"), "");
  masked = std::regex_replace(masked, std::regex(R"(Evaluations: .*\n)"), "Evaluations: ...\n");
  // The line at depth 1 shows although no time has passed, since a mate is exempt from the wait
  // for the first second. For want of time there is also no "Average nps" line at the end, only
  // the depth.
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

// The king on a1 has one legal move, taking the unprotected queen on b2. The reporter gets a
// single line with no time and no nodes; the score is left open in the pattern because it comes
// from the evaluation. The pattern must match the whole output, so any second line fails the test.
TEST(SearchTranscript, ForcedMoveLine) {
  std::string out = searched("k7/8/8/8/8/8/1q6/K7 w - - 0 1", true, 0, false);
  // Depth 0 and the static score of the root.
  EXPECT_TRUE(std::regex_match(out, std::regex(R"(0 -?\d+ 0 0 1\. Kxb2\n)"))) << out;
}

// The shell flips these while a background search tells; the search goes
// on and the lines take the new form.
TEST(SearchTranscript, SettingsChangeDuringABackgroundSearch) {
  // The background search uses the table and the reporter until stop_thread() returns, so both
  // must outlive it; the call must come before the end of the test, where the reporter is the
  // first to go.
  HashTable table(50000);
  Search search;
  Reporter reporter;
  search.set_hashtable(&table);
  search.set_observer(&reporter);
  reporter.set_xboard(true);
  // Returns at once while the search runs on in its own thread. The setters below are then called
  // from this thread as the other one tells its lines.
  search.start_thread(Game(Board(INITIAL_FEN), Clock(), Clock()), limits(-1, 0, MODE_ANALYSIS));
  reporter.set_showthinking(false);
  reporter.set_xboard(false);
  reporter.set_line_editing(false);
  // The search, in terminal mode now, may clear its status line meanwhile.
  testing::internal::CaptureStdout();
  // The table is being filled while it is read here, so the figures differ from run to run; the
  // captured text is dropped without a comparison.
  print_statistics(table, stdout);
  print_info(table, stdout);
  testing::internal::GetCapturedStdout();
  search.stop_thread();
  // A raw value of 0 would mean no move: the search must have gone on through the changes and
  // found one.
  EXPECT_NE((uint32_t)search.get_best(), 0u);
}

}  // namespace
