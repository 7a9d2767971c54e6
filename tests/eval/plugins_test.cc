// The scoring plugins, case by case, with the figures worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "eval_test_util.h"

namespace {

using evaltest::mirror_fen;

using PluginFunc = int (Evaluator::*)(int);

// One plugin on one side of a position given by FEN, checked also on the
// colour-mirrored twin for the other side. The pawn plugin runs first for
// both sides, as in eval: the rooks read the passed pawns it finds.
struct PluginCase {
  const char* fen;
  int side;
  int expected;
  const char* why;
};

void check_cases(PluginFunc func, const std::vector<PluginCase>& cases) {
  for (const PluginCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.why << ": " << c.fen);
    Board b(c.fen);
    Evaluator ev;
    ev.set_weights(&evaltest::classic);
    ev.setup(b);
    ev.score_pawns(WHITE);
    ev.score_pawns(BLACK);
    EXPECT_EQ((ev.*func)(c.side), c.expected);
    Board m(mirror_fen(c.fen));
    Evaluator mev;
    mev.set_weights(&evaltest::classic);
    mev.setup(m);
    mev.score_pawns(WHITE);
    mev.score_pawns(BLACK);
    EXPECT_EQ((mev.*func)(!c.side), c.expected) << "mirrored";
  }
}

// The same, without the mirrored twin, for the few cases that are not
// colour-symmetric.
void check_cases_one_colour(PluginFunc func, const std::vector<PluginCase>& cases) {
  for (const PluginCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.why << ": " << c.fen);
    Board b(c.fen);
    Evaluator ev;
    ev.set_weights(&evaltest::classic);
    ev.setup(b);
    EXPECT_EQ((ev.*func)(c.side), c.expected);
  }
}

