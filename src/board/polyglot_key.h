// Polyglot opening book keys and move codes: the position key and the 16-bit
// move of the .bin book format, apart from the engine's own hash keys.
#ifndef TARNWICK_BOARD_POLYGLOT_KEY_H
#define TARNWICK_BOARD_POLYGLOT_KEY_H

#include <cstdint>

#include "board/board.h"
#include "board/move.h"

inline constexpr int POLYGLOT_RANDOM_COUNT = 781;
// The format's fixed random numbers; polyglot_random.cc gives the index rule.
extern const uint64_t polyglot_random64[POLYGLOT_RANDOM_COUNT];

// The Polyglot key of the position: the numbers of its pieces, its castling
// rights and the side to move, and of the en passant file only when a pawn
// of the side to move stands beside the pawn that has just moved two squares.
uint64_t polyglot_key(const Board& board);

// The move as a book entry holds it: bits 0-5 the to-square, 6-11 the
// from-square, 12-14 the promotion (0 none, 1 knight, 2 bishop, 3 rook,
// 4 queen); castling is written as the king taking its own rook (e1h1,
// e1a1, e8h8, e8a8).
uint16_t polyglot_move_code(Move move);
// The legal move of the board that `code` stands for, or no move (raw 0)
// when it stands for none.
Move polyglot_move(const Board& board, uint16_t code);

#endif
