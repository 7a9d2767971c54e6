// Move text: the debug dump, coordinate notation and SAN.
#include "board/move.h"

#include "board/board.h"
#include "util/debug.h"

namespace {

void print_piece_field(const char* name, int value) {
  if (value >= 0 && value <= 5) atomic_printf("\t%s = '%c'\n", name, piece_char[value]);
  else atomic_printf("\t%s = %d\n", name, value);
}

}  // namespace

void Move::print() const {
  atomic_printf("mov = 0x%08lx\n", (unsigned long)mov);
  atomic_printf("\tfrom = '%s'\n", square_name[from()]);
  atomic_printf("\tto = '%s'\n", square_name[to()]);
  print_piece_field("ptype", ptype());
  print_piece_field("promote_to", promote_to());
  print_piece_field("cap_ptype", cap_ptype());
  atomic_printf("\tflags = 0x%x\n", flags() & 0xffff);
}

bool Move::is_valid(const Board& board) const { return board.is_valid_move(*this); }
bool Move::is_legal(const Board& board) const { return board.is_legal_move(*this); }

std::string Move::str() const {
  std::string s;
  s += square_name[from()];
  s += square_name[to()];
  if (is_promotion() && promote_to() <= KING) s += piece_char_lower[promote_to()];
  return s;
}

std::string Move::san(const Board& board, SanFormat san_format) const {
  // The null move and "no move" have no SAN; making them to look for a
  // check would end the program, so they get their coordinate text.
  if (is_null() || flags() == 0) return str();
  std::string s;
  const int from_sq = from();
  const int to_sq = to();

  if (is_castle()) {
    // Step 1: castling.
    s = file_of(to_sq) == 2 ? "O-O-O" : "O-O";
  } else if (ptype() == PAWN) {
    // Step 2: pawn moves; an en passant capture is written as a capture.
    if (is_capture() || is_enpassant()) {
      s += (char)('a' + file_of(from_sq));
      if (san_format != SAN_NO_CAPTURE) s += 'x';
    }
    s += square_name[to_sq];
    if (is_promotion()) {
      s += '=';
      if (promote_to() <= KING) s += piece_char[promote_to()];
    }
  } else {
    // Step 3: piece moves, disambiguated against the other legal moves of
    // the same piece type to the same square.
    s += piece_char[ptype()];
    bool need_file = san_format == SAN_FROM_FILE || san_format == SAN_FROM_SQUARE;
    bool need_rank = san_format == SAN_FROM_RANK || san_format == SAN_FROM_SQUARE;
    Movelist list;
    board.generate_moves(list, true);
    list.filter_illegal(board);
    for (unsigned i = 0; i < list.size(); i++) {
      Move m = list[i];
      if (m.ptype() != ptype() || m.to() != to_sq || m.from() == from_sq) continue;
      if (file_of(m.from()) != file_of(from_sq)) need_file = true;
      else need_rank = true;
    }
    if (need_file) s += (char)('a' + file_of(from_sq));
    if (need_rank) s += (char)('1' + rank_of(from_sq));
    if (is_capture() && san_format != SAN_NO_CAPTURE) s += 'x';
    s += square_name[to_sq];
  }

  // Step 4: check and mate signs.
  if (san_format != SAN_NO_CHECK) {
    Board copy = board;
    copy.make_move(*this);
    if (copy.in_check()) s += copy.is_mate() ? '#' : '+';
  }
  return s;
}
