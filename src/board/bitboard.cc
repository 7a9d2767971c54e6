// The attack tables, built once at start-up.
#include "board/bitboard.h"

const char* const square_name[64] = {
    "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1", "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2",
    "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3", "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4",
    "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5", "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6",
    "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7", "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8"};

uint8_t popcnt_table[65536];
Bitboard file_bb[8];
Bitboard rank_bb[8];
Bitboard knight_attack_bb[64];
Bitboard king_attack_bb[64];
Bitboard bishop_ray_bb[64];
Bitboard rook_ray_bb[64];
Bitboard queen_ray_bb[64];
Bitboard pawn_capt_bb[2][64];
Bitboard ray_bb[64][64];
Bitboard pawn_front_bb[2][64];
Bitboard neighbour_bb[64];
Bitboard atk0_table[64][256];
Bitboard atkl90_table[64][256];
Bitboard atkl45_table[64][256];
Bitboard atkr45_table[64][256];
Bitboard atk0_inner[64][64];
Bitboard atkl90_inner[64][64];
Bitboard atkl45_inner[64][64];
Bitboard atkr45_inner[64][64];

namespace {

// The builders step over a 0x88 board: index 16 * rank + file, off the board
// exactly when index & 0x88 is set, so no step wraps round an edge.
int to_0x88(int sq) { return 16 * rank_of(sq) + file_of(sq); }
int square_0x88[128];

void init_square_0x88() {
  for (int i = 0; i < 128; i++) square_0x88[i] = (i & 0x88) ? -1 : 8 * (i >> 4) + (i & 7);
}

Bitboard steps(int sq, const int* dirs, int ndirs, bool slide) {
  Bitboard b;
  for (int d = 0; d < ndirs; d++) {
    for (int i = to_0x88(sq) + dirs[d]; !(i & 0x88); i += dirs[d]) {
      b.setbit(square_0x88[i]);
      if (!slide) break;
    }
  }
  return b;
}

}  // namespace

void init_attack_bb() {
  static const int knight_dirs[8] = {-31, -33, 31, 33, -18, 18, -14, 14};
  static const int king_dirs[8] = {-1, 1, -16, 16, -15, 15, -17, 17};
  static const int diag_dirs[4] = {-15, 15, -17, 17};
  static const int line_dirs[4] = {-1, 1, -16, 16};
  for (int sq = 0; sq < 64; sq++) {
    knight_attack_bb[sq] = steps(sq, knight_dirs, 8, false);
    king_attack_bb[sq] = steps(sq, king_dirs, 8, false);
    bishop_ray_bb[sq] = steps(sq, diag_dirs, 4, true);
    rook_ray_bb[sq] = steps(sq, line_dirs, 4, true);
    queen_ray_bb[sq] = bishop_ray_bb[sq] | rook_ray_bb[sq];
  }
}

void init_pawn_capt_bb() {
  static const int white_dirs[2] = {15, 17};
  static const int black_dirs[2] = {-15, -17};
  for (int sq = 0; sq < 64; sq++) {
    pawn_capt_bb[WHITE][sq] = steps(sq, white_dirs, 2, false);
    pawn_capt_bb[BLACK][sq] = steps(sq, black_dirs, 2, false);
  }
}

void init_ray_bb() {
  for (int a = 0; a < 64; a++) {
    for (int b = 0; b < 64; b++) {
      ray_bb[a][b] = Bitboard();
      if (a == b) continue;
      int fa = file_of(a), ra = rank_of(a), fb = file_of(b), rb = rank_of(b);
      int step;
      if (ra == rb) step = fb > fa ? 1 : -1;
      else if (fa == fb) step = rb > ra ? 16 : -16;
      else if (bishop_ray_bb[a].testbit(b))
        step = rb > ra ? (fb > fa ? 17 : 15) : (fb > fa ? -15 : -17);
      else continue;
      for (int i = to_0x88(a) + step; square_0x88[i] != b; i += step)
        ray_bb[a][b].setbit(square_0x88[i]);
    }
  }
}

