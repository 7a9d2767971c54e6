// Attack tables, rotation maps and hash keys, checked against slow
// square-by-square computations.
#include <gtest/gtest.h>

#include <set>

#include "board/bitboard.h"
#include "board/board.h"

namespace {

// Lets an expected set be written as square names. Naming a square twice has no further effect,
// since its bit is simply set again.
Bitboard squares(std::initializer_list<int> list) {
  Bitboard b;
  for (int sq : list) b.setbit(sq);
  return b;
}

// Must be asked before square() is called: a file of 8 or -1 has no square of its own and would
// stand for one on another rank.
bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Slider attacks by walking the board in each direction.
Bitboard slow_slide(int sq, Bitboard occ, std::initializer_list<std::pair<int, int>> dirs) {
  // The walk starts one step away from sq, so the result never depends on whether sq itself is
  // marked as occupied. A step of {0, 0} must not be passed, as it would never leave the board.
  Bitboard b;
  for (auto [df, dr] : dirs) {
    int f = file_of(sq) + df, r = rank_of(sq) + dr;
    while (on_board(f, r)) {
      // The square is added before the occupancy test, so the first blocker counts as attacked
      // whatever its colour, and the squares behind it do not.
      b.setbit(square(f, r));
      if (occ.testbit(square(f, r))) break;
      f += df;
      r += dr;
    }
  }
  return b;
}

Bitboard slow_steps(int sq, std::initializer_list<std::pair<int, int>> dirs) {
  Bitboard b;
  for (auto [df, dr] : dirs)
    if (on_board(file_of(sq) + df, rank_of(sq) + dr))
      b.setbit(square(file_of(sq) + df, rank_of(sq) + dr));
  return b;
}

TEST(Tables, FilesAndRanks) {
  // These constants fix the numbering: A1 is bit 0, the next file is one bit higher and the next
  // rank eight bits higher.
  EXPECT_EQ(file_bb[0].value(), 0x0101010101010101ULL);
  EXPECT_EQ(file_bb[7].value(), 0x8080808080808080ULL);
  EXPECT_EQ(rank_bb[0].value(), 0xffULL);
  EXPECT_EQ(rank_bb[7].value(), 0xff00000000000000ULL);
}

TEST(Tables, PopcntTable) {
  // ASSERT ends the test at the first wrong entry instead of printing up to 65536 failures.
  for (int i = 0; i < 65536; i++) ASSERT_EQ(popcnt_table[i], __builtin_popcount(i)) << i;
}

TEST(Tables, EdgeCases) {
  EXPECT_EQ(knight_attack_bb[A1], squares({B3, C2}));
  EXPECT_EQ(knight_attack_bb[E4].popcnt(), 8);
  EXPECT_EQ(king_attack_bb[H8], squares({G8, G7, H7}));
  // A pawn on the edge file has one capture. A2 is square 8, and a plain step of +7 would wrap
  // round to 15, which is H2.
  EXPECT_EQ(pawn_capt_bb[WHITE][A2], squares({B3}));
  EXPECT_EQ(pawn_capt_bb[BLACK][A2], squares({B1}));
  EXPECT_EQ(pawn_capt_bb[WHITE][E4], squares({D5, F5}));
  // A pawn on its last rank has nothing ahead of it, so both its captures and its front span are
  // empty.
  for (int f = 0; f < 8; f++) {
    EXPECT_FALSE(pawn_capt_bb[WHITE][square(f, 7)]);
    EXPECT_FALSE(pawn_capt_bb[BLACK][square(f, 0)]);
    EXPECT_FALSE(pawn_front_bb[WHITE][square(f, 7)]);
    EXPECT_FALSE(pawn_front_bb[BLACK][square(f, 0)]);
  }
  // A ray holds the squares strictly between its two ends. It is empty for a square with itself,
  // for squares on no common line (A1 and B3) and for neighbours (A1 and B2).
  EXPECT_EQ(ray_bb[A1][H8], squares({B2, C3, D4, E5, F6, G7}));
  EXPECT_FALSE(ray_bb[A1][A1]);
  EXPECT_FALSE(ray_bb[A1][B3]);
  EXPECT_FALSE(ray_bb[A1][B2]);
  EXPECT_EQ(ray_bb[E1][H1], squares({F1, G1}));
  EXPECT_EQ(ray_bb[E1][A1], squares({B1, C1, D1}));
  EXPECT_EQ(ray_bb[H1][A8], squares({G2, F3, E4, D5, C6, B7}));
  EXPECT_EQ(ray_bb[E8][E1], squares({E7, E6, E5, E4, E3, E2}));
  // The index has one bit per file of the rank. With A1, D1 and G1 occupied, the rook on D1
  // reaches A1 on one side and stops at G1 on the other; its own bit 3 changes nothing.
  EXPECT_EQ(atk0_table[D1][(1 << 0) | (1 << 3) | (1 << 6)], squares({A1, B1, C1, E1, F1, G1}));
  EXPECT_EQ(atkl45_table[A1][0], squares({B2, C3, D4, E5, F6, G7, H8}));
  // H1 is alone on its diagonal in this direction, so whatever the index, there is nothing to
  // attack.
  for (int o = 0; o < 256; o++) EXPECT_FALSE(atkl45_table[H1][o]);
  EXPECT_EQ(atkr45_table[A8][0], squares({B7, C6, D5, E4, F3, G2, H1}));
  // The front span covers the pawn's own file and the files beside it, on the ranks still ahead.
  // On the edge file that leaves two squares per rank instead of three.
  EXPECT_EQ(pawn_front_bb[WHITE][A7], squares({A8, B8}));
  EXPECT_EQ(pawn_front_bb[BLACK][E3], squares({D2, E2, F2, D1, E1, F1}));
  EXPECT_EQ(neighbour_bb[E4], squares({D3, D4, D5, F3, F4, F5}));
  EXPECT_EQ(neighbour_bb[A1], squares({B1, B2}));
}

TEST(Tables, RotationMaps) {
  // After this rotation a file lies in one byte with the rank as offset: A1 is the lowest bit of
  // the byte at 56, H1 that of the byte at 0.
  EXPECT_EQ(rot_l90[A1], 56);
  EXPECT_EQ(rot_l90[H1], 0);
  // Diagonals are packed one after another, starting from the H1 corner: H1 takes bit 0, G1 and H2
  // take bits 1 and 2. The seven shorter ones fill 1 + 2 + ... + 7 = 28 bits, so the long diagonal
  // begins with A1 at 28.
  EXPECT_EQ(rot_l45[A1], 28);
  EXPECT_EQ(rot_l45[H1], 0);
  EXPECT_EQ(rot_l45[G1], 1);
  EXPECT_EQ(rot_l45[H2], 2);
  EXPECT_EQ(rot_l45[A8], 63);
  // The same packing for the other diagonals, starting from the A1 corner. The long one runs from
  // A8 at bit 28 to H1 at bit 35.
  EXPECT_EQ(rot_r45[A1], 0);
  EXPECT_EQ(rot_r45[A2], 1);
  EXPECT_EQ(rot_r45[B1], 2);
  EXPECT_EQ(rot_r45[H1], 35);
  EXPECT_EQ(rot_r45[A8], 28);
  EXPECT_EQ(rot_r45[H8], 63);
  // Each map is a permutation, and every line is a run of consecutive bits
  // starting at the square's shift.
  std::set<int> l90, l45, r45;
  for (int sq = 0; sq < 64; sq++) {
    l90.insert(rot_l90[sq]);
    l45.insert(rot_l45[sq]);
    r45.insert(rot_r45[sq]);
    EXPECT_EQ(rot_l90[sq] - shift_l90[sq], rank_of(sq));
    // The cast turns a negative offset into a huge number, so a single comparison checks both ends
    // of the range 0 to 7.
    EXPECT_LT((unsigned)(rot_l45[sq] - shift_l45[sq]), 8u);
    EXPECT_TRUE(mask_l45[sq] >> (rot_l45[sq] - shift_l45[sq]) & 1);
    EXPECT_TRUE(mask_r45[sq] >> (rot_r45[sq] - shift_r45[sq]) & 1);
  }
  // A set drops duplicates, so a size of 64 means that no two squares share a bit.
  EXPECT_EQ(l90.size(), 64u);
  EXPECT_EQ(l45.size(), 64u);
  EXPECT_EQ(r45.size(), 64u);
  // Running sums of the diagonal lengths 1, 2, ..., 8, ..., 2, 1: after the long diagonal at 28
  // comes 28 + 8 = 36, then 36 + 7 = 43, up to the last corner at 63.
  const int starts[15] = {0, 1, 3, 6, 10, 15, 21, 28, 36, 43, 49, 54, 58, 61, 63};
  std::set<int> l45_starts, r45_starts;
  for (int sq = 0; sq < 64; sq++) {
    l45_starts.insert(shift_l45[sq]);
    r45_starts.insert(shift_r45[sq]);
  }
  EXPECT_EQ(l45_starts, std::set<int>(starts, starts + 15));
  EXPECT_EQ(r45_starts, std::set<int>(starts, starts + 15));
}

TEST(Tables, StepAndRayTablesMatchABoardWalk) {
  for (int sq = 0; sq < 64; sq++) {
    SCOPED_TRACE(square_name[sq]);
    EXPECT_EQ(
        knight_attack_bb[sq],
        slow_steps(sq, {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}}));
    EXPECT_EQ(
        king_attack_bb[sq],
        slow_steps(sq, {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}));
    EXPECT_EQ(pawn_capt_bb[WHITE][sq], slow_steps(sq, {{-1, 1}, {1, 1}}));
    EXPECT_EQ(pawn_capt_bb[BLACK][sq], slow_steps(sq, {{-1, -1}, {1, -1}}));
    // With an empty occupancy the walks run to the edge, which is what the ray tables hold.
    Bitboard bishop = slow_slide(sq, Bitboard(), {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}});
    Bitboard rook = slow_slide(sq, Bitboard(), {{1, 0}, {-1, 0}, {0, 1}, {0, -1}});
    EXPECT_EQ(bishop_ray_bb[sq], bishop);
    EXPECT_EQ(rook_ray_bb[sq], rook);
    EXPECT_EQ(queen_ray_bb[sq], bishop | rook);
    for (int t = 0; t < 64; t++) {
      // Between: the squares that both walks from either end reach on the
      // line joining them.
      Bitboard expected;
      // This guard also keeps the walk below finite: from a square on no common line, the steps
      // would never meet t. For such pairs the expected ray stays empty.
      if (t != sq && (bishop | rook).testbit(t)) {
        // Each difference of comparisons gives the sign of the distance, -1, 0 or 1. From A1 to D4
        // both are 1, so the walk sets B2 and C3 and stops on reaching D4.
        int df = (file_of(t) > file_of(sq)) - (file_of(t) < file_of(sq));
        int dr = (rank_of(t) > rank_of(sq)) - (rank_of(t) < rank_of(sq));
        for (int f = file_of(sq) + df, r = rank_of(sq) + dr; square(f, r) != t; f += df, r += dr)
          expected.setbit(square(f, r));
      }
      ASSERT_EQ(ray_bb[sq][t], expected) << square_name[sq] << square_name[t];
    }
  }
}

