// Squares, colours, piece types and the 64-bit square set with its attack
// tables.
#ifndef TARNWICK_BOARD_BITBOARD_H
#define TARNWICK_BOARD_BITBOARD_H

#include <array>
#include <cstddef>
#include <cstdint>

// Squares: 8 * rank + file, a1 = 0, h1 = 7, a8 = 56, h8 = 63; -1 is no square.
enum : int {
  A1,
  B1,
  C1,
  D1,
  E1,
  F1,
  G1,
  H1,
  A2,
  B2,
  C2,
  D2,
  E2,
  F2,
  G2,
  H2,
  A3,
  B3,
  C3,
  D3,
  E3,
  F3,
  G3,
  H3,
  A4,
  B4,
  C4,
  D4,
  E4,
  F4,
  G4,
  H4,
  A5,
  B5,
  C5,
  D5,
  E5,
  F5,
  G5,
  H5,
  A6,
  B6,
  C6,
  D6,
  E6,
  F6,
  G6,
  H6,
  A7,
  B7,
  C7,
  D7,
  E7,
  F7,
  G7,
  H7,
  A8,
  B8,
  C8,
  D8,
  E8,
  F8,
  G8,
  H8
};

inline constexpr int WHITE = 0;
inline constexpr int BLACK = 1;

inline constexpr int PAWN = 0;
inline constexpr int KNIGHT = 1;
inline constexpr int BISHOP = 2;
inline constexpr int ROOK = 3;
inline constexpr int QUEEN = 4;
inline constexpr int KING = 5;

// Letters of the piece types, indexed by type; white in upper case.
inline constexpr char piece_char[] = "PNBRQK";
inline constexpr char piece_char_lower[] = "pnbrqk";
// Material values by piece type code: the one table of piece values, which
// the material count, the exchange evaluator and the move ordering share.
// The king counts nothing, nor do codes 6 and 7 (a move's "no piece").
inline constexpr int piece_value[8] = {100, 300, 325, 500, 900, 0, 0, 0};

// "a1" .. "h8" in square order.
extern const char* const square_name[64];

constexpr int square(int file, int rank) { return 8 * rank + file; }
constexpr int file_of(int sq) { return sq & 7; }
constexpr int rank_of(int sq) { return sq >> 3; }
// a1 is dark, h1 and a8 are light.
constexpr bool is_light_square(int sq) { return ((file_of(sq) + rank_of(sq)) & 1) != 0; }

// Bit counts of every 16-bit value.
extern uint8_t popcnt_table[65536];

// Rotated occupancy: the bit of each square in the three rotated sets, and
// the shift and mask that cut out the line through a square.
//   left 90: bit 8 * (7 - file) + rank, so a file is one byte (a1 = 56, h1 = 0);
//   left 45: the a1-h8-direction diagonals one after another, h1 = bit 0,
//            g1 = 1, h2 = 2, ..., a1..h8 = bits 28..35, ..., a8 = 63;
//   right 45: the h1-a8-direction ones, a1 = 0, a2 = 1, b1 = 2, ...,
//            a8..h1 = bits 28..35, ..., h8 = 63.
// Within a diagonal the square on the lowest file comes first.
namespace rotation {
// Start bit and length of diagonal k (0..14): lengths 1, 2, .., 8, .., 2, 1.
constexpr int diagonal_length(int k) { return 8 - (k < 7 ? 7 - k : k - 7); }
constexpr int diagonal_start(int k) {
  int start = 0;
  for (int i = 0; i < k; i++) start += diagonal_length(i);
  return start;
}
constexpr int l45_diagonal(int sq) { return 7 - (file_of(sq) - rank_of(sq)); }
constexpr int r45_diagonal(int sq) { return file_of(sq) + rank_of(sq); }
constexpr int l45_position(int sq) { return file_of(sq) < rank_of(sq) ? file_of(sq) : rank_of(sq); }
constexpr int r45_position(int sq) {
  return r45_diagonal(sq) <= 7 ? file_of(sq) : file_of(sq) - (r45_diagonal(sq) - 7);
}
template <typename T, typename F>
constexpr std::array<T, 64> by_square(F f) {
  std::array<T, 64> t{};
  for (int sq = 0; sq < 64; sq++) t[sq] = (T)f(sq);
  return t;
}
}  // namespace rotation

