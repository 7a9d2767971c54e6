#include "board/polyglot_key.h"

#include "board/movelist.h"

namespace {

constexpr int CASTLE_OFFSET = 768;
constexpr int EP_OFFSET = 772;
constexpr int TURN_OFFSET = 780;

// The piece kinds of the table: black before white for each type.
int kind(int colour, int ptype) { return 2 * ptype + (colour == WHITE ? 1 : 0); }

}  // namespace

uint64_t polyglot_key(const Board& board) {
  uint64_t key = 0;
  for (int c = 0; c < 2; c++)
    for (int p = PAWN; p <= KING; p++) {
      Bitboard set = board.get_piece_bb(c, p);
      for (int sq = set.firstbit(); sq >= 0; sq = set.firstbit()) {
        set.clearbit(sq);
        key ^= polyglot_random64[64 * kind(c, p) + sq];
      }
    }

  // A right counts with its king and rook at home: a FEN may claim a right
  // that the position cannot have, and the board keeps such claims.
  struct Right {
    int flag, colour, king, rook;
  };
  static constexpr Right rights[4] = {{CASTLE_WK, WHITE, E1, H1},
                                      {CASTLE_WQ, WHITE, E1, A1},
                                      {CASTLE_BK, BLACK, E8, H8},
                                      {CASTLE_BQ, BLACK, E8, A8}};
  const int flags = board.get_flags();
  for (int i = 0; i < 4; i++) {
    const Right& r = rights[i];
    if ((flags & r.flag) && board.get_kings(r.colour).testbit(r.king) &&
        board.get_rooks(r.colour).testbit(r.rook))
      key ^= polyglot_random64[CASTLE_OFFSET + i];
  }

  // Unlike a FEN's en passant square, the file counts only when a pawn of
  // the side to move stands next to the pawn that moved, whether or not
  // the capture would be legal (a pin does not matter). A FEN may also name
  // a square that no double step can have left.
  const int side = board.get_side();
  const int epsq = board.get_epsq();
  const int pawn = board.get_eppawn();
  if (epsq >= 0 && rank_of(epsq) == (side == WHITE ? 5 : 2) &&
      board.get_pawns(board.get_xside()).testbit(pawn)) {
    const Bitboard own = board.get_pawns(side);
    const int file = file_of(pawn);
    if ((file > 0 && own.testbit(pawn - 1)) || (file < 7 && own.testbit(pawn + 1)))
      key ^= polyglot_random64[EP_OFFSET + file];
  }

  if (side == WHITE) key ^= polyglot_random64[TURN_OFFSET];
  return key;
}

uint16_t polyglot_move_code(Move move) {
  int to = move.to();
  if (move.is_castle()) to = to > move.from() ? to + 1 : to - 2;  // g1 -> h1, c1 -> a1
  unsigned promotion = move.is_promotion() ? static_cast<unsigned>(move.promote_to()) : 0;
  // Our piece types KNIGHT..QUEEN are 1..4, as in the book format.
  return static_cast<uint16_t>(static_cast<unsigned>(to) |
                               (static_cast<unsigned>(move.from()) << 6) | (promotion << 12));
}

Move polyglot_move(const Board& board, uint16_t code) {
  // The legal move with the same code, so a damaged or foreign entry can
  // never give a move that the board cannot play.
  Movelist list;
  board.generate_moves(list);
  list.filter_illegal(board);
  for (unsigned i = 0; i < list.size(); i++)
    if (polyglot_move_code(list[i]) == code) return list[i];
  return Move();
}
