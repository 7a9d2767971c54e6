// Static exchange evaluation: the material a capture wins or loses when
// both sides go on recapturing on its square with their least valuable
// piece, each free to stop when that pays.
#ifndef TARNWICK_SEARCH_SEE_H
#define TARNWICK_SEARCH_SEE_H

#include <array>

#include "board/bitboard.h"
#include "board/move.h"

class Board;

// Exchange values by piece type: the material values, except that the king
// outweighs everything, so taking with it is the last word only when nothing
// guards the square.
inline constexpr int SEE_KING_VALUE = 20000;
inline constexpr std::array<int, 8> SEE_VALUE = [] {
  std::array<int, 8> v{};
  for (int p = 0; p < 8; p++) v[p] = piece_value[p];
  v[KING] = SEE_KING_VALUE;
  return v;
}();

// The exchange's result for the side to move of `board`, in centipawns,
// for a capture, an en passant capture or a promotion; a quiet move counts
// what it loses when the piece is taken on its square. Pins are ignored.
int see(const Board& board, Move move);

#endif