inline constexpr std::array<int, 64> rot_l90 =
    rotation::by_square<int>([](int sq) { return 8 * (7 - file_of(sq)) + rank_of(sq); });
inline constexpr std::array<int, 64> rot_l45 = rotation::by_square<int>([](int sq) {
  return rotation::diagonal_start(rotation::l45_diagonal(sq)) + rotation::l45_position(sq);
});
inline constexpr std::array<int, 64> rot_r45 = rotation::by_square<int>([](int sq) {
  return rotation::diagonal_start(rotation::r45_diagonal(sq)) + rotation::r45_position(sq);
});
inline constexpr std::array<int, 64> shift_0 =
    rotation::by_square<int>([](int sq) { return 8 * rank_of(sq); });
inline constexpr std::array<int, 64> shift_l90 =
    rotation::by_square<int>([](int sq) { return 56 - 8 * file_of(sq); });
inline constexpr std::array<int, 64> shift_l45 = rotation::by_square<int>(
    [](int sq) { return rotation::diagonal_start(rotation::l45_diagonal(sq)); });
inline constexpr std::array<int, 64> shift_r45 = rotation::by_square<int>(
    [](int sq) { return rotation::diagonal_start(rotation::r45_diagonal(sq)); });
inline constexpr std::array<unsigned, 64> mask_l45 = rotation::by_square<unsigned>(
    [](int sq) { return (1u << rotation::diagonal_length(rotation::l45_diagonal(sq))) - 1; });
inline constexpr std::array<unsigned, 64> mask_r45 = rotation::by_square<unsigned>(
    [](int sq) { return (1u << rotation::diagonal_length(rotation::r45_diagonal(sq))) - 1; });

// The single bit of each square, plain (1 << sq) and in each rotated set
// (1 << rot_...); a table load is cheaper than a shift by a variable count.
inline constexpr std::array<uint64_t, 64> bit_0 =
    rotation::by_square<uint64_t>([](int sq) { return 1ULL << sq; });
inline constexpr std::array<uint64_t, 64> bit_l90 =
    rotation::by_square<uint64_t>([](int sq) { return 1ULL << rot_l90[sq]; });
inline constexpr std::array<uint64_t, 64> bit_l45 =
    rotation::by_square<uint64_t>([](int sq) { return 1ULL << rot_l45[sq]; });
inline constexpr std::array<uint64_t, 64> bit_r45 =
    rotation::by_square<uint64_t>([](int sq) { return 1ULL << rot_r45[sq]; });

static_assert(rot_l90[A1] == 56 && rot_l90[H1] == 0);
static_assert(rot_l45[A1] == 28 && rot_l45[H1] == 0 && rot_l45[G1] == 1 && rot_l45[H2] == 2 &&
              rot_l45[A8] == 63);
static_assert(rot_r45[A1] == 0 && rot_r45[A2] == 1 && rot_r45[B1] == 2 && rot_r45[H1] == 35 &&
              rot_r45[A8] == 28 && rot_r45[H8] == 63);

// A set of squares, bit i for square i. Walks go from h8 down to a1.
class Bitboard {
 public:
  constexpr Bitboard() : bb(0) {}
  constexpr explicit Bitboard(uint64_t raw) : bb(raw) {}

  bool testbit(int sq) const { return (bb >> sq) & 1; }
  void setbit(int sq) { bb |= 1ULL << sq; }
  void clearbit(int sq) { bb &= ~(1ULL << sq); }

  Bitboard operator&(Bitboard o) const { return Bitboard(bb & o.bb); }
  Bitboard operator|(Bitboard o) const { return Bitboard(bb | o.bb); }
  Bitboard operator^(Bitboard o) const { return Bitboard(bb ^ o.bb); }
  Bitboard operator~() const { return Bitboard(~bb); }
  Bitboard& operator&=(Bitboard o) {
    bb &= o.bb;
    return *this;
  }
  Bitboard& operator|=(Bitboard o) {
    bb |= o.bb;
    return *this;
  }
  Bitboard& operator^=(Bitboard o) {
    bb ^= o.bb;
    return *this;
  }
  bool operator==(Bitboard o) const { return bb == o.bb; }
  bool operator!=(Bitboard o) const { return bb != o.bb; }