// Endgame unless said otherwise: only kings and the pieces named.
TEST(ScorePawns, TableAndPassedPawns) {
  check_cases(
      &Evaluator::score_pawns,
      {
          {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", WHITE, 16 + 105, "passed on the seventh"},
          {"4k3/8/8/8/8/8/4p3/4K3 b - - 0 1", BLACK, 16 + 105, "black passed on the second"},
          {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", WHITE, 8 + 51, "passed on the fifth"},
          {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", WHITE, 0 + 38, "passed on its starting rank"},
          {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", WHITE, 2 + 41, "passed on the third"},
          {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", WHITE, 4 + 45, "passed on the fourth"},
          {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", WHITE, 12 + 65, "passed on the sixth"},
          {"4k3/8/4p3/4P3/8/8/8/4K3 w - - 0 1", WHITE, 8, "blocked on its file"},
          {"4k3/8/4p3/4P3/8/8/8/4K3 w - - 0 1", BLACK, 2, "blocked from below"},
          {"4k3/3p4/8/4P3/8/8/8/4K3 w - - 0 1", WHITE, 8, "held by a pawn on the next file"},
          {"4k3/3p4/8/4P3/8/8/8/4K3 w - - 0 1", BLACK, 0, "held by a pawn below on the next file"},
          {"4k3/8/8/4P3/3p4/8/8/4K3 w - - 0 1", WHITE, 59, "pawns behind do not stop it"},
          {"4k3/8/8/4P3/3p4/8/8/4K3 w - - 0 1", BLACK, 59, "black passed past a white pawn"},
          {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", BLACK, 0, "no pawns"},
      });
}

TEST(ScorePawns, ConnectedPassedPawns) {
  check_cases(
      &Evaluator::score_pawns,
      {
          {"4k3/8/8/3PP3/8/8/8/4K3 w - - 0 1", WHITE, 59 + 59 + 20, "side by side: 20 once"},
          {"4k3/8/4P3/3P4/8/8/8/4K3 w - - 0 1", WHITE, 77 + 59 + 20, "diagonally"},
          {"4k3/8/8/2PPP3/8/8/8/4K3 w - - 0 1", WHITE, 3 * 59 + 2 * 20, "three in a row"},
          {"4k3/8/8/3P1P2/8/8/8/4K3 w - - 0 1", WHITE, 59 + 59, "a file apart"},
          {"4k3/4P3/8/3P4/8/8/8/4K3 w - - 0 1", WHITE, 121 + 59, "two ranks apart"},
          {"4k3/8/8/8/3pp3/8/8/4K3 b - - 0 1", BLACK, 59 + 59 + 20, "black side by side"},
      });

  // The walk goes from h8 down and a pawn earns the 20 only from passers
  // already seen, so each neighbouring pair pays once, to its lower pawn.
  // Where one pawn has two neighbours the walk order shows, and it is the
  // same walk for both colours: a white arrow c5 d6 e5 earns two bonuses
  // (e5 and c5 both see d6), its black mirror c4 d3 e4 only one (d3, seen
  // last, sees both); a white V c6 d5 e6 earns one, its black mirror two.
  check_cases_one_colour(
      &Evaluator::score_pawns,
      {
          {"4k3/8/3P4/2P1P3/8/8/8/4K3 w - - 0 1", WHITE, 59 + 77 + 59 + 2 * 20, "white arrow"},
          {"4k3/8/8/8/2p1p3/3p4/8/4K3 b - - 0 1", BLACK, 59 + 77 + 59 + 20, "black arrow"},
          {"4k3/8/2P1P3/3P4/8/8/8/4K3 w - - 0 1", WHITE, 77 + 59 + 77 + 20, "white V"},
          {"4k3/8/8/8/3p4/2p1p3/8/4K3 b - - 0 1", BLACK, 77 + 59 + 77 + 2 * 20, "black V"},
      });
}

// Boards built piece by piece (an edited position) may hold a pawn on its
// last rank; it scores its table value and is no passer.
TEST(ScorePawns, PawnOnItsLastRankDoesNotDivideByZero) {
  Board b("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  b.place_piece(A8, WHITE, PAWN);
  b.place_piece(H1, BLACK, PAWN);
  Evaluator ev;
  ev.setup(b);
  EXPECT_EQ(ev.score_pawns(WHITE), 0);
  EXPECT_EQ(ev.score_pawns(BLACK), 0);
  EXPECT_EQ(ev.get_passed(WHITE), Bitboard());
  EXPECT_EQ(ev.get_passed(BLACK), Bitboard());
  Evaluator full;
  full.eval(b, -100000, 100000, -1);
}

TEST(ScorePawns, DoubledPawnsCostFiveOncePerFile) {
  check_cases(
      &Evaluator::score_pawns,
      {
          {"4k3/8/8/8/2P5/2P5/2P5/4K3 w - - 0 1", WHITE, 38 + 43 + 49 - 5, "three on the c-file"},
          {"4k3/8/8/8/8/2P5/2P5/4K3 w - - 0 1", WHITE, 38 + 43 - 5, "two on the c-file"},
          {"4k3/8/8/8/8/P6P/P6P/4K3 w - - 0 1", WHITE, 2 * (38 + 43) - 10, "two doubled files"},
          {"4k3/2p5/2p5/2p5/8/8/8/4K3 b - - 0 1", BLACK, 38 + 43 + 49 - 5, "black tripled"},
      });
}

TEST(ScorePawns, TableOfThePhase) {
  check_cases(&Evaluator::score_pawns,
              {
                  {INITIAL_FEN, WHITE, 17, "opening"},
                  {INITIAL_FEN, BLACK, 17, "opening, black"},
                  // Queens off: 4500 of 6300 in pieces blend 17/24 of the middlegame's
                  // table with the endgame's (0 on the second rank).
                  {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", WHITE, -22 * 17 / 24,
                   "middlegame"},
                  {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", WHITE,
                   17 + 15 + 32, "opening, e-pawn on e4"},
              });
}

TEST(ScorePawns, PawnEntryMatchesTheResult) {
  for (const char* fen : evaltest::bench_fens) {
    SCOPED_TRACE(fen);
    Board b(fen);
    Evaluator ev;
    ev.setup(b);
    for (int side : {WHITE, BLACK}) {
      int score = ev.score_pawns(side);
      // The entry keeps the structure; the passers against the pieces are
      // added on top, from the passed set the entry keeps too.
      EXPECT_EQ(ev.get_pawn_entry().score[side] + ev.score_passers(side), score);
      EXPECT_EQ(ev.get_pawn_entry().passed[side], ev.get_passed(side));
      // Passed pawns are exactly those with no enemy pawn ahead.
      Bitboard expected;
      for (Bitboard p = b.get_pawns(side); p;) {
        int sq = p.firstbit();
        p.clearbit(sq);
        if (!(pawn_front_bb[side][sq] & b.get_pawns(!side))) expected.setbit(sq);
      }
      EXPECT_EQ(ev.get_passed(side), expected);
    }
  }
}

TEST(ScoreKnights, TableAndMobility) {
  check_cases(
      &Evaluator::score_knights,
      {
          {INITIAL_FEN, WHITE, 2 * (-5 + 4), "b1 and g1"},
          {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", WHITE, 10 + 16, "centre"},
          {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", WHITE, -15 + 4, "corner"},
          {"4k3/8/8/8/8/8/2P5/N3K3 w - - 0 1", WHITE, -15 + 2, "own pawn takes a square"},
          {"4k3/8/8/8/8/8/2p5/N3K3 w - - 0 1", WHITE, -15 + 4, "enemy pawn counts"},
          {"4k3/4p3/8/8/4N3/8/8/4K3 w - - 0 1", WHITE, 10 + 12, "d6 and f6 held by the e7 pawn"},
          {"rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1", WHITE,
           (-5 + 4) + (5 + 2 * 5), "f3: g1, e5, g5, d4, h4"},
      });
}

TEST(ScoreBishops, MobilityProtectionFianchetto) {
  check_cases(
      &Evaluator::score_bishops,
      {
          {INITIAL_FEN, WHITE, 0, "shut in"},
          {"4k3/8/8/8/8/8/1B6/4K3 w - - 0 1", WHITE, 18 + 15, "fianchetto b2"},
          {"4k3/8/8/8/8/8/6B1/4K3 w - - 0 1", WHITE, 18 + 15, "fianchetto g2"},
          {"4k3/6b1/8/8/8/8/8/4K3 b - - 0 1", BLACK, 18 + 15, "black fianchetto g7"},
          {"4k3/8/8/8/8/8/6b1/4K3 w - - 0 1", BLACK, 18, "black bishop on g2: no bonus"},
          {"4k3/8/8/8/3B4/2P1P3/8/4K3 w - - 0 1", WHITE, 14 + 50, "protected by two pawns"},
          {"4k3/8/8/8/3B4/2p1p3/8/4K3 w - - 0 1", WHITE, 18, "enemy pawns below protect nothing"},
          {"4k3/8/8/2P1P3/3B4/8/8/4K3 w - - 0 1", WHITE, 12, "own pawns in front do not protect"},
      });
}

// Rook b7 and rook e1; queens on the board make the middlegame (3400), and
// without them the endgame. The e1 rook's mobility leaves out e5, which the
// f6 pawn attacks.
TEST(ScoreRooks, FilesSeventhRankAndPassedPawns) {
  check_cases(
      &Evaluator::score_rooks,
      {
          {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", WHITE, 20 + 10, "open file"},
          {"4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", WHITE, 18 + 5, "half-open file"},
          {"4k3/p7/8/8/8/8/P7/R3K3 w - - 0 1", WHITE, 6, "closed file"},
          {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", WHITE, 6 + 25, "behind its passed pawn"},
          {"R7/4k3/8/8/8/8/P7/4K3 w - - 0 1", WHITE, 24 - 15, "in front of its passed pawn"},
          {"R7/P3k3/8/8/8/8/8/4K3 w - - 0 1", WHITE, 2 * 7 - 15,
           "right in front of its passed pawn"},
          {"3q3k/1R6/5ppp/8/8/8/5PPP/Q3R1K1 w - - 0 1", WHITE, (28 + 10 + 50) + (20 + 10),
           "seventh, king on the back rank"},
          {"3q3k/1R4p1/5p1p/8/8/8/5PPP/Q3R1K1 w - - 0 1", WHITE, (26 + 10 + 50 + 20) + (20 + 10),
           "seventh, king on the back rank and a pawn there"},
          {"3q4/1R4p1/5p1k/8/8/8/5PPP/Q3R1K1 w - - 0 1", WHITE, (26 + 10 + 20) + (20 + 10),
           "seventh, pawn there, king off the back rank"},
          {"7k/1R6/5ppp/8/8/8/5PPP/4R1K1 w - - 0 1", WHITE, (28 + 10) + (22 + 10),
           "seventh in the endgame: nothing"},
      });
}

// score_rooks reads the passed pawns that score_pawns has just found.
TEST(ScoreRooks, PassedPawnsComeFromThePawnPlugin) {
  Board b("4k3/8/8/8/8/8/P7/R3K3 w - - 0 1");
  Evaluator ev;
  ev.set_weights(&evaltest::classic);
  ev.setup(b);
  ev.score_pawns(WHITE);
  EXPECT_EQ(ev.score_rooks(WHITE), 6 + 25);
  // With the pawn blocked it is no passer, and the rook gets nothing for it.
  Board blocked("4k3/p7/8/8/8/8/P7/R3K3 w - - 0 1");
  ev.setup(blocked);
  ev.score_pawns(WHITE);
  EXPECT_EQ(ev.score_rooks(WHITE), 6);
}

TEST(ScoreQueens, Mobility) {
  check_cases(
      &Evaluator::score_queens,
      {
          {INITIAL_FEN, WHITE, 0, "shut in"},
          {"4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", WHITE, 27, "centre"},
          {"4k3/8/8/8/3Q4/8/3P4/4K3 w - - 0 1", WHITE, 25, "own pawn blocks d2 and d1"},
          {"4k3/8/8/8/3Q4/8/3p4/4K3 w - - 0 1", WHITE, 26, "enemy pawn counts, d1 behind it not"},
      });
}

TEST(ScoreKing, TableOfThePhase) {
  check_cases(
      &Evaluator::score_king,
      {
          {INITIAL_FEN, WHITE, 0, "e1"},
          // A bishop and a knight off each side: the middlegame's table
          // counts 19/24, the endgame's (0 on g1) the rest.
          {"rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w - - 0 1", WHITE, 16 * 19 / 24,
           "castled g1"},
          {"rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w - - 0 1", BLACK, 16 * 19 / 24,
           "castled g8"},
          {"r1bq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", WHITE, 0, "e1, opening"},
          {"rnbqkbnr/pppppppp/8/8/8/8/PPPPKPPP/RNBQ1BNR w - - 0 1", WHITE, -70,
           "e2 in the opening"},
          {"rnb1kbnr/pppppppp/8/8/4K3/8/PPPPPPPP/RNB2BNR w - - 0 1", WHITE,
           (-80 * 17 + 20 * 7) / 24, "e4, middlegame"},
          {"8/8/8/8/4K3/8/8/k7 w - - 0 1", WHITE, 20, "e4, endgame"},
          {"8/8/8/8/4K3/8/8/k7 w - - 0 1", BLACK, 0, "a1, endgame"},
          {"8/8/8/8/8/8/1k6/6K1 w - - 0 1", WHITE, 0, "g1, endgame"},
          {"8/8/8/8/8/8/1k6/6K1 w - - 0 1", BLACK, 5, "b2, endgame"},
      });
}

TEST(ScoreDevel, FromFen) {
  check_cases(
      &Evaluator::score_devel,
      {
          {INITIAL_FEN, WHITE, -60 + 16, "start"},
          {"rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1", WHITE, -60 + 16,
           "f3 from a FEN counts as unmoved"},
          {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", WHITE, -60, "no rights"},
          {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Qk - 0 1", WHITE, -60 + 16, "one right"},
          {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w q - 0 1", WHITE, -60,
           "black's right only"},
          {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", WHITE, 0, "middlegame"},
      });
}

// The move counters and the castled flag come from moves played on the board.
TEST(ScoreDevel, FromMovesPlayed) {
  struct Case {
    std::vector<const char*> moves;
    int white, black;
    const char* why;
  } cases[] = {
      {{"Nf3"}, -45 + 16, -44, "one knight out"},
      {{"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "O-O"}, -30 + 32, -30 + 16, "castled"},
      {{"a4", "a5", "Ra3"}, -60 - 20 + 16, -44, "rook moved"},
      {{"a4", "a5", "Ra3", "h6", "Ra1"}, -60 - 20 + 16, -44, "rook moved and back"},
      {{"e4", "e5", "Qh5"}, -60 - 25 + 16, -44, "queen out"},
      {{"e4", "e5", "Ke2"}, -60, -44, "king walk loses the rights"},
      {{"Nf3", "Nf6", "Ng1", "Ng8"}, -45 + 16, -45 + 16, "back home still counts as moved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Board b(INITIAL_FEN);
    for (const char* text : c.moves) {
      Move m = b.parse_move(text);
      ASSERT_NE((uint32_t)m, 0u) << text;
      b.make_move(m);
    }
    Evaluator ev;
    ev.set_weights(&evaltest::classic);
    ev.setup(b);
    EXPECT_EQ(ev.score_devel(WHITE), c.white);
    EXPECT_EQ(ev.score_devel(BLACK), c.black);
  }
}

TEST(ScoreCombo, Batteries) {
  check_cases(&Evaluator::score_combo,
              {
                  {INITIAL_FEN, WHITE, 0, "start: the c1 bishop is on the rank, not a diagonal"},
                  {"3qk3/8/8/8/8/8/8/R2QKB2 w - - 0 1", WHITE, 30, "rook on the queen's rank"},
                  {"3qk3/8/8/8/8/8/8/R2QKB2 w - - 0 1", BLACK, 0, "lone queen"},
                  {"4k3/8/8/8/8/8/2B5/3QK3 w - - 0 1", WHITE, 15, "bishop next to the queen"},
                  {"7k/8/8/8/B7/8/8/3QK3 w - - 0 1", WHITE, 15, "bishop down an empty diagonal"},
                  {"7k/8/8/8/B7/8/2N5/3QK3 w - - 0 1", WHITE, 0, "own knight between"},
                  {"7k/8/8/8/B7/1p6/8/3QK3 w - - 0 1", WHITE, 0, "enemy pawn between"},
                  {"4k3/8/8/8/8/8/3B4/3QK3 w - - 0 1", WHITE, 0, "bishop on the queen's file"},
                  {"4k3/8/8/8/8/8/2R5/3QK3 w - - 0 1", WHITE, 0, "rook on the queen's diagonal"},
                  {"Q7/7k/8/8/R7/8/8/Q3K3 w - - 0 1", WHITE, 60, "one rook, two queens"},
                  {"2b1k3/3q4/8/8/8/8/8/3RK3 b - - 0 1", BLACK, 15, "black bishop c8, queen d7"},
              });
}

// The terms the classic weights leave out, each switched on alone with a
// weight of its own so the figures can be told apart.
struct TermCase {
  const char* fen;
  int side;
  int expected;
  const char* why;
};

void check_term(PluginFunc func, EvalWeights w, const std::vector<TermCase>& cases) {
  for (const TermCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.why << ": " << c.fen);
    for (bool mirrored : {false, true}) {
      Board b(mirrored ? mirror_fen(c.fen) : std::string(c.fen));
      Evaluator ev;
      ev.set_weights(&w);
      ev.setup(b);
      ev.score_pawns(WHITE);
      ev.score_pawns(BLACK);
      EXPECT_EQ((ev.*func)(mirrored ? !c.side : c.side), c.expected) << mirrored;
    }
  }
}

TEST(ScorePawns, IsolatedBackwardProtected) {
  EvalWeights w = evaltest::classic;
  w.isolated = -7;
  w.backward = -9;
  w.passed_protected = 11;
  check_term(
      &Evaluator::score_pawns, w,
      {
          {"4k3/8/8/8/8/8/P1P5/4K3 w - - 0 1", WHITE, 2 * (38 - 7), "a2 and c2 isolated passers"},
          {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", WHITE, 38 + 38 + 20, "a2 and b2 side by side"},
          // d3 is behind c4 with nothing behind it on the c- or e-file, and e5
          // holds d4; c4 is a passer that d3 protects; e5 is isolated.
          {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", WHITE, (4 + 45 + 11) + (2 - 9), "backward d3"},
          {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", BLACK, 4 - 7, "isolated e5"},
          // d2 can still go to d3 unhurt and does not protect c4.
          {"4k3/8/8/4p3/2P5/8/3P4/4K3 w - - 0 1", WHITE, (4 + 45) + 0, "d2 is not backward"},
      });
}

TEST(ScorePawns, PassersAgainstThePieces) {
  EvalWeights w = evaltest::classic;
  for (int& s : w.passed_scale) s = 8;
  w.passed_scale[2] = 4;
  w.passed_free = 20;
  w.passed_own_king = -4;
  w.passed_opp_king = 8;
  check_term(&Evaluator::score_passers, w,
             {
                 // e5: stop square e6, own king five steps away, black's four.
                 {"k7/8/8/4P3/8/8/8/4K3 w - - 0 1", WHITE, 20 - 4 * 5 + 8 * 4, "free, kings far"},
                 {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", WHITE, -4 * 5 + 8 * 2, "king in the way"},
                 // Two steps from promotion: half the scale.
                 {"k7/8/4P3/8/8/8/8/4K3 w - - 0 1", WHITE, (20 - 4 * 6 + 8 * 4) * 4 / 8, "e6"},
                 // With 3300 of 6300 in pieces the kings count 12/24.
                 {"kr1q4/8/8/4P3/8/8/8/1Q1RK2R w - - 0 1", WHITE, 20 + (-4 * 5 + 8 * 4) * 12 / 24,
                  "middlegame"},
                 // With all the pieces only the free path counts.
                 {"rnbq1bnr/8/1k6/4P3/8/8/8/RNBQKBNR w - - 0 1", WHITE, 20, "opening"},
                 {"k7/8/8/4P3/8/8/8/4K3 w - - 0 1", BLACK, 0, "no passer"},
             });
  w.passed_own_king = w.passed_opp_king = 0;
  w.passed_blocked = -10;
  check_term(&Evaluator::score_passers, w,
             {
                 {"k7/8/4n3/4P3/8/8/8/4K3 w - - 0 1", WHITE, -10, "enemy knight on the stop"},
                 {"k7/8/4N3/4P3/8/8/8/4K3 w - - 0 1", WHITE, 0, "own knight on the stop"},
                 {"k7/4n3/8/4P3/8/8/8/4K3 w - - 0 1", WHITE, 0, "enemy knight further up"},
                 {"k7/8/8/4P3/8/8/8/4K3 w - - 0 1", WHITE, 20, "free"},
             });
}

TEST(ScoreBishops, Pair) {
  EvalWeights w = evaltest::classic;
  w.bishop_pair = 30;
  check_term(&Evaluator::score_bishops, w,
             {
                 {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", WHITE, 2 * 14 + 30, "c1 and f1"},
                 {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", WHITE, 2 * 7, "one bishop"},
             });
}

TEST(ScoreKing, ShieldAndAttacks) {
  EvalWeights w = evaltest::classic;
  w.shield_near = 10;
  w.shield_far = 5;
  w.shield_open = -15;
  check_term(&Evaluator::score_king, w,
             {
                 // Blended 19/24 with the endgame's table (0 on g1).
                 {"rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w - - 0 1", WHITE,
                  (16 + 30) * 19 / 24, "f2 g2 h2"},
                 {"rnbq1rk1/pppppppp/8/8/8/7P/PPPPPPP1/RNBQ1RK1 w - - 0 1", WHITE,
                  (16 + 25) * 19 / 24, "h3"},
                 {"rnbq1rk1/pppppppp/8/8/8/8/PPPPPPP1/RNBQ1RK1 w - - 0 1", WHITE,
                  (16 + 20 - 15) * 19 / 24, "no h-pawn"},
                 {"rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w - - 0 1", BLACK,
                  (16 + 30) * 19 / 24, "black"},
                 {"7k/8/8/8/8/8/5PPP/6K1 w - - 0 1", WHITE, 0, "endgame: the table only"},
             });

  // The black king on a8 (table 12): the rook b1 attacks b7 and b8, the
  // knight c6 a7 and b8; units 3 * 2 + 2 * 2 = 10 cost 10 * 10 * 4 / 16.
  // With 2600 of 6300 in pieces it all counts 9/24 (a8 is 0 in the
  // endgame's table).
  EvalWeights a = evaltest::classic;
  a.attack_knight = 2;
  a.attack_bishop = 2;
  a.attack_rook = 3;
  a.attack_queen = 5;
  a.attack_scale = 4;
  a.attack_limit = 400;
  check_term(&Evaluator::score_king, a,
             {
                 {"k7/4pppp/2N5/8/7q/8/4PPPP/1R2Q1K1 b - - 0 1", BLACK, (12 - 25) * 9 / 24,
                  "two attackers"},
                 {"k7/4pppp/8/8/7q/7N/4PPPP/1R2Q1K1 b - - 0 1", BLACK, 12 * 9 / 24,
                  "one attacker is no attack"},
             });
  a.attack_limit = 20;
  check_term(&Evaluator::score_king, a,
             {
                 {"k7/4pppp/2N5/8/7q/8/4PPPP/1R2Q1K1 b - - 0 1", BLACK, (12 - 20) * 9 / 24,
                  "at most the limit"},
             });
}

// The unblended king safety of one side, checked on the mirrored twin too.
struct SafetyCase {
  const char* fen;
  int expected;  // for white
  const char* why;
};

void check_safety(const EvalWeights& w, const std::vector<SafetyCase>& cases) {
  for (const SafetyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.why << ": " << c.fen);
    for (bool mirrored : {false, true}) {
      Board b(mirrored ? mirror_fen(c.fen) : std::string(c.fen));
      Evaluator ev;
      ev.set_weights(&w);
      ev.setup(b);
      const int side = mirrored ? BLACK : WHITE;
      EXPECT_EQ(ev.score_king_safety(side, b.get_king(side)), c.expected) << mirrored;
    }
  }
}

// Pawn storms: per file around the king, the nearest enemy pawn within four
// ranks in front of it, less when an own pawn stands right in front of it.
TEST(ScoreKing, PawnStorm) {
  EvalWeights w = evaltest::classic;
  const int storm[5] = {0, 50, 40, 30, 20};
  for (int i = 0; i < 5; i++) w.storm[i] = storm[i];
  w.storm_blocked = 7;
  check_safety(w, {
                      {"r2q2k1/8/8/8/6p1/8/5PPP/R2Q2K1 w - - 0 1", -30, "g4, three ranks"},
                      {"r2q2k1/8/8/7p/8/8/5PPP/R2Q2K1 w - - 0 1", -20, "h5, four ranks"},
                      {"r2q2k1/8/7p/8/8/8/5PPP/R2Q2K1 w - - 0 1", 0, "h6, too far"},
                      {"r2q2k1/8/8/8/8/6p1/5PPP/R2Q2K1 w - - 0 1", -7, "g3 stopped by g2"},
                      {"r2q2k1/8/6p1/8/6p1/8/5P1P/R2Q2K1 w - - 0 1", -30, "the nearest of two"},
                      {"r2q2k1/8/8/8/8/5ppp/8/R2Q2K1 w - - 0 1", -120, "three files"},
                      {"r2q2k1/8/8/8/2p5/8/5PPP/R2Q2K1 w - - 0 1", 0, "another file"},
                      {"r2q2k1/8/8/8/6p1/8/5PKP/R2Q4 w - - 0 1", -40, "king on g2"},
                      {"r2q2k1/8/8/8/6p1/6K1/5P1P/R2Q4 w - - 0 1", 0, "king on g3: no shield"},
                  });
}

// The attackers of the zone weighted by their number: the rook b1 hits b7
// and b8 (3 units each), the knight c6 a7 and b8 (2 each).
TEST(ScoreKing, AttackByNumberOfAttackers) {
  EvalWeights w = evaltest::classic;
  w.attack_knight = 2;
  w.attack_rook = 3;
  w.attack_limit = 400;
  w.attack_count[1] = 16;
  w.attack_count[2] = 8;
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored);
    auto safety = [&](const char* fen) {
      Board b(mirrored ? mirror_fen(fen) : std::string(fen));
      Evaluator ev;
      ev.set_weights(&w);
      ev.setup(b);
      const int side = mirrored ? WHITE : BLACK;
      return ev.score_king_safety(side, b.get_king(side));
    };
    EXPECT_EQ(safety("k7/4pppp/2N5/8/7q/8/4PPPP/1R2Q1K1 b - - 0 1"), -10 * 8 / 16);
    EXPECT_EQ(safety("k7/4pppp/8/8/7q/7N/4PPPP/1R2Q1K1 b - - 0 1"), -6 * 16 / 16);
    w.attack_limit = 3;
    EXPECT_EQ(safety("k7/4pppp/2N5/8/7q/8/4PPPP/1R2Q1K1 b - - 0 1"), -3);
    w.attack_limit = 400;
  }
}

// Threats read the squares the piece plugins found attacked, so all the
// plugins run first, for both sides, as in a full evaluation. Each weight
// is a different power of ten, so the figure shows which ones counted.
TEST(Threats, AttackedByLesserPiecesAndHanging) {
  EvalWeights w = evaltest::classic;
  w.threat_pawn = 10000;
  w.threat_minor = 1000;
  w.threat_rook = 100;
  w.hanging_piece = 10;
  w.hanging_pawn = 1;
  const SafetyCase cases[] = {
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", 10010, "e4 attacks the loose knight d5"},
      {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", 10000, "the knight defended by c6"},
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", 10010, "e4 attacks the queen"},
      {"4k3/8/8/8/8/2r5/8/1N2K3 w - - 0 1", 1010, "knight b1 attacks the loose rook c3"},
      {"4k3/8/8/4p3/3q4/8/1B6/4K3 w - - 0 1", 1000, "bishop b2 attacks the defended queen"},
      {"4k3/8/8/8/3q4/8/8/3RK3 w - - 0 1", 110, "rook d1 attacks the loose queen"},
      {"4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", 1, "rook d1 attacks the loose pawn d5"},
      {"4k3/8/8/8/8/8/3n4/4K3 w - - 0 1", 0, "the king's attack alone does not count"},
      {"4k3/8/8/8/8/8/3n4/3RK3 w - - 0 1", 10, "a rook's attack does"},
      {"4k3/8/8/3r4/8/8/8/3RK3 w - - 0 1", 10, "rook against a loose rook: not lesser"},
      {"3rk3/8/8/8/8/8/8/3RK3 w - - 0 1", 0, "the rook d8 defended by the king"},
      {INITIAL_FEN, 0, "start"},
  };
  for (const SafetyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.why << ": " << c.fen);
    for (bool mirrored : {false, true}) {
      Board b(mirrored ? mirror_fen(c.fen) : std::string(c.fen));
      Evaluator ev;
      ev.set_weights(&w);
      ev.setup(b);
      for (const Evaluator::Plugin* p = Evaluator::plugins; p->name != nullptr; p++) {
        (ev.*(p->func))(WHITE);
        (ev.*(p->func))(BLACK);
      }
      EXPECT_EQ(ev.score_threats(mirrored ? BLACK : WHITE), c.expected) << mirrored;
    }
  }
}

// Outposts: the fourth to sixth rank, defended by an own pawn, out of reach
// of the enemy pawns on the neighbouring files now and later.
TEST(Outposts, DefendedAndOutOfThePawnsReach) {
  struct Case {
    const char* fen;
    int square;
    bool outpost;
    const char* why;
  };
  const Case cases[] = {
      {"4k3/8/8/3N4/4P3/8/8/4K3 w - - 0 1", D5, true, "defended by e4"},
      {"4k3/8/8/3N4/8/8/8/4K3 w - - 0 1", D5, false, "no defender"},
      {"4k3/2p5/8/3N4/4P3/8/8/4K3 w - - 0 1", D5, false, "c7 can come to c6"},
      {"4k3/8/4p3/3N4/4P3/8/8/4K3 w - - 0 1", D5, false, "e6 attacks it"},
      {"4k3/8/8/3N4/2p1P3/8/8/4K3 w - - 0 1", D5, true, "c4 is past it"},
      {"4k3/8/8/8/8/3N4/4P3/4K3 w - - 0 1", D3, false, "the third rank"},
      {"7k/8/3N4/2P5/8/8/8/4K3 w - - 0 1", D6, true, "the sixth rank"},
      {"4k3/3N4/2P5/8/8/8/8/4K3 w - - 0 1", D7, false, "the seventh rank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.why << ": " << c.fen);
    Board b(c.fen);
    Evaluator ev;
    ev.setup(b);
    EXPECT_EQ(ev.is_outpost(WHITE, c.square), c.outpost);
    Board m(mirror_fen(c.fen));
    Evaluator mev;
    mev.setup(m);
    EXPECT_EQ(mev.is_outpost(BLACK, c.square ^ 56), c.outpost) << "mirrored";
  }
  // The weight counts once per piece on one.
  EvalWeights w = evaltest::classic;
  Board b("4k3/8/8/3N4/4P3/8/8/4K3 w - - 0 1");
  Evaluator ev;
  ev.set_weights(&w);
  ev.setup(b);
  const int without = ev.score_knights(WHITE);
  w.knight_outpost = 17;
  EXPECT_EQ(ev.score_knights(WHITE), without + 17);
}

}  // namespace
