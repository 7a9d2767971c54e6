#include "board/board.h"

Bitboard Board::pawn_captures(int sq, int c) const { return Bitboard(); }
bool Board::is_attacked(int sq, int c) const { return false; }
Bitboard Board::attackers(int sq, int c) const { return Bitboard(); }
Bitboard Board::pinned(int sq, int c) const { return Bitboard(); }
Bitboard Board::pawn_noncaptures(int sq, int c) const { return Bitboard(); }