  operator size_t() const { return bb; }
  uint64_t value() const { return bb; }

  // Index of the highest set bit, -1 for the empty set.
  int firstbit() const { return bb ? 63 - __builtin_clzll(bb) : -1; }
  // Index of the lowest set bit, -1 for the empty set.
  int lastbit() const { return bb ? __builtin_ctzll(bb) : -1; }

  int popcnt() const {
    return popcnt_table[bb & 0xffff] + popcnt_table[(bb >> 16) & 0xffff] +
           popcnt_table[(bb >> 32) & 0xffff] + popcnt_table[bb >> 48];
  }

  // Sliding attacks from sq; each is called on the matching occupancy set
  // (atk0 on the plain one, atkl90 on the left-90 one and so on).
  Bitboard atk0(int sq) const;
  Bitboard atkl90(int sq) const;
  Bitboard atkl45(int sq) const;
  Bitboard atkr45(int sq) const;

  // Builds every attack table (not the hash keys: Board::init does those).
  static void init();

 private:
  uint64_t bb;
};

extern Bitboard file_bb[8];
extern Bitboard rank_bb[8];
extern Bitboard knight_attack_bb[64];
extern Bitboard king_attack_bb[64];
extern Bitboard bishop_ray_bb[64];
extern Bitboard rook_ray_bb[64];
extern Bitboard queen_ray_bb[64];
extern Bitboard pawn_capt_bb[2][64];
// Squares strictly between two squares on one line; empty otherwise.
extern Bitboard ray_bb[64][64];
extern Bitboard pawn_front_bb[2][64];
extern Bitboard neighbour_bb[64];

// Sliding attacks by line occupancy: [square][occupancy of the line's bits].
extern Bitboard atk0_table[64][256];
extern Bitboard atkl90_table[64][256];
extern Bitboard atkl45_table[64][256];
extern Bitboard atkr45_table[64][256];

// The lookups read compact copies of the tables above: the two end squares
// of a line never change what a slider on it attacks, so only the inner
// bits of the line's occupancy index them (64 entries per square instead of
// 256), which keeps the tables the search touches four times smaller.
extern Bitboard atk0_inner[64][64];
extern Bitboard atkl90_inner[64][64];
extern Bitboard atkl45_inner[64][64];
extern Bitboard atkr45_inner[64][64];
inline constexpr std::array<unsigned, 64> inner_mask_l45 =
    rotation::by_square<unsigned>([](int sq) { return (mask_l45[sq] >> 2) & 63; });
inline constexpr std::array<unsigned, 64> inner_mask_r45 =
    rotation::by_square<unsigned>([](int sq) { return (mask_r45[sq] >> 2) & 63; });
// The shift to a line's inner bits; a one-square diagonal has none (mask 0),
// and its shift stays below 64.
inline constexpr std::array<int, 64> inner_shift_l45 =
    rotation::by_square<int>([](int sq) { return shift_l45[sq] < 63 ? shift_l45[sq] + 1 : 63; });
inline constexpr std::array<int, 64> inner_shift_r45 =
    rotation::by_square<int>([](int sq) { return shift_r45[sq] < 63 ? shift_r45[sq] + 1 : 63; });

inline Bitboard Bitboard::atk0(int sq) const {
  return atk0_inner[sq][(bb >> (shift_0[sq] + 1)) & 63];
}
inline Bitboard Bitboard::atkl90(int sq) const {
  return atkl90_inner[sq][(bb >> (shift_l90[sq] + 1)) & 63];
}
inline Bitboard Bitboard::atkl45(int sq) const {
  return atkl45_inner[sq][(bb >> inner_shift_l45[sq]) & inner_mask_l45[sq]];
}
inline Bitboard Bitboard::atkr45(int sq) const {
  return atkr45_inner[sq][(bb >> inner_shift_r45[sq]) & inner_mask_r45[sq]];
}

// The builders Bitboard::init runs, in this order after the count, file and
// rank tables.
void init_attack_bb();
void init_pawn_capt_bb();
void init_ray_bb();
void init_masks();
void init_rot_atk();

#endif
