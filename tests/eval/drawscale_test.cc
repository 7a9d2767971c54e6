// Endings that are near-draws despite the material: their scores are
// scaled toward 0, while a close twin that is won keeps its score.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "board/board.h"
#include "eval/eval.h"
#include "eval_test_util.h"

namespace {

using evaltest::mirror_fen;

int full_eval(const Board& b) {
  Evaluator ev;
  return ev.eval(b, -100000, 100000, -1);
}

// The scale of the side with more material (white in every FEN below).
int white_scale(const std::string& fen) { return Evaluator::draw_scale(Board(fen), WHITE); }

struct Twin {
  const char* what;
  const char* drawish;  // white ahead, but the ending is a near-draw
  const char* won;      // a similar position white wins
};

const Twin twins[] = {
    {"rook and bishop against rook", "4k3/8/8/8/3r4/8/2B5/R3K3 w - - 0 1",
     "4k3/8/8/8/3r4/8/2BP4/R3K3 w - - 0 1"},
    {"bishop and knight against knight", "4k3/8/8/5n2/8/8/2B5/4KN2 w - - 0 1",
     "4k3/8/8/8/8/8/2B5/4KN2 w - - 0 1"},
    {"minor against minor", "4k3/8/8/5n2/8/8/2B5/4K3 w - - 0 1",
     "4k3/8/8/5n2/8/8/2BPP3/4K3 w - - 0 1"},
    {"rook against bishop", "4k3/8/8/8/3b4/8/8/R3K3 w - - 0 1", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"},
    {"queen and pawn against queen", "4k3/8/8/8/8/3q4/4P3/3QK3 w - - 0 1",
     "4k3/8/8/8/8/3r4/4P3/3QK3 w - - 0 1"},
    {"bishops of opposite colours, a pawn up", "4k3/1pb2p2/8/8/8/2P5/1P3PB1/4K3 w - - 0 1",
     "4k3/1p3p2/8/8/8/2P5/1P3PB1/4K3 w - - 0 1"},
    {"two knights against a bare king", "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1",
     "4k3/8/8/8/8/8/8/1B2KN2 w - - 0 1"},
    {"wrong bishop, king in the corner", "k7/8/8/P7/8/8/3B4/4K3 w - - 0 1",
     "k7/8/8/P7/8/8/4B3/4K3 w - - 0 1"},
    {"rook pawn, king in front of it", "1k6/8/8/P7/8/8/8/4K3 w - - 0 1",
     "8/8/8/P7/8/4k3/8/4K3 w - - 0 1"},
};

TEST(DrawScale, NearDrawsScaleTowardZeroAndTheirWonTwinsDoNot) {
  for (const Twin& t : twins) {
    SCOPED_TRACE(t.what);
    const int drawish = white_scale(t.drawish), won = white_scale(t.won);
    EXPECT_LE(drawish, Evaluator::SCALE_FULL / 2) << t.drawish;
    EXPECT_EQ(won, Evaluator::SCALE_FULL) << t.won;
    // The whole score shrinks with the scale, for either side to move and
    // for the colours reversed.
    const Board d(t.drawish), w(t.won);
    EXPECT_LT(std::abs(full_eval(d)), 100) << t.drawish;
    EXPECT_GT(full_eval(w), 150) << t.won;
    EXPECT_EQ(full_eval(Board(mirror_fen(t.drawish))), full_eval(d));
    EXPECT_EQ(Evaluator::draw_scale(Board(mirror_fen(t.drawish)), BLACK), drawish);
  }
}

// Only the side with at least as much material is scaled: a score that
// favours the other side stays whole.
TEST(DrawScale, TheSideBehindInMaterialIsNeverScaled) {
  const Board b("4k3/8/8/8/3r4/8/2B5/R3K3 w - - 0 1");  // rook and bishop against rook
  EXPECT_LT(Evaluator::draw_scale(b, WHITE), Evaluator::SCALE_FULL);
  EXPECT_EQ(Evaluator::draw_scale(b, BLACK), Evaluator::SCALE_FULL);
  // Equal material: either side may be the one that cannot win.
  const Board even("4k3/8/8/5b2/8/8/8/2B1K3 w - - 0 1");
  EXPECT_EQ(Evaluator::draw_scale(even, WHITE), Evaluator::draw_scale(even, BLACK));
  EXPECT_LT(Evaluator::draw_scale(even, WHITE), Evaluator::SCALE_FULL);
}

// Opposite-coloured bishops: the more extra pawns and passed pawns, the
// less the score is scaled; three extra pawns or bishops of one colour are
// not scaled at all.
TEST(DrawScale, OppositeBishopsScaleLessWithMoreExtraAndPassedPawns) {
  struct Pair {
    const char* more;  // better winning chances
    const char* less;
  };
  const Pair pairs[] = {
      // Two pawns up against one, neither with a passer.
      {"4k3/1pb5/8/8/8/2P5/1PP3B1/4K3 w - - 0 1", "4k3/1pb5/8/8/8/8/1PP3B1/4K3 w - - 0 1"},
      // A pawn up, with a passer and without.
      {"4k3/1pb5/8/8/8/8/1P3PB1/4K3 w - - 0 1", "4k3/1pb5/8/8/8/8/1PP3B1/4K3 w - - 0 1"},
      // Three pawns up against two.
      {"4k3/2b5/8/8/8/8/1PPP2B1/4K3 w - - 0 1", "4k3/1pb5/8/8/8/2P5/1PP3B1/4K3 w - - 0 1"},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.more);
    EXPECT_GT(white_scale(p.more), white_scale(p.less));
    EXPECT_LT(white_scale(p.less), Evaluator::SCALE_FULL);
  }
  EXPECT_EQ(white_scale("4k3/2b5/8/8/8/8/1PPP2B1/4K3 w - - 0 1"), Evaluator::SCALE_FULL);
  // Bishops of one colour.
  EXPECT_EQ(white_scale("4k3/1p1b4/8/8/8/8/1PP3B1/4K3 w - - 0 1"), Evaluator::SCALE_FULL);
}

// The lazy exits stay sound with a scale: whatever the window, a bound
// the evaluation returns lies on the same side of it as the full score.
TEST(DrawScale, LazyExitsAgreeWithTheScaledFullScore) {
  for (const Twin& t : twins) {
    for (const char* fen : {t.drawish, t.won}) {
      SCOPED_TRACE(fen);
      const Board b(fen);
      const int full = full_eval(b);
      for (int alpha = -1200; alpha <= 1200; alpha += 25) {
        Evaluator ev;
        const int beta = alpha + 1;
        const int s = ev.eval(b, alpha, beta, -1);
        if (full >= beta) {
          EXPECT_GE(s, beta) << alpha;
        } else {
          EXPECT_LE(s, alpha) << alpha;
        }
      }
    }
  }
}

}  // namespace
