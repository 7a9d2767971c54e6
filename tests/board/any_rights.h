// A board with the castling rights a FEN names, whatever its placement.
// No FEN gives such a board any more (rights need their king and rook at
// home), but the generator and the move parser must not trust the rights.
#ifndef TARNWICK_TESTS_BOARD_ANY_RIGHTS_H
#define TARNWICK_TESTS_BOARD_ANY_RIGHTS_H

#include <sstream>
#include <string>

#include "board/board.h"

inline Board with_any_rights(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, rights, ep, half, full;
  in >> placement >> side >> rights >> ep >> half >> full;
  const std::string rest = " " + ep + " " + half + " " + full;
  Board target(placement + " " + side + " -" + rest);
  Board b("r3k2r/8/8/8/8/8/8/R3K2R " + side + " " + rights + rest);
  for (int sq = 0; sq < 64; sq++)
    if (b.color_at(sq) >= 0) b.remove_piece(sq, b.color_at(sq), b.piece_at(sq));
  for (int sq = 0; sq < 64; sq++)
    if (target.color_at(sq) >= 0) b.place_piece(sq, target.color_at(sq), target.piece_at(sq));
  return b;
}

#endif
