#include "search/see.h"

#include "board/board.h"

// Every piece of both colours that attacks sq through the occupancy occ;
// the sliders are found by looking along their lines, so a piece taken out
// of occ uncovers the one behind it.
static Bitboard attackers_through(const Board& b, int sq, Bitboard occ) {
  Bitboard att = (pawn_capt_bb[BLACK][sq] & b.get_pawns(WHITE)) |
                 (pawn_capt_bb[WHITE][sq] & b.get_pawns(BLACK)) |
                 (knight_attack_bb[sq] & (b.get_knights(WHITE) | b.get_knights(BLACK))) |
                 (king_attack_bb[sq] & (b.get_kings(WHITE) | b.get_kings(BLACK)));
  Bitboard queens = b.get_queens(WHITE) | b.get_queens(BLACK);
  Bitboard diagonal =
      (b.get_bishops(WHITE) | b.get_bishops(BLACK) | queens) & bishop_ray_bb[sq] & occ;
  Bitboard straight = (b.get_rooks(WHITE) | b.get_rooks(BLACK) | queens) & rook_ray_bb[sq] & occ;
  for (Bitboard s = diagonal | straight; s;) {
    int from = s.firstbit();
    s.clearbit(from);
    if (!(ray_bb[from][sq] & occ)) att.setbit(from);
  }
  return att & occ;
}

int see(const Board& b, Move m) {
  const int from = m.from(), to = m.to();
  int side = b.get_side();
  Bitboard occ = b.get_blocker();
  occ.clearbit(from);

  int gain[40];
  int d = 0;
  gain[0] = 0;
  if (m.is_enpassant()) {
    gain[0] = SEE_VALUE[PAWN];
    occ.clearbit(side == WHITE ? to - 8 : to + 8);
  } else if (m.is_capture()) {
    gain[0] = SEE_VALUE[m.cap_ptype()];
  }
  // The piece standing on the square, which the next capture wins.
  int on_square = m.ptype();
  if (m.is_promotion()) {
    gain[0] += SEE_VALUE[m.promote_to()] - SEE_VALUE[PAWN];
    on_square = m.promote_to();
  }

  Bitboard att = attackers_through(b, to, occ);
  int stm = !side;
  for (;;) {
    Bitboard mine = att & b.get_pieces(stm);
    if (!mine) break;
    int p = PAWN;
    Bitboard which;
    for (; p <= KING; p++) {
      which = mine & b.get_piece_bb(stm, p);
      if (which) break;
    }
    d++;
    gain[d] = SEE_VALUE[on_square] - gain[d - 1];
    // Neither side can do better than stopping here.
    if ((-gain[d - 1] > gain[d] ? -gain[d - 1] : gain[d]) < 0 || d == 39) break;
    int sq = which.firstbit();
    occ.clearbit(sq);
    att = attackers_through(b, to, occ);
    on_square = p;
    stm = !stm;
  }
  while (d > 0) {
    int mine = -gain[d - 1], theirs = gain[d];
    gain[d - 1] = -(mine > theirs ? mine : theirs);
    d--;
  }
  return gain[0];
}
