#include "search/see.h"

#include "board/board.h"

namespace {

// The attackers of one square as an exchange on it goes on. The first set
// comes from the board's own slider lookups; after that only the sliders
// standing behind a piece that has left can join, so only those are looked
// at, and only along the line the piece left.
struct Attackers {
  Bitboard att;     // every piece of both colours that attacks the square now
  Bitboard hidden;  // sliders on its lines with something in front of them
  Bitboard occ;     // what is still on the board
  int sq;

  Attackers(const Board& b, int sq_) : occ(b.get_blocker()), sq(sq_) {
    Bitboard queens = b.get_queens(WHITE) | b.get_queens(BLACK);
    Bitboard diagonal = (b.get_bishops(WHITE) | b.get_bishops(BLACK) | queens) & bishop_ray_bb[sq];
    Bitboard straight = (b.get_rooks(WHITE) | b.get_rooks(BLACK) | queens) & rook_ray_bb[sq];
    att = (pawn_capt_bb[BLACK][sq] & b.get_pawns(WHITE)) |
          (pawn_capt_bb[WHITE][sq] & b.get_pawns(BLACK)) |
          (knight_attack_bb[sq] & (b.get_knights(WHITE) | b.get_knights(BLACK))) |
          (king_attack_bb[sq] & (b.get_kings(WHITE) | b.get_kings(BLACK))) |
          (b.bishop_attacks(sq) & diagonal) | (b.rook_attacks(sq) & straight);
    hidden = (diagonal | straight) & ~att;
  }

  // The piece on `gone` leaves the board.
  void remove(int gone) {
    occ.clearbit(gone);
    att.clearbit(gone);
    if (!hidden) return;
    // Behind it can only be a slider on the same line through both squares.
    Bitboard line = bishop_ray_bb[sq].testbit(gone) ? bishop_ray_bb[gone] : rook_ray_bb[gone];
    for (Bitboard s = hidden & line; s;) {
      int from = s.firstbit();
      s.clearbit(from);
      if (ray_bb[from][sq].testbit(gone) && !(ray_bb[from][sq] & occ)) {
        att.setbit(from);
        hidden.clearbit(from);
      }
    }
  }
};

}  // namespace

int see(const Board& b, Move m) {
  const int from = m.from(), to = m.to();
  int side = b.get_side();
  Attackers a(b, to);
  a.remove(from);

  int gain[40];
  int d = 0;
  gain[0] = 0;
  if (m.is_enpassant()) {
    gain[0] = SEE_VALUE[PAWN];
    a.remove(side == WHITE ? to - 8 : to + 8);
  } else if (m.is_capture()) {
    gain[0] = SEE_VALUE[m.cap_ptype()];
  }
  // The piece standing on the square, which the next capture wins.
  int on_square = m.ptype();
  if (m.is_promotion()) {
    gain[0] += SEE_VALUE[m.promote_to()] - SEE_VALUE[PAWN];
    on_square = m.promote_to();
  }

  int stm = !side;
  for (;;) {
    Bitboard mine = a.att & b.get_pieces(stm);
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
    a.remove(which.firstbit());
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
