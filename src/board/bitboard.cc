#include "board/bitboard.h"

const char* const square_name[64] = {
    "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1", "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2",
    "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3", "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4",
    "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5", "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6",
    "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7", "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8"};

uint8_t popcnt_table[65536];
const int rot_l90[64] = {};
const int rot_l45[64] = {};
const int rot_r45[64] = {};
const int shift_0[64] = {};
const int shift_l90[64] = {};
const int shift_l45[64] = {};
const int shift_r45[64] = {};
const unsigned mask_l45[64] = {};
const unsigned mask_r45[64] = {};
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

void init_attack_bb() {}
void init_pawn_capt_bb() {}
void init_ray_bb() {}
void init_masks() {}
void init_rot_atk() {}
void Bitboard::init() {}
