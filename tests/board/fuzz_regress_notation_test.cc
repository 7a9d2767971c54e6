// Inputs found by the fuzz targets (fuzz/), kept as regression cases.
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/movelist.h"

namespace {

struct ParseCase {
  const char* fen;
  const char* text;
  const char* expect;  // str() of the move the direct parser must give
};

// A FEN may name an en passant square that a pawn can also reach by a
// push (fuzz_pgn: the FEN tag "4k3/1P6/8/2pP4/8/8/6p1/4K2R w K d6 0 1").
// The push is a plain move and must be read as one from coordinates.
TEST(FuzzRegress, PushOntoNamedEnPassantSquare) {
  const ParseCase cases[] = {
      {"4k3/1P6/8/2pP4/8/8/6p1/4K2R w K d6 0 1", "d5d6", "d5d6"},
      {"4k3/1P6/8/2pP4/8/8/6p1/4K2R w K d6 0 1", "d6", "d5d6"},
      {"4k3/8/8/8/2p5/8/8/4K3 b - c3 0 1", "c4c3", "c4c3"},
      // A real en passant capture still reads as one.
      {"4k3/8/8/2pP4/8/8/8/4K3 w - c6 0 1", "d5c6", "d5c6"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.text);
    // The claims without a passed pawn are no longer read from a user, but
    // the move parser must still cope with a board that holds one.
    Board b(c.fen);
    Move m = b.parse_move_direct(c.text);
    ASSERT_NE(m, Move());
    EXPECT_EQ(m.str(), c.expect);
    EXPECT_EQ(m, b.parse_move(m.str()));
    EXPECT_EQ(m.is_enpassant(), std::string(c.text) == "d5c6");
  }
}

}  // namespace
