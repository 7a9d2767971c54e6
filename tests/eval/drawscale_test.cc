// The balances that are hard to win keep only part of their score; the
// cases are narrow, so their neighbours that are won keep all of it.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "eval/eval.h"
#include "eval_test_util.h"

namespace {

using evaltest::mirror_fen;

struct Case {
  const char* fen;
  int scale;
};

const Case cases[] = {
    // Rook and bishop against rook, bishop and knight against a minor.
    {"7r/8/4k3/8/8/2B5/3R4/4K3 w - - 0 1", 8},
    {"4k3/8/8/8/8/8/8/1NB1K1n1 w - - 0 1", 8},
    {"4k3/8/8/8/8/8/8/1NB1K1b1 b - - 0 1", 8},
    // Rook and knight against rook; rook against a minor, alone or with a
    // rook a side besides: the exchange up without pawns.
    {"7r/8/4k3/8/8/2N5/3R4/4K3 w - - 0 1", 8},
    {"8/8/3nk3/8/8/8/8/3RK3 w - - 0 1", 8},
    {"8/8/4k3/2b5/8/8/8/3RK3 b - - 0 1", 8},
    {"r7/8/3nk3/8/8/8/3R4/3RK3 b - - 0 1", 8},
    // ... but not with a pawn, nor with the rook and bishop against a
    // minor, two minors against a rook, or the exchange and a minor up.
    {"7r/8/4k3/8/8/2B5/3R2P1/4K3 w - - 0 1", 64},
    {"7n/8/4k3/8/8/2B5/3R4/4K3 w - - 0 1", 64},
    {"8/8/3nk3/8/8/8/3P4/3RK3 w - - 0 1", 64},
    {"8/8/4k3/8/8/8/8/2BNK2r w - - 0 1", 64},
    {"8/8/3nk3/8/8/8/8/2NRK3 w - - 0 1", 64},
    {"r7/8/3nk3/8/8/8/3R4/2NRK3 w - - 0 1", 64},
    {"r7/8/4k3/8/8/8/3R4/3RK3 w - - 0 1", 64},  // two rooks against one
    // Queen and pawn against queen; two pawns are another matter.
    {"3qk3/8/8/8/8/8/4P3/3QK3 w - - 0 1", 32},
    {"3qk3/8/8/8/8/8/4PP2/3QK3 w - - 0 1", 64},
    // Bishops of opposite colours with a pawn between them at most.
    {"4k3/5b2/8/3p4/3P4/2P5/1B6/4K3 w - - 0 1", 32},
    {"4k3/2b5/8/3p4/3P4/2P5/1B6/4K3 w - - 0 1", 64},   // same colour
    {"4k3/5b2/8/8/3P4/2P5/1B6/4K3 w - - 0 1", 64},     // two pawns up
    {"4k3/5b2/8/3p4/3P4/2P5/1B6/R3K3 w - - 0 1", 64},  // a rook besides
    // Rook pawns with the defending king at the corner: with a bishop
    // of the wrong colour, or none.
    {"7k/8/8/7P/8/8/8/3BK3 w - - 0 1", 2},
    {"8/6k1/8/7P/7P/8/8/4K3 b - - 0 1", 2},
    {"7k/8/8/7P/8/8/8/2B1K3 w - - 0 1", 64},  // the bishop controls h8
    {"8/8/5k2/7P/8/8/8/3BK3 w - - 0 1", 64},  // the king is too far
    {"7k/8/8/6PP/8/8/8/3BK3 w - - 0 1", 64},  // a g-pawn besides
    // Nothing to do with any of them.
    {INITIAL_FEN, 64},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 64},
};

TEST(DrawScale, NarrowCasesOnlyAndTheSameForTheMirroredTwin) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    EXPECT_EQ(Evaluator::draw_scale(Board(c.fen)), c.scale);
    EXPECT_EQ(Evaluator::draw_scale(Board(mirror_fen(c.fen))), c.scale);
  }
}

// The scaled score is the whole evaluation's, so it is not cut short by a
// lazy exit on material, whatever the window.
TEST(DrawScale, TheScoreIsScaledInEveryWindow) {
  evaltest::init_tables();
  const Board b("7k/8/8/7P/7P/7P/8/3BK3 w - - 0 1");  // three pawns and a bishop up
  ASSERT_EQ(Evaluator::draw_scale(b), 2);
  Evaluator ev;
  const int exact = ev.eval(b, -100000, 100000, -1);
  EXPECT_LT(exact, 40);
  for (int alpha : {-1000, -100, 0, 10, 100, 500, 1000}) {
    SCOPED_TRACE(alpha);
    EXPECT_EQ(ev.eval(b, alpha, alpha + 1, -1), exact);
  }
}

}  // namespace
