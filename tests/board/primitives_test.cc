// Bitboard, Move and Movelist.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "board/bitboard.h"
#include "board/move.h"
#include "board/movelist.h"

namespace {

// Sets one bit per listed square, bit n for square n, counting from A1 = 0 along the ranks to H8 =
// 63. A square listed twice still gives one bit.
Bitboard squares(std::initializer_list<int> list) {
  Bitboard b;
  for (int sq : list) b.setbit(sq);
  return b;
}

// Takes the set by value, so clearing squares leaves the caller's copy alone. The loop ends
// because the square just found is cleared before the next test; without that, firstbit would
// return it again forever.
std::vector<int> walk(Bitboard b) {
  std::vector<int> out;
  while (b) {
    int sq = b.firstbit();
    out.push_back(sq);
    b.clearbit(sq);
  }
  return out;
}

TEST(Bitboard, FirstbitIsTheHighestSquare) {
  // An empty set answers -1, so the result must be tested before it serves as a square index or a
  // shift count.
  EXPECT_EQ(Bitboard().firstbit(), -1);
  EXPECT_EQ(squares({A1, H8}).firstbit(), 63);
  EXPECT_EQ(squares({A1}).firstbit(), 0);
  // H4 is 31 and A5 is 32, so these two cases sit on either side of the boundary between the
  // 32-bit halves, where a search done by halves could go wrong.
  EXPECT_EQ(squares({A1, H4}).firstbit(), H4);  // only the lower half set
  EXPECT_EQ(squares({A5, B2}).firstbit(), A5);  // lowest bit of the upper half
  EXPECT_EQ(walk(squares({A1, E4, H8})), (std::vector<int>{H8, E4, A1}));
}

TEST(Bitboard, LastbitIsTheLowestSquare) {
  EXPECT_EQ(Bitboard().lastbit(), -1);
  EXPECT_EQ(squares({A1, H8}).lastbit(), A1);
  EXPECT_EQ(squares({H8}).lastbit(), H8);
  // With the lower half empty the answer must still carry the offset of 32: A5, not A1.
  EXPECT_EQ(squares({A5, H8}).lastbit(), A5);  // only the upper half set
}

TEST(Bitboard, Popcnt) {
  EXPECT_EQ(Bitboard().popcnt(), 0);
  EXPECT_EQ(Bitboard(~0ULL).popcnt(), 64);
  EXPECT_EQ(Bitboard(0x8000000000000001ULL).popcnt(), 2);
  // Mixed patterns, with bits in both halves and at the edges of 16-bit groups, are compared with
  // the compiler's own count.
  for (uint64_t v : {0x0123456789abcdefULL, 0xffff0000ffff0000ULL, 0x0000800000010000ULL})
    EXPECT_EQ(Bitboard(v).popcnt(), __builtin_popcountll(v)) << std::hex << v;
}

TEST(Bitboard, BitOperations) {
  Bitboard b;
  b.setbit(E4);
  EXPECT_TRUE(b.testbit(E4));
  EXPECT_FALSE(b.testbit(E5));
  // E4 is file 4 on rank index 3, so 3 * 8 + 4 = 28.
  EXPECT_EQ((size_t)b, 1ULL << 28);
  b.clearbit(E4);
  EXPECT_FALSE(b);
  Bitboard x(0xf0), y(0x3c);
  // 11110000 and 00111100 share 00110000, which is 0x30; together they cover 11111100, which is
  // 0xfc.
  EXPECT_EQ((x & y).value(), 0x30u);
  EXPECT_EQ((x | y).value(), 0xfcu);
  // The complement spans all 64 bits, so squares above the low byte become set as well.
  EXPECT_EQ((~x).value(), ~0xf0ULL);
  // The compound forms change x itself: it drops to 0x30 here, and the next step adds bit 0 to
  // make 0x31.
  x &= y;
  EXPECT_EQ(x.value(), 0x30u);
  x |= Bitboard(1);
  EXPECT_EQ(x.value(), 0x31u);
}

// The word packs from in bits 0-5, to in 6-11, promote_to in 12-14, cap_ptype in 15-17 and the
// flags from bit 18. For g1f3 that is 6 + (21 << 6) + (1 << 12) + (7 << 15) + (1 << 18) = 0x79546.
TEST(Move, LayoutOfEachConstructor) {
  struct Case {
    Move move;
    uint32_t raw;
    // The mover has no field of its own: ptype is the promote_to field, except that a promotion
    // reports PAWN. A cap_ptype of 7 means nothing is taken, since 0 is already the pawn.
    int from, to, ptype, promote_to, cap_ptype;
    unsigned flags;
  } cases[] = {
      {Move::normal(G1, F3, KNIGHT), 0x00079546, G1, F3, KNIGHT, KNIGHT, 7, 1},
      {Move::capture(E4, D5, PAWN, QUEEN), (uint32_t)(E4 | D5 << 6 | 0 << 12 | 4 << 15 | 2 << 18),
       E4, D5, PAWN, PAWN, QUEEN, 2},
      {Move::promotion(E7, E8, QUEEN), (uint32_t)(E7 | E8 << 6 | 4 << 12 | 7 << 15 | 5 << 18), E7,
       E8, PAWN, QUEEN, 7, 5},
      {Move::promotion_capture(B7, A8, KNIGHT, ROOK),
       (uint32_t)(B7 | A8 << 6 | 1 << 12 | 3 << 15 | 6 << 18), B7, A8, PAWN, KNIGHT, ROOK, 6},
      {Move::enpassant(E5, D6), (uint32_t)(E5 | D6 << 6 | 0 << 12 | 0 << 15 | 8 << 18), E5, D6,
       PAWN, PAWN, PAWN, 8},
      {Move::castle(E1, G1), (uint32_t)(E1 | G1 << 6 | 5 << 12 | 7 << 15 | 16 << 18), E1, G1, KING,
       KING, 7, 16},
      {NULL_MOVE, 0x0083ffff, 63, 63, 7, 7, 7, 32},
      {Move(), 0, 0, 0, 0, 0, 0, 0},
      {Move(A2, A3, ROOK, BISHOP, 2), (uint32_t)(A2 | A3 << 6 | 3 << 12 | 2 << 15 | 2 << 18), A2,
       A3, ROOK, ROOK, BISHOP, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ((uint32_t)c.move, c.raw);
    EXPECT_EQ(c.move.from(), c.from);
    EXPECT_EQ(c.move.to(), c.to);
    EXPECT_EQ(c.move.ptype(), c.ptype);
    EXPECT_EQ(c.move.promote_to(), c.promote_to);
    EXPECT_EQ(c.move.cap_ptype(), c.cap_ptype);
    EXPECT_EQ(c.move.flags(), c.flags);
    // Each test looks at its own flag bit. En passant therefore is not is_capture, though its
    // cap_ptype is PAWN, while a capturing promotion (6 = 2 + 4) answers to both.
    EXPECT_EQ(c.move.is_capture(), (c.flags & 2) != 0);
    EXPECT_EQ(c.move.is_promotion(), (c.flags & 4) != 0);
    EXPECT_EQ(c.move.is_enpassant(), (c.flags & 8) != 0);
    EXPECT_EQ(c.move.is_castle(), (c.flags & 16) != 0);
    EXPECT_EQ(c.move.is_null(), (c.flags & 32) != 0);
    EXPECT_EQ(Move(c.raw), c.move);
  }
}

TEST(Move, FieldsAreMaskedToTheirWidth) {
  // Too large values wrap within their field instead of spilling into the next one: 64 + 5 becomes
  // 5 in six bits, 8 + 1 becomes 1 in three.
  EXPECT_EQ((uint32_t)Move(64 + 5, 64 + 6, 8 + 1, 8 + 2, 64 + 1), (uint32_t)Move(5, 6, 1, 2, 1));
  // All ones in the four lower fields plus flag 32 is the same word as NULL_MOVE.
  EXPECT_EQ((uint32_t)Move(-1, -1, -1, -1, 32), 0x0083ffffu);
}

TEST(Move, EqualityAndOrderCompareRawWords) {
  Move a(0x10), b(0x20);
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(a == Move(0x10));
  EXPECT_TRUE(a != b);
}

// Piece fields print as letters and the value 7 as a plain number. The empty move shows 'P'
// throughout because a pawn is 0.
TEST(Move, PrintDumpsEveryField) {
  struct Case {
    Move move;
    const char* text;
  } cases[] = {
      {Move::normal(G1, F3, KNIGHT),
       "mov = 0x00079546\n\tfrom = 'g1'\n\tto = 'f3'\n\tptype = 'N'\n\tpromote_to = 'N'\n"
       "\tcap_ptype = 7\n\tflags = 0x1\n"},
      {Move::promotion_capture(B7, A8, QUEEN, ROOK),
       "mov = 0x0019ce31\n\tfrom = 'b7'\n\tto = 'a8'\n\tptype = 'P'\n\tpromote_to = 'Q'\n"
       "\tcap_ptype = 'R'\n\tflags = 0x6\n"},
      {NULL_MOVE,
       "mov = 0x0083ffff\n\tfrom = 'h8'\n\tto = 'h8'\n\tptype = 7\n\tpromote_to = 7\n"
       "\tcap_ptype = 7\n\tflags = 0x20\n"},
      {Move(),
       "mov = 0x00000000\n\tfrom = 'a1'\n\tto = 'a1'\n\tptype = 'P'\n\tpromote_to = 'P'\n"
       "\tcap_ptype = 'P'\n\tflags = 0x0\n"},
  };
  for (const Case& c : cases) {
    // The capture must be closed by GetCapturedStdout before the next round opens another; gtest
    // allows one at a time.
    testing::internal::CaptureStdout();
    c.move.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
  }
}

// Coordinate text, with a small letter added for a promotion. Castling is written as the king's
// two squares.
TEST(Move, Str) {
  EXPECT_EQ(Move::normal(E2, E4, PAWN).str(), "e2e4");
  EXPECT_EQ(Move::promotion(E7, E8, KNIGHT).str(), "e7e8n");
  EXPECT_EQ(Move::promotion_capture(B2, A1, QUEEN, ROOK).str(), "b2a1q");
  EXPECT_EQ(Move::castle(E1, G1).str(), "e1g1");
  EXPECT_EQ(Move::castle(E8, C8).str(), "e8c8");
  EXPECT_EQ(Move::enpassant(E5, D6).str(), "e5d6");
  EXPECT_EQ(NULL_MOVE.str(), "h8h8");
}

TEST(Movelist, AddSizeClear) {
  Movelist list;
  EXPECT_EQ(list.size(), 0u);
  // A new list is zeroed over its whole capacity, not just up to size().
  for (int i = 0; i < MOVELIST_MAXSIZE; i++) EXPECT_EQ((uint32_t)list.moves[i], 0u);
  list.add(Move::normal(G1, F3, KNIGHT));
  // Scores sit beside the moves under the same index. The second add must leave this one alone and
  // start its own at 0.
  list.scores[0] = 77;
  list.add(Move::normal(E2, E4, PAWN));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], Move::normal(G1, F3, KNIGHT));
  EXPECT_EQ(list[1], Move::normal(E2, E4, PAWN));
  EXPECT_EQ(list.scores[0], 77);
  EXPECT_EQ(list.scores[1], 0);
  const Movelist& view = list;
  EXPECT_EQ(view[1], Move::normal(E2, E4, PAWN));
  // The non-const index hands out a reference, so the write shows through the const view too.
  list[1] = NULL_MOVE;
  EXPECT_EQ(view[1], NULL_MOVE);
  list.clear();
  EXPECT_EQ(list.size(), 0u);
}

TEST(Movelist, TheMoveAfterAFullListIsDroppedWithAWarning) {
  Movelist list;
  // Starting from 1 gives every slot a different, nonzero word, so the last one can be recognised
  // as Move(256) after the refused add.
  for (int i = 0; i < MOVELIST_MAXSIZE; i++) list.add(Move(i + 1));
  ASSERT_EQ(list.size(), 256u);
  testing::internal::CaptureStdout();
  list.add(Move::normal(G1, F3, KNIGHT));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(list.size(), 256u);
  EXPECT_EQ(list[255], Move(256));
  // The source file's ending and line number are left open so that edits there do not break the
  // test. regex_match must cover the whole output, so a second warning would fail.
  std::regex expected(
      "warning: movelist\\.[ch]+:[0-9]+: Movelist::add: movelist is full, move not added:\n"
      "mov = 0x00079546\n\tfrom = 'g1'\n\tto = 'f3'\n\tptype = 'N'\n\tpromote_to = 'N'\n"
      "\tcap_ptype = 7\n\tflags = 0x1\n");
  EXPECT_TRUE(std::regex_match(out, expected)) << out;
}

}  // namespace
