// Move parsing, game-end tests and board printouts.
#include "board/board.h"

#include "util/debug.h"

namespace {

// The squares and promotion piece of coordinate text ("e2e4", "e7e8q", and
// "e7e8Q" as some interfaces write it); promote is -1 without a promotion.
bool read_coordinates(const std::string& text, int& from, int& to, int& promote) {
  // The length test keeps the fixed indexes below inside the text. The outputs count only on
  // success: "e2e4x" fails after from and to are written.
  if (text.size() != 4 && text.size() != 5) return false;
  auto file = [](char c) { return c >= 'a' && c <= 'h'; };
  auto rank = [](char c) { return c >= '1' && c <= '8'; };
  if (!file(text[0]) || !rank(text[1]) || !file(text[2]) || !rank(text[3])) return false;
  from = square(text[0] - 'a', text[1] - '1');
  to = square(text[2] - 'a', text[3] - '1');
  promote = -1;
  if (text.size() == 5) {
    switch (text[4]) {
      case 'n':
      case 'N': promote = KNIGHT; break;
      case 'b':
      case 'B': promote = BISHOP; break;
      case 'r':
      case 'R': promote = ROOK; break;
      case 'q':
      case 'Q': promote = QUEEN; break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

Move Board::parse_move(const std::string& text) const {
  Movelist list;
  generate_moves(list, true);
  // Coordinates, what interfaces send, are matched by their squares alone:
  // a game's move list of hundreds of moves is read without writing SAN.
  int from, to, promote;
  if (read_coordinates(text, from, to, promote)) {
    for (unsigned i = 0; i < list.size(); i++) {
      Move m = list[i];
      // A Chess960 board's castling is written as the king taking its rook.
      const int m_to = mode960 && m.is_castle() ? rook_from[castle_index(m.to())] : m.to();
      if (m.from() != from || m_to != to) continue;
      if (m.is_promotion() ? m.promote_to() != promote : promote >= 0) continue;
      if (is_legal_move(m)) return m;
    }
  }
  list.filter_illegal(*this);
  for (unsigned i = 0; i < list.size(); i++) {
    Move m = list[i];
    if (move_text(m) == text) return m;
    for (int form = SAN_STANDARD; form < SAN_FORMATS; form++)
      if (m.san(*this, SanFormat(form)) == text) return m;
  }
  return Move();
}

// Builds one candidate from the text without generating a move list. is_valid_move must come
// before is_legal_move, which makes the move on a copy of the board.
Move Board::parse_move_1(const std::string& text) const {
  Move m = do_parse_move_1(text);
  if (m != Move() && is_valid_move(m) && is_legal_move(m)) return m;
  return Move();
}

namespace {

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }

int promotion_piece(char c) {
  switch (c) {
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    default: return -1;
  }
}

}  // namespace

Move Board::do_parse_move_1(const std::string& text) const {
  // Characters beyond the end read as blanks.
  auto ch = [&text](size_t i) { return i < text.size() ? text[i] : ' '; };
  const int short_flag = side == WHITE ? CASTLE_WK : CASTLE_BK;
  const int long_flag = side == WHITE ? CASTLE_WQ : CASTLE_BQ;
  const int home = side == WHITE ? E1 : E8;

  // Step 1: castling, for a king and rook still on their squares; the king
  // ends on the g or c file from wherever it starts.
  if (text == "O-O" || text == "O-O+" || text == "O-O#") {
    if ((flags & short_flag) && castle_pieces_in_place(short_flag))
      return Move::castle(king_sq[side], home + 2);
    return Move();
  }
  if (text == "O-O-O" || text == "O-O-O+" || text == "O-O-O#") {
    if ((flags & long_flag) && castle_pieces_in_place(long_flag))
      return Move::castle(king_sq[side], home - 2);
    return Move();
  }

  // Step 2: coordinate notation.
  if ((text.size() == 4 || text.size() == 5) && is_file(ch(0)) && is_rank(ch(1)) &&
      is_file(ch(2)) && is_rank(ch(3))) {
    const int from = square(ch(0) - 'a', ch(1) - '1');
    const int to = square(ch(2) - 'a', ch(3) - '1');
    const int pf = piece_at(from);
    const int pt = piece_at(to);
    if (mode960 && pf == KING && from == king_sq[side] && piece_bb[side][ROOK].testbit(to)) {
      for (int flag : {short_flag, long_flag})
        if ((flags & flag) && castle_rook(flag) == to && castle_pieces_in_place(flag))
          return Move::castle(from, flag == short_flag ? home + 2 : home - 2);
      return Move();
    }
    if (!mode960 && pf == KING && from == home && (to == home + 2 || to == home - 2)) {
      int flag = to == home + 2 ? short_flag : long_flag;
      if ((flags & flag) && castle_pieces_in_place(flag)) return Move::castle(from, to);
    }
    if (text.size() == 5) {
      int promote;
      switch (ch(4)) {
        case 'n': promote = KNIGHT; break;
        case 'b': promote = BISHOP; break;
        case 'r': promote = ROOK; break;
        case 'q': promote = QUEEN; break;
        default: return Move();
      }
      if (pt < 0) return Move::promotion(from, to, promote);
      return Move::promotion_capture(from, to, promote, pt);
    }
    if (pt >= 0) return Move::capture(from, to, pf, pt);
    // Only a pawn takes en passant, and only diagonally; any other move
    // there (a push onto a square a FEN named) is a plain move.
    if (to == epsq && pf == PAWN && file_of(from) != file_of(to)) return Move::enpassant(from, to);
    return Move::normal(from, to, pf);
  }

  // Step 3: piece moves.
  int type = -1;
  switch (ch(0)) {
    case 'N': type = KNIGHT; break;
    case 'B': type = BISHOP; break;
    case 'R': type = ROOK; break;
    case 'Q': type = QUEEN; break;
    case 'K': type = KING; break;
  }
  if (type >= 0) {
    size_t pos = 1;
    int file1 = -1, rank1 = -1;
    bool capture = false;
    if (is_file(ch(pos))) file1 = ch(pos++) - 'a';
    if (is_rank(ch(pos))) rank1 = ch(pos++) - '1';
    if (ch(pos) == 'x') {
      capture = true;
      pos++;
    }
    int to, from_file = -1, from_rank = -1;
    if (is_file(ch(pos))) {
      if (!is_rank(ch(pos + 1))) return Move();
      to = square(ch(pos) - 'a', ch(pos + 1) - '1');
      from_file = file1;
      from_rank = rank1;
    } else if (!capture && file1 >= 0 && rank1 >= 0) {
      // Only one square written: it is the destination.
      to = square(file1, rank1);
    } else {
      return Move();
    }

    int from;
    if (from_file >= 0 && from_rank >= 0) {
      from = square(from_file, from_rank);
    } else {
      Bitboard candidates;
      switch (type) {
        case KNIGHT: candidates = knight_attacks(to); break;
        case BISHOP: candidates = bishop_attacks(to); break;
        case ROOK: candidates = rook_attacks(to); break;
        case QUEEN: candidates = queen_attacks(to); break;
        case KING: candidates = king_attacks(to); break;
        default: BUG("should not get here");
      }
      candidates &= piece_bb[side][type];
      if (from_file >= 0) candidates &= file_bb[from_file];
      if (from_rank >= 0) candidates &= rank_bb[from_rank];
      if (!candidates) return Move();
      if (candidates.popcnt() == 1) {
        from = candidates.firstbit();
      } else {
        // Prefer a piece that may leave its square: not pinned, or pinned
        // but staying on the line through its king.
        const int ksq = king_sq[side];
        const Bitboard pins = ksq >= 0 ? pinned(ksq, side) : Bitboard();
        from = -1;
        for (Bitboard b = candidates; b;) {
          int s = b.firstbit();
          b.clearbit(s);
          if (!pins.testbit(s) || ray_bb[ksq][to].testbit(s) || ray_bb[ksq][s].testbit(to)) {
            from = s;
            break;
          }
        }
        if (from < 0) return Move();
      }
    }
    if (piece_at(from) != type) return Move();
    if (capture) {
      if (!blocker.testbit(to)) return Move();
      return Move::capture(from, to, type, piece_at(to));
    }
    if (blocker.testbit(to)) return Move();
    return Move::normal(from, to, type);
  }

  // Step 4: pawn moves.
  if (is_file(ch(0))) {
    const int forward = side == WHITE ? 8 : -8;
    if (is_rank(ch(1))) {
      const int to = square(ch(0) - 'a', ch(1) - '1');
      int from = to - forward;
      if (from < 0 || from > 63) return Move();
      if (rank_of(to) == (side == WHITE ? 3 : 4) && !piece_bb[side][PAWN].testbit(from))
        from -= forward;
      if (ch(2) == '=') {
        int promote = promotion_piece(ch(3));
        if (promote < 0) return Move();
        return Move::promotion(from, to, promote);
      }
      return Move::normal(from, to, PAWN);
    }
    if (ch(1) == 'x') {
      if (!is_file(ch(2)) || !is_rank(ch(3))) return Move();
      const int to = square(ch(2) - 'a', ch(3) - '1');
      const int from_rank = rank_of(to) - (side == WHITE ? 1 : -1);
      if (from_rank < 0 || from_rank > 7) return Move();
      const int from = square(ch(0) - 'a', from_rank);
      if (ch(4) == '=') {
        int promote = promotion_piece(ch(5));
        if (promote < 0) return Move();
        return Move::promotion_capture(from, to, promote, piece_at(to));
      }
      // A square a FEN named may hold a piece, or lack the pawn to take.
      if (to == epsq && ep_usable()) return Move::enpassant(from, to);
      return Move::capture(from, to, PAWN, piece_at(to));
    }
  }
  return Move();
}

// Generated moves may leave the king in check, so each is tried on a copy until one proves legal.
bool Board::has_legal_move() const {
  Movelist list;
  generate_moves(list, false);
  for (unsigned i = 0; i < list.size(); i++)
    if (is_legal_move(list[i])) return true;
  return false;
}

// The game's record asks both after every move: the check test first, and
// the first legal move ends the search.
bool Board::is_mate() const { return in_check() && !has_legal_move(); }

bool Board::is_stalemate() const { return !in_check() && !has_legal_move(); }

bool Board::is_material_draw() const {
  if (material[WHITE] == 0 && material[BLACK] == 0) return true;
  if (piece_bb[WHITE][PAWN] | piece_bb[BLACK][PAWN]) return false;
  // A rook's worth can win, two knights cannot.
  for (int c = 0; c < 2; c++)
    if (material[c] >= piece_value[ROOK] &&
        (material[c] != 2 * piece_value[KNIGHT] || piece_bb[c][KNIGHT].popcnt() != 2))
      return false;
  return true;
}

bool Board::is_dead_position() const {
  Bitboard others, knights, bishops;
  for (int c = 0; c < 2; c++) {
    others |= piece_bb[c][PAWN] | piece_bb[c][ROOK] | piece_bb[c][QUEEN];
    knights |= piece_bb[c][KNIGHT];
    bishops |= piece_bb[c][BISHOP];
  }
  if (others != Bitboard()) return false;
  if (knights.popcnt() + bishops.popcnt() <= 1) return true;
  // With two or more minor pieces on the board and a knight among them, some mating position can
  // be reached, even if it cannot be forced.
  if (knights != Bitboard()) return false;
  const Bitboard light(0x55aa55aa55aa55aaULL);  // b1, d1, ..., a2, c2, ...
  // Bishops that all stand on one square colour cannot attack the other, whoever owns them, so no
  // mate exists. Bishops on c1 and f8 are both dark and give true; c1 and c8 differ and give
  // false.
  return (bishops & light) == Bitboard() || (bishops & ~light) == Bitboard();
}

namespace {

char square_char(const Board& b, int sq) {
  int p = b.piece_at(sq);
  if (p < 0) return ' ';
  return b.color_at(sq) == WHITE ? piece_char[p] : piece_char_lower[p];
}

}  // namespace

void Board::print(FILE* stream, Move last_move) const {
  const char* frame = "  +---+---+---+---+---+---+---+---+\n";
  const bool colour = use_color && stream == stdout;
  for (int rank = 7; rank >= 0; rank--) {
    fputs(frame, stream);
    fprintf(stream, "%d ", rank + 1);
    for (int file = 0; file < 8; file++) {
      int sq = square(file, rank);
      char c = square_char(*this, sq);
      if (colour) {
        const char* bg = is_light_square(sq) ? "\033[47m" : "\033[40m";
        const char* fg;
        const char* hl = "";
        if (last_move != Move() && (sq == last_move.from() || sq == last_move.to())) {
          fg = side == BLACK ? "\033[31;1m" : "\033[34;1m";
          hl = "\033[7m";
        } else {
          int col = color_at(sq);
          fg = col == WHITE ? "\033[31;1m" : col == BLACK ? "\033[34;1m" : "";
        }
        fprintf(stream, "|%s %s%s%c%s%s %s", bg, fg, hl, c, "\033[0m", bg, "\033[0m");
      } else {
        fprintf(stream, "| %c ", c);
      }
    }
    fputs("|\n", stream);
  }
  fputs(frame, stream);
  fputs("    a   b   c   d   e   f   g   h\n", stream);
  fprintf(stream, "\n  [%d] %s  %c%c%c%c  %s\n", moveno, side == WHITE ? "White" : "Black",
          castle_letter(0), castle_letter(1), castle_letter(2), castle_letter(3),
          epsq >= 0 ? square_name[epsq] : "-");
}

void Board::print_small(FILE* stream) const {
  for (int rank = 7; rank >= 0; rank--) {
    for (int file = 0; file < 8; file++) {
      char c = square_char(*this, square(file, rank));
      fprintf(stream, " %c", c == ' ' ? '.' : c);
    }
    fputs("\n", stream);
  }
  fprintf(stream, "\n [%d] %s  %c%c%c%c  %s\n", moveno, side == WHITE ? "White" : "Black",
          castle_letter(0), castle_letter(1), castle_letter(2), castle_letter(3),
          epsq >= 0 ? square_name[epsq] : "-");
}

std::string chess960_fen(int n) {
  char rank[9] = "........";
  // The free squares, counted from the a file.
  auto put = [&rank](int nth, char piece) {
    for (int f = 0; f < 8; f++)
      if (rank[f] == '.' && nth-- == 0) {
        rank[f] = piece;
        return;
      }
  };
  n = ((n % 960) + 960) % 960;
  rank[2 * (n % 4) + 1] = 'B';  // light-squared bishop: b, d, f or h
  n /= 4;
  rank[2 * (n % 4)] = 'B';  // dark-squared one: a, c, e or g
  n /= 4;
  put(n % 6, 'Q');
  n /= 6;
  static const int knights[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                     {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  // The second knight's place counted before the first is put.
  put(knights[n][1], 'N');
  put(knights[n][0], 'N');
  put(0, 'R');
  put(0, 'K');
  put(0, 'R');
  std::string black = rank;
  for (char& c : black) c = (char)(c - 'A' + 'a');
  return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + rank + " w KQkq - 0 1";
}
