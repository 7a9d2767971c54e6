// Move generation and the checks on moves from outside the generators.
#include "board/board.h"

#include <algorithm>

#include "util/debug.h"

namespace {

// The last rank before promotion, by colour.
const Bitboard seventh_rank[2] = {Bitboard(0xffULL << 48), Bitboard(0xffULL << 8)};

// Chess's castling: the king's move, the square next to the king that must
// not be attacked, and the squares between king and rook, in generation
// order: white short, white long, black short, black long.
struct CastleRule {
  int from, to;
  int pass;
  uint64_t empty;
};
const CastleRule castle_rules[4] = {
    {E1, G1, F1, (1ULL << F1) | (1ULL << G1)},
    {E1, C1, D1, (1ULL << B1) | (1ULL << C1) | (1ULL << D1)},
    {E8, G8, F8, (1ULL << F8) | (1ULL << G8)},
    {E8, C8, D8, (1ULL << B8) | (1ULL << C8) | (1ULL << D8)},
};

// The king's and the rook's targets of the four rights in Chess960.
const int castle_king_to[4] = {G1, C1, G8, C8};
const int castle_rook_to[4] = {F1, D1, F8, D8};

// The squares from a to b, both included, on one rank.
inline uint64_t span(int a, int b) { return (2ULL << std::max(a, b)) - (1ULL << std::min(a, b)); }

// The promotions of one pawn move, queen first; cap is the captured type, or
// -1 for a push.
inline void add_promotions(Movelist& list, int from, int to, int cap, bool all) {
  if (cap < 0) {
    list.add(Move::promotion(from, to, QUEEN));
    list.add(Move::promotion(from, to, KNIGHT));
    if (all) {
      list.add(Move::promotion(from, to, BISHOP));
      list.add(Move::promotion(from, to, ROOK));
    }
  } else {
    list.add(Move::promotion_capture(from, to, QUEEN, cap));
    list.add(Move::promotion_capture(from, to, KNIGHT, cap));
    if (all) {
      list.add(Move::promotion_capture(from, to, BISHOP, cap));
      list.add(Move::promotion_capture(from, to, ROOK, cap));
    }
  }
}

}  // namespace

void Board::generate_captures(Movelist& list, bool all_promotions) const {
  const Bitboard enemy = colour_bb[xside];
  const Bitboard pawns = piece_bb[side][PAWN];
  const int forward = side == WHITE ? 8 : -8;

  // Step 1: pawns about to promote: captures first, then the push.
  for (Bitboard b = pawns & seventh_rank[side]; b;) {
    int from = b.firstbit();
    b.clearbit(from);
    for (Bitboard t = pawn_capt_bb[side][from] & enemy; t;) {
      int to = t.firstbit();
      t.clearbit(to);
      add_promotions(list, from, to, enemy_at(to), all_promotions);
    }
    if (!blocker.testbit(from + forward))
      add_promotions(list, from, from + forward, -1, all_promotions);
  }

  // Step 2: the other pawns' captures, en passant included.
  const int ep = ep_usable() ? epsq : -1;
  for (Bitboard b = pawns & ~seventh_rank[side]; b;) {
    int from = b.firstbit();
    b.clearbit(from);
    Bitboard t = pawn_capt_bb[side][from] & enemy;
    if (ep >= 0 && pawn_capt_bb[side][from].testbit(ep)) t.setbit(ep);
    while (t) {
      int to = t.firstbit();
      t.clearbit(to);
      if (to == ep) list.add(Move::enpassant(from, to));
      else list.add(Move::capture(from, to, PAWN, enemy_at(to)));
    }
  }

  // Step 3: the pieces, knights to king.
  for (int p = KNIGHT; p <= KING; p++) {
    for (Bitboard b = piece_bb[side][p]; b;) {
      int from = b.firstbit();
      b.clearbit(from);
      for (Bitboard t = piece_attacks(p, from) & enemy; t;) {
        int to = t.firstbit();
        t.clearbit(to);
        list.add(Move::capture(from, to, p, enemy_at(to)));
      }
    }
  }
}

