#include "search/see.h"

#include <gtest/gtest.h>

#include "board/board.h"

namespace {

TEST(See, ExchangesOnOneSquare) {
  struct Case {
    const char* fen;
    const char* move;
    int value;
  };
  const Case cases[] = {
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", 100},       // free pawn
      {"4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", 0},       // pawn for pawn
      {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "Nxd5", -200},    // knight for pawn
      {"4k3/3r4/8/3p4/8/8/3R4/4K3 w - - 0 1", "Rxd5", -400},    // rook for pawn
      {"4k3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "Rd2xd5", 100},  // the rook behind wins it back
      {"4k3/8/5n2/3p4/8/1B6/Q7/4K3 w - - 0 1", "Bxd5", 75},     // queen behind the bishop
      {"4k3/3q4/8/3p4/8/8/3Q4/3RK3 w - - 0 1", "Qxd5", 100},    // the rook stands behind the queen
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", 100},       // en passant
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8=Q", 800},         // free promotion
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8=Q", -100},       // the rook takes the queen
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "bxa8=Q", 1300},     // rook and promotion
      {"4k3/8/8/8/8/8/3R4/4K3 w - - 0 1", "Rd5", 0},            // quiet move to a safe square
      {"4k3/2p5/8/8/8/8/3R4/4K3 w - - 0 1", "Rd6", -500},       // quiet move into a pawn's reach
  };
  for (const Case& c : cases) {
    Board board(c.fen);
    Move m = board.parse_move(c.move);
    ASSERT_NE((uint32_t)m, 0u) << c.fen << " " << c.move;
    EXPECT_EQ(see(board, m), c.value) << c.fen << " " << c.move;
  }
  // Pins and legality are left out: a king taking a guarded pawn is as
  // bad as losing it.
  Board board("4k3/8/8/8/4p3/3p4/3K4/8 w - - 0 1");
  EXPECT_EQ(see(board, Move::capture(D2, D3, KING, PAWN)), 100 - SEE_VALUE[KING]);
}

TEST(See, ColourSymmetric) {
  // The same exchange with the colours swapped has the same value.
  Board white("4k3/8/5n2/3p4/8/1B6/Q7/4K3 w - - 0 1");
  Board black("4k3/q7/1b6/8/3P4/5N2/8/4K3 b - - 0 1");
  EXPECT_EQ(see(white, white.parse_move("Bxd5")), see(black, black.parse_move("Bxd4")));
}

}  // namespace