// Every entry of the four rotated tables: the occupancy value is spread onto
// the real squares of the line and the attacks walked out.
TEST(Tables, RotatedAttackTablesMatchABoardWalk) {
  // The inverse maps lead from a rotated bit back to its real square. They are filled completely
  // only if each rotation is a permutation of 0 to 63.
  int inv_l90[64], inv_l45[64], inv_r45[64];
  for (int sq = 0; sq < 64; sq++) {
    inv_l90[rot_l90[sq]] = sq;
    inv_l45[rot_l45[sq]] = sq;
    inv_r45[rot_r45[sq]] = sq;
  }
  for (int sq = 0; sq < 64; sq++) {
    for (unsigned o = 0; o < 256; o++) {
      Bitboard rank_occ, file_occ, l45_occ, r45_occ;
      for (int i = 0; i < 8; i++) {
        if (!(o >> i & 1)) continue;
        rank_occ.setbit(shift_0[sq] + i);
        file_occ.setbit(inv_l90[shift_l90[sq] + i]);
        // Short diagonals have fewer than eight squares, and bits outside the mask would belong to
        // the next diagonal or lie past the array. For G1, whose line starts at bit 1 and has two
        // squares, i = 2 would already be bit 3.
        if (mask_l45[sq] >> i & 1) l45_occ.setbit(inv_l45[shift_l45[sq] + i]);
        if (mask_r45[sq] >> i & 1) r45_occ.setbit(inv_r45[shift_r45[sq] + i]);
      }
      // The index includes the bit of sq itself, so entries that differ in that bit alone must
      // hold the same attacks.
      ASSERT_EQ(atk0_table[sq][o], slow_slide(sq, rank_occ, {{1, 0}, {-1, 0}})) << sq << " " << o;
      ASSERT_EQ(atkl90_table[sq][o], slow_slide(sq, file_occ, {{0, 1}, {0, -1}})) << sq << " " << o;
      // The mask is a run of low bits, so this keeps the indexes that have no bit beyond the end
      // of the diagonal.
      if (o <= mask_l45[sq]) {
        ASSERT_EQ(atkl45_table[sq][o], slow_slide(sq, l45_occ, {{1, 1}, {-1, -1}}))
            << sq << " " << o;
      }
      if (o <= mask_r45[sq]) {
        ASSERT_EQ(atkr45_table[sq][o], slow_slide(sq, r45_occ, {{1, -1}, {-1, 1}}))
            << sq << " " << o;
      }
    }
  }
}