void Board::generate_noncaptures(Movelist& list) const {
  const Bitboard empty = ~blocker;

  // Step 1: castling, when king and rook stand where the right needs them.
  if ((flags & (side == WHITE ? CASTLE_WHITE : CASTLE_BLACK)) && !in_check()) {
    for (int i = 2 * side; i < 2 * side + 2; i++)
      if (can_castle(i)) list.add(Move::castle(king_sq[side], castle_king_to[i]));
  }

  // Step 2: pawn pushes, promotions excluded; per pawn the targets in
  // descending order (white's double step before its single step).
  const int forward = side == WHITE ? 8 : -8;
  const int start_rank = side == WHITE ? 1 : 6;
  for (Bitboard b = piece_bb[side][PAWN] & ~seventh_rank[side]; b;) {
    int from = b.firstbit();
    b.clearbit(from);
    int one = from + forward;
    if (blocker.testbit(one)) continue;
    bool two = rank_of(from) == start_rank && !blocker.testbit(one + forward);
    if (side == WHITE) {
      if (two) list.add(Move::normal(from, one + forward, PAWN));
      list.add(Move::normal(from, one, PAWN));
    } else {
      list.add(Move::normal(from, one, PAWN));
      if (two) list.add(Move::normal(from, one + forward, PAWN));
    }
  }

  // Step 3: the pieces' quiet moves, knights to king.
  for (int p = KNIGHT; p <= KING; p++) {
    for (Bitboard b = piece_bb[side][p]; b;) {
      int from = b.firstbit();
      b.clearbit(from);
      for (Bitboard t = piece_attacks(p, from) & empty; t;) {
        int to = t.firstbit();
        t.clearbit(to);
        list.add(Move::normal(from, to, p));
      }
    }
  }
}

bool Board::can_castle(int i) const {
  // King and rook where the right needs them: the rights are not trusted
  // to match the placement.
  const int rook = rook_from[i];
  if (!(flags & (1 << i)) || !piece_bb[side][ROOK].testbit(rook)) return false;
  const int king = king_sq[side];
  if (!mode960) {
    // Chess's own geometry, with its squares known in advance.
    const CastleRule& rule = castle_rules[i];
    return king == rule.from && !(blocker & Bitboard(rule.empty)) && !is_attacked(rule.pass, xside);
  }
  if (rank_of(king) != rank_of(rook) || (i % 2 == 0) != (rook > king)) return false;
  const int king_to = castle_king_to[i], rook_to = castle_rook_to[i];
  // Every square either piece crosses or lands on is empty but for the two
  // of them; the king is not in check (the caller's test) and crosses no
  // attacked square. Its target is tested after the move, with the rook
  // gone from its square.
  const uint64_t both = (1ULL << king) | (1ULL << rook);
  const uint64_t king_path = span(king, king_to);
  if (blocker & Bitboard((king_path | span(rook, rook_to)) & ~both)) return false;
  for (uint64_t pass = king_path & ~(1ULL << king) & ~(1ULL << king_to); pass; pass &= pass - 1)
    if (is_attacked(__builtin_ctzll(pass), xside)) return false;
  return true;
}

void Board::add_move(Movelist& list, int from, int to) const {
  int p = piece_at(from);
  bool last_rank = rank_of(to) == (side == WHITE ? 7 : 0);
  if (p == PAWN && to == epsq && ep_usable()) {
    list.add(Move::enpassant(from, to));
  } else if (colour_bb[xside].testbit(to)) {
    if (p == PAWN && last_rank) add_promotions(list, from, to, enemy_at(to), true);
    else list.add(Move::capture(from, to, p, enemy_at(to)));
  } else {
    if (p == PAWN && last_rank) add_promotions(list, from, to, -1, true);
    else list.add(Move::normal(from, to, p));
  }
}