void init_masks() {
  for (int sq = 0; sq < 64; sq++) {
    int f = file_of(sq), r = rank_of(sq);
    Bitboard files = file_bb[f];
    if (f > 0) files |= file_bb[f - 1];
    if (f < 7) files |= file_bb[f + 1];
    Bitboard above, below;
    for (int i = r + 1; i < 8; i++) above |= rank_bb[i];
    for (int i = 0; i < r; i++) below |= rank_bb[i];
    pawn_front_bb[WHITE][sq] = files & above;
    pawn_front_bb[BLACK][sq] = files & below;
    neighbour_bb[sq] = king_attack_bb[sq] & ~file_bb[f];
  }
}

namespace {

// Attacks along one line of n squares from position pos, bit i of occ telling
// whether position i is occupied; squares[] turns positions into squares.
// Whether a position lies between pos and another is read off ray_bb of the
// first rank, where position and square coincide.
Bitboard line_attacks(const int* squares, int n, int pos, unsigned occ) {
  Bitboard b;
  for (int i = 0; i < n; i++) {
    if (i == pos) continue;
    if ((ray_bb[pos][i].value() & occ) == 0) b.setbit(squares[i]);
  }
  return b;
}

}  // namespace

void init_rot_atk() {
  // The inverse maps: which square sits at each rotated bit.
  int inv_l90[64], inv_l45[64], inv_r45[64];
  for (int sq = 0; sq < 64; sq++) {
    inv_l90[rot_l90[sq]] = sq;
    inv_l45[rot_l45[sq]] = sq;
    inv_r45[rot_r45[sq]] = sq;
  }
  for (int sq = 0; sq < 64; sq++) {
    int rank_squares[8], file_squares[8], l45_squares[8], r45_squares[8];
    for (int i = 0; i < 8; i++) {
      rank_squares[i] = shift_0[sq] + i;
      file_squares[i] = inv_l90[shift_l90[sq] + i];
    }
    int l45_len = __builtin_popcount(mask_l45[sq]);
    int r45_len = __builtin_popcount(mask_r45[sq]);
    for (int i = 0; i < l45_len; i++) l45_squares[i] = inv_l45[shift_l45[sq] + i];
    for (int i = 0; i < r45_len; i++) r45_squares[i] = inv_r45[shift_r45[sq] + i];
    int rank_pos = file_of(sq);
    int file_pos = rank_of(sq);
    int l45_pos = rot_l45[sq] - shift_l45[sq];
    int r45_pos = rot_r45[sq] - shift_r45[sq];
    for (unsigned occ = 0; occ < 256; occ++) {
      atk0_table[sq][occ] = line_attacks(rank_squares, 8, rank_pos, occ);
      atkl90_table[sq][occ] = line_attacks(file_squares, 8, file_pos, occ);
      atkl45_table[sq][occ] = line_attacks(l45_squares, l45_len, l45_pos, occ & mask_l45[sq]);
      atkr45_table[sq][occ] = line_attacks(r45_squares, r45_len, r45_pos, occ & mask_r45[sq]);
    }
    for (unsigned inner = 0; inner < 64; inner++) {
      atk0_inner[sq][inner] = atk0_table[sq][inner << 1];
      atkl90_inner[sq][inner] = atkl90_table[sq][inner << 1];
      atkl45_inner[sq][inner] = atkl45_table[sq][(inner << 1) & mask_l45[sq]];
      atkr45_inner[sq][inner] = atkr45_table[sq][(inner << 1) & mask_r45[sq]];
    }
  }
}

void Bitboard::init() {
  // The count table. Cleared on this thread: an OpenMP region here would
  // start the runtime's team of one thread per core, which then idles for
  // the life of the process.
  for (int i = 0; i < 65536; i++) popcnt_table[i] = 0;
  for (int i = 0; i < 65536; i++)
    for (int bit = 0; bit < 16; bit++)
      if (i & (1 << bit)) popcnt_table[i]++;
  for (int i = 0; i < 8; i++) {
    file_bb[i] = Bitboard(0x0101010101010101ULL << i);
    rank_bb[i] = Bitboard(0xffULL << (8 * i));
  }
  init_square_0x88();
  init_attack_bb();
  init_pawn_capt_bb();
  init_ray_bb();
  init_masks();
  init_rot_atk();
}