TEST(Tables, MasksMatchTheirDefinitions) {
  for (int sq = 0; sq < 64; sq++) {
    Bitboard white, black;
    for (int t = 0; t < 64; t++) {
      if (abs(file_of(t) - file_of(sq)) > 1) continue;
      if (rank_of(t) > rank_of(sq)) white.setbit(t);
      if (rank_of(t) < rank_of(sq)) black.setbit(t);
    }
    EXPECT_EQ(pawn_front_bb[WHITE][sq], white) << square_name[sq];
    EXPECT_EQ(pawn_front_bb[BLACK][sq], black) << square_name[sq];
    EXPECT_EQ(neighbour_bb[sq], king_attack_bb[sq] & ~file_bb[file_of(sq)]);
  }
}

TEST(HashKeys, StoredTable) {
  ASSERT_EQ(uint64_table_size, 1800);
  // Pins the start of the table, so that reordered or regenerated keys are noticed.
  EXPECT_EQ(uint64_table[0], 0xac5372998e7fa920ULL);
  EXPECT_EQ(uint64_table[1], 0x8b9287c4f3be1092ULL);
  EXPECT_EQ(uint64_table[2], 0x8014fbf5e78fe2b3ULL);
  EXPECT_EQ(uint64_table[3], 0xfa00a57c1c8aa786ULL);
  EXPECT_EQ(uint64_table[4], 0x2ec1e9271c282cf5ULL);
  // Equal keys would make two features indistinguishable, and a zero key would leave a hash
  // unchanged when combined by exclusive or.
  std::set<uint64_t> distinct(uint64_table, uint64_table + uint64_table_size);
  EXPECT_EQ(distinct.size(), 1800u);
  EXPECT_EQ(distinct.count(0), 0u);
  // Well mixed: every bit position is set in roughly half of the keys used.
  for (int bit = 0; bit < 64; bit++) {
    int n = 0;
    // 837 is the number of entries in use: 2 * 6 * 64 for pieces, 64 for en passant, 1 for the
    // side and 4 for castling. In integer arithmetic the bounds are 334 and 502, both excluded.
    for (int i = 0; i < 837; i++) n += uint64_table[i] >> bit & 1;
    EXPECT_GT(n, 837 * 40 / 100) << bit;
    EXPECT_LT(n, 837 * 60 / 100) << bit;
  }
}

