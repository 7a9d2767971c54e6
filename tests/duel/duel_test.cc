// The match runner's game-end rules, its reading of engine output and time
// controls, and its statistics against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/board.h"
#include "duel/core.h"

namespace {

using duel::End;

// Plays the moves (SAN or coordinates) from the position; each must be legal.
duel::Referee play(const std::string& fen, const std::vector<std::string>& moves) {
  Board b;
  // EXPECT is used because gtest's ASSERT macros return without a value, which a function
  // returning a Referee does not allow.
  EXPECT_TRUE(b.parse_fen(fen)) << fen;
  duel::Referee ref(b);
  for (const std::string& text : moves) {
    // Text is read against the referee's current position, so each move has to be made before the
    // next can be parsed.
    Move m = ref.parse(text);
    EXPECT_NE(m, Move()) << text;
    // EXPECT does not stop the loop; the break keeps the empty move from being played.
    if (m == Move()) break;
    ref.make_move(m);
  }
  return ref;
}

// The rows come in near pairs around each rule. A clock of 99 plus the quiet Ra2 reaches 100 plies
// and draws, 98 plus Ra2 does not, and a mate on the hundredth ply outranks the draw.
TEST(DuelReferee, GameEndTable) {
  struct Case {
    const char* name;
    const char* fen;
    // An empty list judges the FEN's own position. In the eight-move knight shuffle the start
    // position stands at plies 0, 4 and 8, so the starting position has to be counted as an
    // occurrence.
    std::vector<std::string> moves;
    // In the en passant row the same placement stands after plies 1, 5 and 9, but the first has
    // the extra capture, so just two count and the game goes on. For material, c1 and f8 are both
    // dark squares and draw, while c8 is light and does not.
    End expected;
  } cases[] = {
      {"open position", INITIAL_FEN, {"e4", "e5"}, End::NONE},
      {"fool's mate", INITIAL_FEN, {"f3", "e5", "g4", "Qh4"}, End::BLACK_MATES},
      {"white mates", "7k/8/6K1/8/8/8/8/1Q6 w - - 0 1", {"Qb8"}, End::WHITE_MATES},
      {"stalemate", "7k/8/6Q1/8/8/8/8/7K b - - 0 1", {}, End::STALEMATE},
      {"fifty moves", "8/8/8/4k3/8/8/8/R3K3 w - - 99 80", {"Ra2"}, End::FIFTY_MOVES},
      {"ninety-nine plies", "8/8/8/4k3/8/8/8/R3K3 w - - 98 80", {"Ra2"}, End::NONE},
      {"mate on the hundredth ply", "7k/8/6K1/8/8/8/8/1Q6 w - - 99 80", {"Qb8"}, End::WHITE_MATES},
      {"third occurrence",
       INITIAL_FEN,
       {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8"},
       End::REPETITION},
      {"second occurrence",
       INITIAL_FEN,
       {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1"},
       End::NONE},
      // After e4 no black pawn can take en passant: the position counts as
      // the same as the later ones without an en passant square.
      {"repetition after a double step",
       INITIAL_FEN,
       {"e4", "Nf6", "Nf3", "Ng8", "Ng1", "Nf6", "Nf3", "Ng8", "Ng1"},
       End::REPETITION},
      // Here d5xe6 is possible after e7e5, so that first position differs.
      {"en passant possible",
       "4k3/4p3/8/3P4/8/8/8/4K2N b - - 0 1",
       {"e5", "Ng3", "Ke7", "Nh1", "Ke8", "Ng3", "Ke7", "Nh1", "Ke8"},
       End::NONE},
      {"bare kings", "8/8/8/4k3/8/8/8/4K3 w - - 0 1", {}, End::MATERIAL},
      {"capture to bare kings", "8/8/8/4k3/8/8/r7/1K6 w - - 0 1", {"Kxa2"}, End::MATERIAL},
      {"king and knight", "8/8/8/4k3/8/8/8/4KN2 w - - 0 1", {}, End::MATERIAL},
      {"king and bishop", "8/8/8/4k3/8/8/8/4KB2 w - - 0 1", {}, End::MATERIAL},
      {"bishops on one colour", "5b2/8/8/4k3/8/8/8/2B1K3 w - - 0 1", {}, End::MATERIAL},
      {"bishops on both colours", "2b5/8/8/4k3/8/8/8/2B1K3 w - - 0 1", {}, End::NONE},
      {"knight against knight", "5n2/8/8/4k3/8/8/8/4KN2 w - - 0 1", {}, End::NONE},
      {"knight against bishop", "5b2/8/8/4k3/8/8/8/4KN2 w - - 0 1", {}, End::NONE},
      {"two knights", "8/8/8/4k3/8/8/8/3NKN2 w - - 0 1", {}, End::NONE},
      {"a pawn", "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", {}, End::NONE},
  };
  for (const Case& c : cases) {
    duel::Referee ref = play(c.fen, c.moves);
    // The verdict is asked for once, after the last move, so a row says nothing about the
    // positions on the way.
    EXPECT_EQ(ref.end(), c.expected) << c.name;
  }
}

// Move() is the answer for unusable text. Its raw word is 0, which reads as a1a1, so it cannot be
// mistaken for a legal move.
TEST(DuelReferee, ParsesOnlyLegalMoves) {
  duel::Referee ref = play("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {});
  // Coordinates and SAN are both accepted, for castling as well as for plain moves.
  EXPECT_NE(ref.parse("e1g1"), Move());
  EXPECT_NE(ref.parse("O-O-O"), Move());
  EXPECT_NE(ref.parse("Rb1"), Move());
  EXPECT_NE(ref.parse("a1b1"), Move());
  EXPECT_EQ(ref.parse("e1e3"), Move());
  EXPECT_EQ(ref.parse("a8a7"), Move());  // a black piece
  // Well-formed SAN is still refused when no such piece is on the board.
  EXPECT_EQ(ref.parse("Qd1"), Move());
  EXPECT_EQ(ref.parse(""), Move());
  EXPECT_EQ(ref.parse("garbage"), Move());
  // The knight on e2 stands between its king and the rook on e4. The step to c3 fits a knight's
  // move, so only the test of legality can refuse it.
  duel::Referee pinned = play("4k3/8/8/8/4r3/8/4N3/4K3 w - - 0 1", {});
  EXPECT_EQ(pinned.parse("e2c3"), Move());  // leaves the king in check
}

TEST(DuelReferee, BareKingCannotWinOnTime) {
  Board b("8/8/8/4k3/8/8/4P3/4K3 w - - 0 1");
  // The colour names the side whose own men are looked at: black has nothing but the king, while
  // white still has the e2 pawn.
  EXPECT_TRUE(b.bare_king(BLACK));
  EXPECT_FALSE(b.bare_king(WHITE));
}

// Text gives seconds and the parsed fields hold milliseconds, so 10+0.1 becomes 10000 and 100. In
// 40/90 the first number is a count of moves and the second the time for them.
TEST(DuelProtocol, TimeControls) {
  struct Case {
    const char* text;
    bool ok;
    duel::TcKind kind;
    double base_ms, inc_ms;
    int moves;
    // The command sent to the engine goes back to minutes and seconds, 90 seconds becoming 1:30,
    // with the increment in seconds. A fixed time per move uses st instead of level.
    const char* level;
  } cases[] = {
      {"10+0.1", true, duel::TcKind::INCREMENT, 10000, 100, 0, "level 0 0:10 0.1"},
      {"120+2", true, duel::TcKind::INCREMENT, 120000, 2000, 0, "level 0 2:00 2"},
      {"60", true, duel::TcKind::INCREMENT, 60000, 0, 0, "level 0 1:00 0"},
      {"40/20", true, duel::TcKind::MOVES, 20000, 0, 40, "level 40 0:20 0"},
      {"40/90", true, duel::TcKind::MOVES, 90000, 0, 40, "level 40 1:30 0"},
      {"st=1", true, duel::TcKind::FIXED, 1000, 0, 0, "st 1"},
      {"st=0.5", true, duel::TcKind::FIXED, 500, 0, 0, "st 0.5"},
  };
  for (const Case& c : cases) {
    duel::TimeControl tc;
    // ASSERT, because the checks below read fields that a failed parse need not have filled.
    ASSERT_EQ(duel::parse_tc(c.text, tc), c.ok) << c.text;
    EXPECT_EQ(tc.kind, c.kind) << c.text;
    EXPECT_DOUBLE_EQ(tc.base_ms, c.base_ms) << c.text;
    // A fixed time has no increment, so the field is not held to a value there.
    if (c.kind != duel::TcKind::FIXED) {
      EXPECT_DOUBLE_EQ(tc.inc_ms, c.inc_ms) << c.text;
    }
    EXPECT_EQ(tc.moves, c.moves) << c.text;
    EXPECT_EQ(duel::level_command(tc), c.level) << c.text;
  }
  // A missing number, a zero time, an unknown separator and trailing text are all refused; 10+0.1x
  // must not pass as 10+0.1.
  for (const char* bad :
       {"", "abc", "10+", "+1", "0+1", "40/", "/20", "x/20", "st=", "st=0", "10+0.1x", "10-1"}) {
    duel::TimeControl tc;
    EXPECT_FALSE(duel::parse_tc(bad, tc)) << bad;
  }
}

TEST(DuelProtocol, EngineOutput) {
  const std::string f = "feature myname=\"Some Engine 1.0\" san=1 usermove=1 done=0";
  EXPECT_EQ(duel::feature_value(f, "myname"), "Some Engine 1.0");
  EXPECT_EQ(duel::feature_value(f, "san"), "1");
  EXPECT_EQ(duel::feature_value(f, "done"), "0");
  // The key has to match as a whole word: name must not be found inside myname. An absent feature
  // gives an empty string.
  EXPECT_EQ(duel::feature_value(f, "name"), "");
  EXPECT_EQ(duel::feature_value("feature done=1", "done"), "1");

  int depth = 0, score = 0;
  // The line starts with depth and then score; the numbers after them are not returned.
  EXPECT_TRUE(duel::thinking_score("12 -35 140 2000000 1. e4 e5", depth, score));
  EXPECT_EQ(depth, 12);
  EXPECT_EQ(score, -35);
  EXPECT_TRUE(duel::thinking_score("  3  29995     0     1315  Qf3xf2", depth, score));
  EXPECT_EQ(score, 29995);
  EXPECT_FALSE(duel::thinking_score("move e2e4", depth, score));
  // This begins with a digit like a thinking line, yet it is a result and must not be read as
  // depth 1.
  EXPECT_FALSE(duel::thinking_score("1-0 {White mates}", depth, score));
  EXPECT_FALSE(duel::thinking_score("", depth, score));

  // UCI values are found by keyword, so seldepth 20 must not replace depth 14.
  EXPECT_TRUE(duel::uci_info_score(
      "info depth 14 seldepth 20 multipv 1 score cp -23 nodes 9 pv e2e4", depth, score));
  EXPECT_EQ(depth, 14);
  EXPECT_EQ(score, -23);
  EXPECT_TRUE(duel::uci_info_score("info depth 9 score mate 3 pv h5f7", depth, score));
  // A mate is turned into a score of 100000 less its distance, so nearer mates rank higher: 100000
  // - 3 = 99997. Being mated in 2 mirrors this as -99998.
  EXPECT_EQ(score, 99997);
  EXPECT_TRUE(duel::uci_info_score("info depth 9 score mate -2 pv h5f7", depth, score));
  EXPECT_EQ(score, -99998);
  EXPECT_TRUE(duel::uci_info_score("info score cp 15 lowerbound", depth, score));
  // The call before left 9 here; a line without a depth resets it to 0 rather than keeping the old
  // value.
  EXPECT_EQ(depth, 0);
  EXPECT_FALSE(duel::uci_info_score("info depth 3 currmove e2e4 currmovenumber 1", depth, score));
  EXPECT_FALSE(duel::uci_info_score("bestmove e2e4", depth, score));

  // The claim is given in white's half points: 2 for a win, 1 for a draw, 0 for a loss, and -1
  // when the line claims nothing.
  EXPECT_EQ(duel::claim_of("1-0 {White mates}", BLACK), 2);
  EXPECT_EQ(duel::claim_of("0-1 {Black mates}", WHITE), 0);
  EXPECT_EQ(duel::claim_of("1/2-1/2 {Draw by repetition}", WHITE), 1);
  // Resigning names no winner, so the second argument, the side that spoke, decides. A written
  // result such as 1-0 stands whoever sends it.
  EXPECT_EQ(duel::claim_of("resign", WHITE), 0);
  EXPECT_EQ(duel::claim_of("resign", BLACK), 2);
  EXPECT_EQ(duel::claim_of("move e2e4", WHITE), -1);
  // A longer word that merely begins with resign is no claim.
  EXPECT_EQ(duel::claim_of("resignation is not an option", WHITE), -1);
}

TEST(DuelStats, EloAndScore) {
  EXPECT_DOUBLE_EQ(duel::elo_to_score(0), 0.5);
  // A score of 10/11 is odds of 10 to 1, and 400 * log10(10) = 400. Likewise 0.75 is odds of 3 to
  // 1, about 190.8.
  EXPECT_NEAR(duel::score_to_elo(10.0 / 11.0), 400, 1e-9);
  EXPECT_NEAR(duel::score_to_elo(0.75), 190.849, 1e-3);
  EXPECT_NEAR(duel::score_to_elo(0.25), -190.849, 1e-3);
  EXPECT_NEAR(duel::score_to_elo(duel::elo_to_score(123.4)), 123.4, 1e-9);
  // A perfect or empty score has no finite rating difference, so callers must be ready for
  // infinity.
  EXPECT_TRUE(std::isinf(duel::score_to_elo(1)));
  EXPECT_TRUE(std::isinf(duel::score_to_elo(0)));
}

TEST(DuelStats, EloMarginAndLos) {
  // 60 wins, 40 losses, 100 draws: 55%, per-game variance 0.1225.
  duel::Wld r;
  r.w = 60, r.l = 40, r.d = 100;
  duel::EloEstimate e = duel::elo_estimate(r);
  EXPECT_NEAR(e.elo, 34.860, 1e-3);
  // Half the width of the 95% interval after its ends are turned into Elo: 0.55 ± 0.0485 gives
  // about 1.0 and 69.4, and half their distance is 34.16.
  EXPECT_NEAR(e.margin, 34.159, 1e-3);
  // Draws do not enter here: (60 - 40) / sqrt(60 + 40) = 2 standard deviations.
  EXPECT_NEAR(duel::los(r), 0.97725, 1e-5);  // erf(sqrt(2))

  // The same 115 pairs' points as in SequentialTest below.
  duel::Penta p;
  const int counts[5] = {5, 20, 50, 30, 10};
  for (int i = 0; i < 5; i++) p.c[i] = counts[i];
  // The pairs earn 10 + 50 + 45 + 20 = 125 of 230 points, a score of 0.5435, or 30.3 Elo.
  EXPECT_NEAR(duel::elo_estimate(p).elo, 30.288, 1e-3);
  EXPECT_NEAR(duel::elo_estimate(p).margin, 30.873, 1e-3);
  EXPECT_EQ(duel::elo_estimate(duel::Penta()).margin, 0);

  duel::Wld even;
  even.w = 10, even.l = 10, even.d = 0;
  EXPECT_NEAR(duel::elo_estimate(even).elo, 0, 1e-9);
  EXPECT_NEAR(duel::los(even), 0.5, 1e-12);
  duel::Wld none;
  // With no games there is nothing to divide by, so the estimate is level, with no margin and an
  // even likelihood.
  EXPECT_EQ(duel::elo_estimate(none).elo, 0);
  EXPECT_EQ(duel::elo_estimate(none).margin, 0);
  EXPECT_EQ(duel::los(none), 0.5);
}

TEST(DuelStats, SequentialTest) {
  // The bounds are log(beta / (1 - alpha)) and log((1 - beta) / alpha), here log(0.05 / 0.95) and
  // its mirror.
  EXPECT_NEAR(duel::sprt_lower(0.05, 0.05), -2.944439, 1e-6);
  EXPECT_NEAR(duel::sprt_upper(0.05, 0.05), 2.944439, 1e-6);
  // Unequal error rates pin the argument order: alpha first gives 0.95 / 0.1 = 9.5, while swapped
  // it would be 18.
  EXPECT_NEAR(duel::sprt_upper(0.1, 0.05), std::log(9.5), 1e-12);

  duel::Wld r;
  r.w = 60, r.l = 40, r.d = 100;
  // The two Elo values become expected scores, 0.5 and about 0.5072. The ratio grows with the
  // games played and with the distance of the actual 0.55 from their midpoint, over the per-game
  // variance of 0.1225.
  EXPECT_NEAR(duel::llr(r, 0, 5), 0.545093, 1e-6);
  // Pairs scoring 0, 0.5, 1, 1.5 and 2 points.
  duel::Penta p;
  const int counts[5] = {5, 20, 50, 30, 10};
  for (int i = 0; i < 5; i++) p.c[i] = counts[i];
  // Here one pair is one sample, so 115 samples with the variance of pair scores enter, not 230
  // separate games.
  EXPECT_NEAR(duel::llr(p, 0, 5), 0.570002, 1e-6);
  EXPECT_NEAR(duel::llr(p, -5, 0), 0.672839, 1e-6);
  // A losing record speaks against the gain, an equal one slightly too.
  duel::Wld losing;
  losing.w = 40, losing.l = 60, losing.d = 100;
  EXPECT_NEAR(duel::llr(losing, 0, 5), -0.629614, 1e-6);
  duel::Wld equal;
  equal.w = 50, equal.l = 50, equal.d = 100;
  // An even score of 0.5 lies just under the midpoint of about 0.5036 between the two hypotheses,
  // hence the small negative value.
  EXPECT_NEAR(duel::llr(equal, 0, 5), -0.041415, 1e-6);
  // Every game lost: decisive, though the outcomes do not vary.
  duel::Wld lost;
  lost.l = 30;
  // The sample variance is zero here, so a plain division by it would fail; the result still has
  // to pass the lower bound.
  EXPECT_LT(duel::llr(lost, 0, 5), duel::sprt_lower(0.05, 0.05));
  duel::Wld won;
  won.w = 30;
  EXPECT_GT(duel::llr(won, 0, 5), duel::sprt_upper(0.05, 0.05));
  // No games give exactly 0, which lies between the bounds and decides nothing.
  EXPECT_EQ(duel::llr(duel::Wld(), 0, 5), 0);
  EXPECT_EQ(duel::llr(duel::Penta(), 0, 5), 0);
}

}  // namespace
