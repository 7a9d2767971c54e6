// Attack queries on the position.
#include "board/board.h"

Bitboard Board::pawn_captures(int sq, int c) const {
  Bitboard targets = pawn_capt_bb[c][sq];
  Bitboard result = targets & blocker;
  if (epsq >= 0 && targets.testbit(epsq)) result.setbit(epsq);
  return result;
}

Bitboard Board::pawn_noncaptures(int sq, int c) const {
  Bitboard result;
  int step = c == WHITE ? 8 : -8;
  int one = sq + step;
  if (one < 0 || one > 63 || blocker.testbit(one)) return result;
  result.setbit(one);
  if (rank_of(sq) == (c == WHITE ? 1 : 6) && !blocker.testbit(one + step))
    result.setbit(one + step);
  return result;
}

Bitboard Board::attackers(int sq, int c) const {
  const Bitboard* mine = piece_bb[c];
  Bitboard rook = rook_attacks(sq), bishop = bishop_attacks(sq);
  return (pawn_capt_bb[!c][sq] & mine[PAWN]) | (knight_attack_bb[sq] & mine[KNIGHT]) |
         (bishop & mine[BISHOP]) | (rook & mine[ROOK]) | ((rook | bishop) & mine[QUEEN]) |
         (king_attack_bb[sq] & mine[KING]);
}

Bitboard Board::pinned(int sq, int c) const {
  const Bitboard* theirs = piece_bb[!c];
  Bitboard result;
  // A slider pins when exactly one piece, and no piece of its own colour,
  // stands between it and sq on a line it moves along.
  auto scan = [&](Bitboard sliders, Bitboard line) {
    for (Bitboard b = sliders & line; b;) {
      int s = b.firstbit();
      b.clearbit(s);
      Bitboard between = ray_bb[s][sq] & line;
      Bitboard in_way = between & blocker;
      if (in_way.popcnt() == 1 && !(in_way & colour_bb[!c])) result |= in_way;
    }
  };
  scan(theirs[BISHOP] | theirs[QUEEN], bishop_ray_bb[sq]);
  scan(theirs[ROOK] | theirs[QUEEN], rook_ray_bb[sq]);
  return result;
}