TEST(HashKeys, KeysComeFromTheirEntries) {
  // The pieces fill entries 0 to 767: 384 per colour, 64 per piece type. Colour 1, piece 2, square
  // 3 is entry 384 + 128 + 3 = 515.
  for (int c = 0; c < 2; c++)
    for (int p = 0; p < 6; p++)
      for (int sq = 0; sq < 64; sq++)
        ASSERT_EQ(hashkey_piece[c][p][sq], uint64_table[384 * c + 64 * p + sq]);
  for (int sq = 0; sq < 64; sq++) EXPECT_EQ(hashkey_ep[sq], uint64_table[768 + sq]);
  EXPECT_EQ(hashkey_side, uint64_table[832]);
  EXPECT_EQ(hashkey_castle[CASTLE_WK], uint64_table[833]);
  EXPECT_EQ(hashkey_castle[CASTLE_WQ], uint64_table[834]);
  EXPECT_EQ(hashkey_castle[CASTLE_BK], uint64_table[835]);
  EXPECT_EQ(hashkey_castle[CASTLE_BQ], uint64_table[836]);
  // The index is a set of castling rights and the key is the exclusive or of the single rights'
  // keys, so no rights give 0 and 15 combines all four.
  EXPECT_EQ(hashkey_castle[0], 0u);
  EXPECT_EQ(hashkey_castle[15],
            uint64_table[833] ^ uint64_table[834] ^ uint64_table[835] ^ uint64_table[836]);
  EXPECT_EQ(hashkey_castle[CASTLE_WK | CASTLE_BQ], uint64_table[833] ^ uint64_table[836]);
}

}  // namespace
