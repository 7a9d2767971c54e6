// Polyglot keys against the values the book format publishes, and the move
// codes of its entries in both directions.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "any_rights.h"
#include "board/board.h"
#include "board/polyglot_key.h"
#include "common/board_after.h"

namespace {

Board after(const std::string& moves) { return testutil::board_after(moves); }

TEST(PolyglotKey, PublishedValues) {
  struct Case {
    const char* moves;
    uint64_t key;
  } cases[] = {
      {"", 0x463b96181691fc9cULL},
      {"e2e4", 0x823c9b50fd114196ULL},
      {"e2e4 d7d5", 0x0756b94461c50fb0ULL},
      {"e2e4 d7d5 e4e5", 0x662fafb965db29d4ULL},
      // White's pawn on e5 beside f5: the en passant file counts.
      {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ULL},
      {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1ULL},
      {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9ULL},
      {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3c8123ea7b067637ULL},
      {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5c3f9b829b279560ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moves);
    EXPECT_EQ(polyglot_key(after(c.moves)), c.key);
  }
}

// A double step with no capturing pawn beside it leaves the key as if there
// were no en passant square, though the board (and FEN) has one.
TEST(PolyglotKey, EnPassantFileOnlyWithACapturer) {
  Board b = after("e2e4");
  EXPECT_NE(b.get_epsq(), -1);
  Board same(b.get_fen().replace(b.get_fen().find(" e3 "), 4, " - "));
  EXPECT_EQ(polyglot_key(b), polyglot_key(same));

  // A pinned capturer still counts: only the pawns' places matter. Here
  // e4xf3 would expose the black king to the rook.
  Board real_pin("8/8/8/8/k3pP1R/8/8/4K3 b - f3 0 1");
  Board real_pin_no_ep("8/8/8/8/k3pP1R/8/8/4K3 b - - 0 1");
  EXPECT_NE(polyglot_key(real_pin), polyglot_key(real_pin_no_ep));
}

// Claims of a FEN that the position cannot back count for nothing: a
// castling right without its rook at home, an en passant square on the
// wrong rank or with no pawn in front of it.
TEST(PolyglotKey, FenClaimsWithoutPieces) {
  struct Case {
    const char* claimed;
    const char* plain;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w Kq - 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
      {"4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"},
      {"4k3/8/8/8/8/8/8/R3K1R1 w KQ - 0 1", "4k3/8/8/8/8/8/8/R3K1R1 w Q - 0 1"},
      {"4k3/8/8/8/3Pp3/8/8/4K3 w - e3 0 1", "4k3/8/8/8/3Pp3/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1", "4k3/8/8/3P4/8/8/8/4K3 w - - 0 1"},
  };
  // The FEN reader refuses rights without their rook, so such boards are
  // built by hand: the key must not trust them either.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claimed);
    Board claimed, plain;
    if (!claimed.parse_fen(c.claimed)) claimed = with_any_rights(c.claimed);
    ASSERT_TRUE(plain.parse_fen(c.plain));
    EXPECT_EQ(polyglot_key(claimed), polyglot_key(plain));
  }
}

TEST(PolyglotMove, CodesBothWays) {
  struct Case {
    const char* fen;
    const char* move;
    uint16_t code;
  } cases[] = {
      {INITIAL_FEN, "e2e4", (12 << 6) | 28},
      {INITIAL_FEN, "g1f3", (6 << 6) | 21},
      // Castling as the king taking its own rook.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", (4 << 6) | 7},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", (4 << 6) | 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", (60 << 6) | 63},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", (60 << 6) | 56},
      // The king's plain step to f1 is not castling.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", (4 << 6) | 5},
      // Promotions: 1 knight .. 4 queen, also with a capture.
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", (1 << 12) | (48 << 6) | 56},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8b", (2 << 12) | (48 << 6) | 56},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8r", (3 << 12) | (48 << 6) | 56},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", (4 << 12) | (48 << 6) | 57},
      // En passant as the pawn's diagonal step.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", (36 << 6) | 43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    Board b(c.fen);
    Move m = b.parse_move(c.move);
    ASSERT_NE(static_cast<uint32_t>(m), 0u);
    EXPECT_EQ(polyglot_move_code(m), c.code);
    EXPECT_EQ(polyglot_move(b, c.code), m);
  }
}

// Codes that stand for no legal move give no move.
TEST(PolyglotMove, CodesOfNoLegalMove) {
  Board start(INITIAL_FEN);
  const uint16_t codes[] = {
      0,                           // a1a1
      (12 << 6) | 36,              // e2e5
      (52 << 6) | 36,              // e7e5 with white to move
      (4 << 6) | 6,                // e1g1 through pieces
      (4 << 6) | 7,                // e1h1, the same as castling
      (1 << 12) | (12 << 6) | 28,  // e2e4 as a promotion
      (5 << 12) | (12 << 6) | 28,  // promotion field 5
      0x8000 | (12 << 6) | 28,     // bit 15 set
  };
  for (uint16_t code : codes)
    EXPECT_EQ(static_cast<uint32_t>(polyglot_move(start, code)), 0u) << code;
  // A castling written as the king's two steps is not the format's.
  Board castle("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_EQ(static_cast<uint32_t>(polyglot_move(castle, (4 << 6) | 6)), 0u);
}

}  // namespace