void Board::generate_escapes(Movelist& list) const {
  // Step 1: only a side in check has escapes to generate.
  if (!in_check()) {
    DBG(1, "generate_escapes() called but not in check!");
    return;
  }
  const int ksq = king_sq[side];

  // Step 2: who gives check.
  const Bitboard checkers = attackers(ksq, xside);

  // Step 3: king moves to squares not attacked with the king still standing.
  for (Bitboard t = king_attack_bb[ksq] & ~colour_bb[side]; t;) {
    int to = t.firstbit();
    t.clearbit(to);
    if (is_attacked(to, xside)) continue;
    if (colour_bb[xside].testbit(to)) list.add(Move::capture(ksq, to, KING, enemy_at(to)));
    else list.add(Move::normal(ksq, to, KING));
  }

  // Step 4: against a double check only the king helps.
  if (checkers.popcnt() > 1) return;

  // Step 5: capture the checker.
  const int c = checkers.firstbit();
  Bitboard takers = attackers(c, side);
  takers.clearbit(ksq);
  for (Bitboard b = takers; b;) {
    int from = b.firstbit();
    b.clearbit(from);
    add_move(list, from, c);
  }

  // Step 6: a checking pawn that has just made its double step can also be
  // taken en passant.
  const bool ep = ep_usable();
  if (ep && c == get_eppawn()) {
    for (Bitboard b = pawn_capt_bb[xside][epsq] & piece_bb[side][PAWN]; b;) {
      int from = b.firstbit();
      b.clearbit(from);
      list.add(Move::enpassant(from, epsq));
    }
  }

  // Step 7: a pawn's or a knight's check cannot be blocked.
  if (piece_bb[xside][PAWN].testbit(c) || piece_bb[xside][KNIGHT].testbit(c)) return;

  // Step 8: interpose on the line between checker and king.
  const int back = side == WHITE ? -8 : 8;
  const int double_rank = side == WHITE ? 3 : 4;
  const Bitboard* mine = piece_bb[side];
  for (Bitboard between = ray_bb[c][ksq]; between;) {
    int e = between.firstbit();
    between.clearbit(e);
    Bitboard blockers = (knight_attack_bb[e] & mine[KNIGHT]) |
                        (bishop_attacks(e) & (mine[BISHOP] | mine[QUEEN])) |
                        (rook_attacks(e) & (mine[ROOK] | mine[QUEEN]));
    int behind = e + back;
    if (behind >= 0 && behind < 64) {
      if (mine[PAWN].testbit(behind)) blockers.setbit(behind);
      else if (!blocker.testbit(behind) && rank_of(e) == double_rank &&
               mine[PAWN].testbit(behind + back))
        blockers.setbit(behind + back);
    }
    if (ep && e == epsq) blockers |= pawn_capt_bb[xside][e] & mine[PAWN];
    for (Bitboard b = blockers; b;) {
      int from = b.firstbit();
      b.clearbit(from);
      add_move(list, from, e);
    }
  }
}

bool Board::is_valid_move(Move move) const {
  // Step 1: the null move is valid only in its one encoding.
  if (move.is_null()) return move == NULL_MOVE;
  const int from = move.from();
  const int to = move.to();
  const unsigned fl = move.flags();

  // Step 2: castling, only for the side's own king from its square. A
  // castling move to no castling square comes only from a damaged table or
  // file, and is simply refused.
  if (fl & Move::CASTLE) {
    const int i = castle_index(to);
    if (i < 0 || move != Move::castle(from, to)) return false;
    if (i / 2 != side || from != king_sq[side] || in_check()) return false;
    return can_castle(i);
  }

  // Step 3: any other move must be exactly what the generators would make.
  if (color_at(from) != side) return false;
  const int p = piece_at(from);
  if (p != move.ptype()) return false;
  Move expected;
  switch (fl) {
    case Move::QUIET:
      if (blocker.testbit(to)) return false;
      expected = Move::normal(from, to, p);
      break;
    case Move::CAPTURE:
      if (color_at(to) != xside) return false;
      expected = Move::capture(from, to, p, enemy_at(to));
      break;
    case Move::QUIET | Move::PROMOTION:
      if (blocker.testbit(to)) return false;
      expected = Move::promotion(from, to, move.promote_to());
      break;
    case Move::CAPTURE | Move::PROMOTION:
      if (color_at(to) != xside) return false;
      expected = Move::promotion_capture(from, to, move.promote_to(), enemy_at(to));
      break;
    case Move::ENPASSANT:
      if (to != epsq || !ep_usable()) return false;
      expected = Move::enpassant(from, to);
      break;
    default: return false;
  }
  if (move != expected) return false;
  if (fl & Move::PROMOTION) {
    if (move.promote_to() < KNIGHT || move.promote_to() > QUEEN) return false;
  }
  if (p == PAWN && (rank_of(to) == (side == WHITE ? 7 : 0)) != ((fl & Move::PROMOTION) != 0))
    return false;

  Bitboard targets;
  if (p == PAWN)
    targets = (fl & (Move::CAPTURE | Move::ENPASSANT)) ? pawn_captures(from, side)
                                                       : pawn_noncaptures(from, side);
  else targets = piece_attacks(p, from);
  return targets.testbit(to);
}

bool Board::is_legal_move(Move move) const {
  Board copy = *this;
  copy.make_move(move);
  return copy.is_legal();
}
