// The position: modifiers, make-move and FEN.
#include "board/board.h"

#include <climits>
#include <cstring>

#include "util/debug.h"
#include "util/util.h"

// Builds a chess position from FEN text, plays moves on it and writes it back as FEN. Placing,
// removing and moving pieces goes through the inline modifiers of the header, which update
// bitboards, king squares, material and hash keys together, so the code here adds only the key
// changes for side, castling rights and en passant square. The constructor and the public parsers
// share one reader, which clears the board first and fills it in a fixed order, since later checks
// use the kings, side and rights set earlier. The last functions rebuild the keys and sets from
// scratch to compare them with the ones kept step by step.
Board::Board(const std::string& fen, bool chess960) {
  clear();
  if (!read_fen(fen.c_str(), nullptr, false, chess960))
    BUG("Constructor called with illegal FEN: %s", fen.c_str());
}

// The empty state agrees with its own keys: White to move, no pieces, no rights and no en passant
// square hash to 0. Later changes can therefore be XORed in one by one, starting from here.
void Board::clear() {
  side = WHITE;
  xside = BLACK;
  moveno = 1;
  halfmoves = 0;
  for (int c = 0; c < 2; c++) {
    for (int p = 0; p < 6; p++) piece_bb[c][p] = Bitboard();
    colour_bb[c] = Bitboard();
    king_sq[c] = -1;
    material[c] = 0;
    castled[c] = false;
  }
  blocker = blocker_l90 = blocker_l45 = blocker_r45 = Bitboard();
  flags = 0;
  // The index order is K, Q, k, q, bit i of flags being right i. So i < 2 means White and an even
  // i means the h side, which the castling code relies on.
  rook_from[0] = H1;
  rook_from[1] = A1;
  rook_from[2] = H8;
  rook_from[3] = A8;
  mode960 = false;
  epsq = -1;
  for (int sq = 0; sq < 64; sq++) move_count[sq] = 0;
  hashkey = 0;
  pawn_hashkey = 0;
}

// Gives the type only; the colour has to be asked for separately. The test of the occupied set
// answers for an empty square without trying the six types.
int Board::piece_at(int sq) const {
  if (!blocker.testbit(sq)) return -1;
  for (int p = PAWN; p <= KING; p++)
    if ((piece_bb[WHITE][p] | piece_bb[BLACK][p]).testbit(sq)) return p;
  return -1;
}

// The pawn stands one rank beyond the square it skipped: for e3 (20) that is e4 (28), for e6 (44)
// it is e5 (36). Whether a pawn is really there is not checked.
int Board::get_eppawn() const {
  if (epsq < 0) return -1;
  if (rank_of(epsq) == 2) return epsq + 8;
  if (rank_of(epsq) == 5) return epsq - 8;
  return -1;
}

bool Board::is_valid() const {
  for (int c = 0; c < 2; c++) {
    // The king count has to come first, because is_legal() uses the king's square as an index and
    // a missing king is stored as -1.
    if (piece_bb[c][KING].popcnt() != 1) return false;
    if (piece_bb[c][PAWN] & (rank_bb[0] | rank_bb[7])) return false;
  }
  return is_legal();
}

// XOR undoes itself, so the old square's key is taken out before the new one goes in. Setting the
// same square again leaves the hash as it was.
void Board::set_epsq(int sq) {
  if (epsq != -1) hashkey ^= hashkey_ep[epsq];
  if (sq != -1) hashkey ^= hashkey_ep[sq];
  epsq = sq;
}

// Meant for one right at a time: the key taken out is that of the whole argument, so each bit
// passed must be set for the hash to stay in step with flags.
void Board::clear_flag(int flag) {
  if (flags & flag) {
    flags &= ~flag;
    hashkey ^= hashkey_castle[flag];
  }
}

// The side key goes into the pawn key too, so equal pawn structures with different sides to move
// get different pawn keys. The en passant square and the counters are left alone.
void Board::switch_sides() {
  hashkey ^= hashkey_side;
  pawn_hashkey ^= hashkey_side;
  side = !side;
  xside = !xside;
}

// A set of several rights, or none, has no single index and gives -1.
int Board::castle_rook(int flag) const {
  const int i = right_index(flag);
  return i < 0 ? -1 : rook_from[i];
}

bool Board::castle_pieces_in_place(int flag) const {
  const int i = right_index(flag);
  if (i < 0) return false;
  const int colour = i < 2 ? WHITE : BLACK;
  const int king = king_sq[colour], rook = rook_from[i];
  // A king that is off the board is stored as -1, so that is ruled out before its rank is taken.
  if (king < 0 || rank_of(king) != (colour == WHITE ? 0 : 7)) return false;
  // A chess board's king castles from e1 or e8 only.
  if (!mode960 && file_of(king) != 4) return false;
  // The short right's rook beyond the king on the h side, the long one's on
  // the a side.
  if ((i % 2 == 0) != (rook > king)) return false;
  return piece_bb[colour][ROOK].testbit(rook);
}

std::string Board::move_text(Move move) const {
  if (!mode960 || !move.is_castle()) return move.str();
  // The move stores the square the king ends on, not the rook's square, so the right is found from
  // that target and the rook from the right.
  const int i = castle_index(move.to());
  if (i < 0) return move.str();
  std::string s = square_name[move.from()];
  s += square_name[rook_from[i]];
  return s;
}

// Rare, so kept out of make_move's own code.
__attribute__((noinline)) void Board::make_castle(int from, int to) {
  const int i = castle_index(to);
  if (i < 0) BUG("invalid 'to' square for castling: %d", to);
  // Lifted off and set down: in Chess960 the king may land on its rook's
  // square, or either piece may already stand on its target.
  const int rook = rook_from[i];
  // Both pieces are removed before either is placed. Placing the king first on its rook's square
  // would let the rook's removal clear the king's bit from the colour and occupied sets.
  remove_piece(from, side, KING);
  remove_piece(rook, side, ROOK);
  place_piece(to, side, KING);
  // The rook ends on the inner side of the king: for g1 (6) that is f1 (5), for c1 (2) it is d1
  // (3).
  place_piece(i % 2 == 0 ? to - 1 : to + 1, side, ROOK);
  castled[side] = true;
}

// The move is not tested for legality, and nothing is kept for taking it back, so a caller that
// needs the old position has to copy the board first.
void Board::make_move(Move move) {
  const int from = move.from();
  const int to = move.to();
  const unsigned fl = move.flags();
  // For a promotion this is the new piece, and the piece leaving the from square is a pawn.
  // Otherwise it is the type of the moving piece.
  const int piece = move.promote_to();  // the raw piece field
  const bool promotion = (fl & Move::PROMOTION) != 0;

  // Step 1: move the pieces.
  if (fl & Move::CASTLE) {
    make_castle(from, to);
  } else if (fl & Move::ENPASSANT) {
    move_piece(from, to, side, PAWN);
    // get_eppawn() reads the old en passant square, so this has to run before step 3 replaces it.
    remove_piece(get_eppawn(), xside, PAWN);
  } else if (fl & Move::CAPTURE) {
    // The captured piece goes first. Were the mover set down before this, clearing the square
    // would also wipe the mover from the occupied sets, which both colours share.
    remove_piece(to, xside, move.cap_ptype());
    if (promotion) {
      remove_piece(from, side, PAWN);
      place_piece(to, side, piece);
    } else {
      move_piece(from, to, side, piece);
    }
  } else if (fl & Move::QUIET) {
    if (promotion) {
      remove_piece(from, side, PAWN);
      place_piece(to, side, piece);
    } else {
      move_piece(from, to, side, piece);
    }
  } else if (!(fl & Move::NULLMOVE)) {
    BUG("unknown move flags: %x", fl);
  }

  // Step 2: castling rights; a king move drops both of the mover's rights, a
  // rook leaving or taken on a corner the right of that corner.
  if (flags) {
    // Example: a white rook takes from h1 to h8 with all four rights present. It collects K (1)
    // and k (4), so lost is 5, flags go from 15 to 10 and one XOR with the key of set 5 updates
    // the hash.
    int lost = 0;
    // With a promotion the piece field names the new piece, so a pawn becoming a rook must not be
    // read as a rook leaving its square. A rook captured by that pawn still counts below.
    if (!promotion) {
      if (piece == KING) lost |= side == WHITE ? CASTLE_WHITE : CASTLE_BLACK;
      else if (piece == ROOK) lost |= rook_rights(from);
    }
    if ((fl & Move::CAPTURE) && move.cap_ptype() == ROOK) lost |= rook_rights(to);
    // Rights already gone are masked out, as the XORs below would otherwise switch them on again.
    // When nothing is left, the key of the empty set is 0 and the hash does not change.
    lost &= flags;
    flags ^= lost;
    hashkey ^= hashkey_castle[lost];
  }

  // Step 3: en passant square, after a double step only.
  int new_epsq = -1;
  if ((promotion || piece == PAWN) && !(fl & Move::NULLMOVE)) {
    // For e2 to e4, to - from is 28 - 12 = 16, so the square passed over is 28 - 8 = 20, e3. It is
    // set whether or not an enemy pawn can take there.
    if (to - from == 16) new_epsq = to - 8;
    else if (to - from == -16) new_epsq = to + 8;
  }
  if (epsq != -1) hashkey ^= hashkey_ep[epsq];
  if (new_epsq != -1) hashkey ^= hashkey_ep[new_epsq];
  epsq = new_epsq;

  // Step 4: side to move.
  pawn_hashkey ^= hashkey_side;
  hashkey ^= hashkey_side;
  side = xside;
  // The side has already changed here, so the test below for White raises the move number after
  // Black's move.
  xside = !side;
  // The counters may start at any value a FEN gives them; they stop at
  // INT_MAX, so that the position's own FEN is always one the reader takes.
  if (side == WHITE) moveno += moveno < INT_MAX;

  // Step 5: halfmove clock.
  if (promotion || piece == PAWN || (fl & (Move::CASTLE | Move::CAPTURE))) halfmoves = 0;
  else halfmoves += halfmoves < INT_MAX;

  // Step 6: per-square move counters of the move's own two squares.
  if (!(fl & Move::NULLMOVE)) {
    // The count travels with the piece and replaces that of a captured one. It stops at INT16_MAX
    // instead of wrapping to a negative number.
    move_count[to] = move_count[from] < INT16_MAX ? (int16_t)(move_count[from] + 1) : INT16_MAX;
    move_count[from] = 0;
  }
}

// FEN.

namespace {

// Reads the six fields, words separated by white space.
struct FenScanner {
  // The next unread character of a zero-terminated text; no method moves it past the terminator.
  const char* p;

  static bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }
  void skip() {
    while (*p && space(*p)) p++;
  }
  // Copies at most width characters, so out needs room for width + 1. A longer word still returns
  // true with the rest unread, which at_word_end() then reveals.
  bool word(char* out, int width) {
    skip();
    int n = 0;
    while (*p && !space(*p) && n < width) out[n++] = *p++;
    out[n] = 0;
    return n > 0;
  }
  bool at_word_end() const { return !*p || space(*p); }
  // A move counter: a whole word that is a number from 0 to INT_MAX.
  bool number(int& out) {
    char text[24];
    skip();
    const char* start = p;
    if (!word(text, sizeof(text) - 1)) return false;
    if (*p && !space(*p)) return false;  // too long for any such number
    if (!parse_int(text, 0, INT_MAX, out)) {
      // Going back to the start of the word leaves p on a character, by which read_fen tells a
      // malformed number from a missing one.
      p = start;
      return false;
    }
    return true;
  }
};

// Knows only the letters as piece_char holds them; the caller converts lower case for Black.
int piece_of_letter(char ch) {
  for (int p = 0; p < 6; p++)
    if (piece_char[p] == ch) return p;
  return -1;
}

}  // namespace

// The strict form adds the limits on pieces and pawns and the en passant checks, which the
// constructor leaves out.
bool Board::parse_fen(const char* fen, const char** why, bool c960) {
  return read_fen(fen, why, true, c960);
}

// Needs the pieces placed with exactly one king a side, which read_fen has made sure of. Each
// right's rook is looked up on the board and stored in rook_from, so the rook may start on any
// file.
bool Board::read_castling_960(const char* field, const char** why) {
  for (const char* c = field; *c; c++) {
    if (*c == '-') continue;
    const int colour = (*c >= 'a' && *c <= 'z') ? BLACK : WHITE;
    const char up = colour == BLACK ? (char)(*c - 'a' + 'A') : *c;
    if (up != 'K' && up != 'Q' && (up < 'A' || up > 'H')) {
      *why = "the castling field holds a letter other than K, Q, A-H (either case) or \"-\"";
      return false;
    }
    const int back = colour == WHITE ? 0 : 7;
    const int king = king_sq[colour];
    // A king on the a or h file has no room for a rook on one of its sides, so it is refused any
    // right at all.
    if (rank_of(king) != back || file_of(king) == 0 || file_of(king) == 7) {
      *why = "a castling right without its king on its first rank, between two files";
      return false;
    }
    const Bitboard rooks = piece_bb[colour][ROOK] & rank_bb[back];
    int rook = -1;
    // K searches from the h file inwards and Q from the a file inwards, so each finds the
    // outermost rook. With the king on e1 and rooks on f1 and h1, K takes h1, and F is needed to
    // name f1.
    if (up == 'K') {
      for (int f = 7; f > file_of(king) && rook < 0; f--)
        if (rooks.testbit(square(f, back))) rook = square(f, back);
    } else if (up == 'Q') {
      for (int f = 0; f < file_of(king) && rook < 0; f++)
        if (rooks.testbit(square(f, back))) rook = square(f, back);
    } else if (rooks.testbit(square(up - 'A', back))) {
      rook = square(up - 'A', back);
    }
    if (rook < 0 || rook == king) {
      *why = "a castling right without its rook on the king's first rank";
      return false;
    }
    // The rook's side of the king decides the right, not the letter: with a black king on e8, a
    // rook on b8 gives 2 * 1 + 1 = 3, the q right.
    const int i = 2 * colour + (rook < king ? 1 : 0);
    // rook_from holds a default square until the right is set, so the comparison counts only after
    // that. Naming the same rook twice, as in "KH" with a rook on h1, is accepted.
    if ((flags & (1 << i)) && rook_from[i] != rook) {
      *why = "two castling rights on one side of a king";
      return false;
    }
    rook_from[i] = (int8_t)rook;
    // A repeated right must not XOR its key a second time, which would take it out of the hash
    // again.
    if (!(flags & (1 << i))) {
      flags |= 1 << i;
      hashkey ^= hashkey_castle[1 << i];
    }
  }
  return true;
}

// Works directly on this board, so a refused FEN leaves it cleared or partly filled, not as it was
// before the call.
bool Board::read_fen(const char* fen, const char** why, bool strict, bool c960) {
  const char* dummy;
  // Bound to the caller's pointer or to a local one, so the code below can set a reason without
  // testing why. A null fen returns false with the reason still null.
  const char*& reason = why != nullptr ? *why : dummy;
  reason = nullptr;
  clear();
  if (fen == nullptr) return false;

  // Step 2: the six fields.
  char placement[81], castling[5], ep[3];
  char side_ch;
  int half, full;
  FenScanner scan{fen};
  // Each field is a whole word: a field too long for its kind is refused,
  // never read on into the next one.
  char side_word[2];
  // An overlong field is remembered, not reported at once, so that a text with too few fields gets
  // that reason first. Only the first such field is kept.
  const char* long_field = nullptr;
  auto field = [&](char* out, int width, const char* too_long) {
    if (!scan.word(out, width)) return false;
    if (!scan.at_word_end()) {
      if (long_field == nullptr) long_field = too_long;
      while (!scan.at_word_end()) scan.p++;
    }
    return true;
  };
  if (!field(placement, 80, "the placement is longer than 80 characters") ||
      !field(side_word, 1, "the side to move is not \"w\" or \"b\"") ||
      !field(castling, 4, "the castling field holds a letter other than K, Q, k, q or \"-\"") ||
      !field(ep, 2, "the en passant field is no square on rank 3 or 6")) {
    reason = "fewer than six fields";
    return false;
  }
  side_ch = side_word[0];
  // The move counters may be left out together (the four fields of an
  // EPD position): no quiet moves yet, move 1.
  scan.skip();
  // Leaving out both counters is accepted, but a halfmove clock without a move number is refused
  // as fewer than six fields.
  if (!*scan.p) {
    half = 0;
    full = 1;
  } else if (!scan.number(half)) {
    scan.skip();
    reason = *scan.p ? "the halfmove clock is no whole number from 0 to 2147483647"
                     : "fewer than six fields";
    return false;
  } else if (!scan.number(full)) {
    scan.skip();
    reason = *scan.p ? "the move number is no whole number from 0 to 2147483647"
                     : "fewer than six fields";
    return false;
  }

  if (long_field != nullptr) {
    reason = long_field;
    return false;
  }

  // Step 3: placement, from a8 rank by rank: eight ranks of eight squares.
  int rank = 7, file = 0;
  for (const char* c = placement; *c; c++) {
    if (*c == '/') {
      if (file != 8) {
        reason = "a rank has fewer than 8 squares";
        return false;
      }
      if (rank == 0) {
        // The eighth rank is complete here, with file at 8, so leaving the loop passes both checks
        // after it.
        if (c[1] == 0) break;  // a closing "/" is harmless
        reason = "more than 8 ranks";
        return false;
      }
      rank--;
      file = 0;
    } else if (*c >= '1' && *c <= '8') {
      // Digits and pieces share one count: "4P3" gives 4, then 5, then 8. The digits 0 and 9 do
      // not come here and are refused as no piece.
      file += *c - '0';
      if (file > 8) {
        reason = "a rank has more than 8 squares";
        return false;
      }
    } else {
      int p = piece_of_letter(*c);
      int colour = WHITE;
      if (p < 0) {
        p = piece_of_letter((char)(*c - 'a' + 'A'));
        colour = BLACK;
        if (*c < 'a' || *c > 'z') p = -1;
      }
      if (p < 0) {
        reason = "a character of the placement is no piece, digit or \"/\"";
        return false;
      }
      if (file >= 8) {
        reason = "a rank has more than 8 squares";
        return false;
      }
      place_piece(square(file, rank), colour, p);
      file++;
    }
  }
  // A rank is closed only by the next "/", so the last one has to be checked here, after the loop.
  if (rank != 0) {
    reason = "fewer than 8 ranks";
    return false;
  }
  if (file != 8) {
    reason = "a rank has fewer than 8 squares";
    return false;
  }
  static const char* const too_many_pieces[2] = {"more than 16 white pieces",
                                                 "more than 16 black pieces"};
  static const char* const too_many_pawns[2] = {"more than 8 white pawns",
                                                "more than 8 black pawns"};
  static const char* const kings[2] = {"white needs exactly one king",
                                       "black needs exactly one king"};
  // The king count is checked in both modes, because the castling step and is_legal() need king_sq
  // to hold a real square for each side.
  for (int c = WHITE; c <= BLACK; c++) {
    if (strict && colour_bb[c].popcnt() > 16) reason = too_many_pieces[c];
    else if (strict && piece_bb[c][PAWN].popcnt() > 8) reason = too_many_pawns[c];
    else if (piece_bb[c][KING].popcnt() != 1) reason = kings[c];
    else if (piece_bb[c][PAWN] & (rank_bb[0] | rank_bb[7])) reason = "a pawn on rank 1 or 8";
    if (reason != nullptr) return false;
  }

  // Step 4: side to move.
  if (side_ch == 'b') {
    // clear() left White to move, so one switch sets Black and brings both keys along. This comes
    // before the en passant step, which depends on the side.
    switch_sides();
  } else if (side_ch != 'w') {
    reason = "the side to move is not \"w\" or \"b\"";
    return false;
  }

  // Step 5: castling rights, each with its king and rook at home.
  mode960 = c960;
  if (c960) {
    if (!read_castling_960(castling, &reason)) return false;
  } else {
    for (const char* c = castling; *c; c++) {
      int flag, colour, rook_sq;
      switch (*c) {
        case 'K': flag = CASTLE_WK, colour = WHITE, rook_sq = square(7, 0); break;
        case 'Q': flag = CASTLE_WQ, colour = WHITE, rook_sq = square(0, 0); break;
        case 'k': flag = CASTLE_BK, colour = BLACK, rook_sq = square(7, 7); break;
        case 'q': flag = CASTLE_BQ, colour = BLACK, rook_sq = square(0, 7); break;
        // This continues the loop over the letters, so a "-" is skipped wherever it stands in the
        // field.
        case '-': continue;
        default:
          reason = "the castling field holds a letter other than K, Q, k, q or \"-\"";
          return false;
      }
      int king_home = colour == WHITE ? square(4, 0) : square(4, 7);
      if (king_sq[colour] != king_home || !piece_bb[colour][ROOK].testbit(rook_sq)) {
        reason = "a castling right without its king and rook at home";
        return false;
      }
      // Without this test a repeated letter such as "KK" would XOR the key in and out again,
      // leaving the flag set but the hash without it.
      if (!(flags & flag)) {
        flags |= flag;
        hashkey ^= hashkey_castle[flag];
      }
    }
  }

  // Step 6: en passant square: the square a pawn of the side not to move
  // has just passed over, on its third rank, empty, with the pawn in front
  // of it. The program's own positions may claim any such square.
  if (ep[0] != '-') {
    // A field of one character, such as "e", has the terminator as its second character and is
    // refused here too.
    if (ep[0] < 'a' || ep[0] > 'h' || (ep[1] != '3' && ep[1] != '6')) {
      reason = "the en passant field is no square on rank 3 or 6";
      return false;
    }
    const int sq = square(ep[0] - 'a', ep[1] - '1');
    // The side that made the last move, so the opposite of the side to move. With Black to move,
    // e3 needs a white pawn on e4: 20 + 8 = 28.
    const int mover = side == WHITE ? BLACK : WHITE;
    if (strict && ep[1] != (mover == WHITE ? '3' : '6')) {
      reason = "the en passant square is not on the rank the last move passed";
      return false;
    }
    if (strict &&
        (blocker.testbit(sq) || !piece_bb[mover][PAWN].testbit(mover == WHITE ? sq + 8 : sq - 8))) {
      reason = "the en passant square has no pawn that just passed it";
      return false;
    }
    set_epsq(sq);
  }

  // Steps 7 and 8: the move counters, then the whole position checked.
  halfmoves = half;
  moveno = full;
  // Comes last because it needs both kings and the final side to move.
  if (!is_legal()) {
    reason = "the side not to move is in check";
    return false;
  }
  return true;
}

bool Board::parse_fen(const std::string& fen, const char** why, bool c960) {
  return parse_fen(fen.c_str(), why, c960);
}

char Board::castle_letter(int i) const {
  static const char right_letter[4] = {'K', 'Q', 'k', 'q'};
  if (!(flags & (1 << i))) return ' ';
  // X-FEN: K or Q means the outermost rook on that side; an inner rook is
  // named by its file.
  const int colour = i < 2 ? WHITE : BLACK;
  const int rook = rook_from[i];
  if (mode960) {
    // Looks from the rook outwards to the edge for another rook of its colour. With the right's
    // rook on f1 and another on h1 it tries g1, then h1, and returns 'A' + 5 = 'F'. A rook on h1
    // has nothing beyond it and stays K.
    const int edge = i % 2 == 0 ? 7 : 0, step = i % 2 == 0 ? 1 : -1;
    for (int f = file_of(rook) + step; f != edge + step; f += step)
      if (piece_bb[colour][ROOK].testbit(square(f, rank_of(rook))))
        return (char)((colour == WHITE ? 'A' : 'a') + file_of(rook));
  }
  return right_letter[i];
}

std::string Board::get_fen() const {
  std::string fen;
  fen.reserve(96);
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      int sq = square(file, rank);
      int p = piece_at(sq);
      if (p < 0) {
        empty++;
        continue;
      }
      // A run of empty squares is written when a piece ends it, or after the loop when it reaches
      // the h file. A zero is not written.
      if (empty) fen += (char)('0' + empty);
      empty = 0;
      fen += color_at(sq) == WHITE ? piece_char[p] : piece_char_lower[p];
    }
    if (empty) fen += (char)('0' + empty);
    if (rank > 0) fen += '/';
  }
  fen += side == WHITE ? " w " : " b ";
  for (int i = 0; i < 4; i++)
    if (flags & (1 << i)) fen += castle_letter(i);
  if (!(flags & CASTLE_ALL)) fen += '-';
  char tail[40];
  // The longest tail, a square and two ten-digit counters, takes 25 characters and its terminator,
  // which fits the buffer.
  snprintf(tail, sizeof(tail), " %s %d %d", epsq >= 0 ? square_name[epsq] : "-", halfmoves, moveno);
  fen += tail;
  return fen;
}

// Checks.

uint64_t Board::repetition_key() const {
  if (epsq < 0) return hashkey;
  if (ep_usable())
    for (Bitboard b = pawn_capt_bb[xside][epsq] & piece_bb[side][PAWN]; b;) {
      // Looking up an enemy pawn's captures from the en passant square gives the squares our pawns
      // could take from. One legal capture is enough to keep the full key; a pinned pawn's does
      // not count.
      int from = b.firstbit();
      b.clearbit(from);
      if (is_legal_move(Move::enpassant(from, epsq))) return hashkey;
    }
  // XORing the square's key again removes it, so the result equals the hash of the same position
  // with no en passant square.
  return hashkey ^ hashkey_ep[epsq];
}

// Has to mix in the same parts as the modifiers and make_move. A new part of the hash must be
// added in both places, or check_invariants() will fail.
uint64_t Board::compute_hashkey() const {
  uint64_t key = 0;
  for (int c = 0; c < 2; c++)
    for (int p = 0; p < 6; p++)
      for (Bitboard b = piece_bb[c][p]; b;) {
        int sq = b.firstbit();
        b.clearbit(sq);
        key ^= hashkey_piece[c][p][sq];
      }
  if (epsq != -1) key ^= hashkey_ep[epsq];
  if (side == BLACK) key ^= hashkey_side;
  key ^= hashkey_castle[flags & CASTLE_ALL];
  return key;
}

uint64_t Board::compute_pawn_hashkey() const {
  uint64_t key = 0;
  for (int c = 0; c < 2; c++)
    for (Bitboard b = piece_bb[c][PAWN]; b;) {
      int sq = b.firstbit();
      b.clearbit(sq);
      key ^= hashkey_piece[c][PAWN][sq];
    }
  if (side == BLACK) key ^= hashkey_side;
  return key;
}

// Stops at the first mismatch, and later tests build on earlier ones. The counters, and whether a
// right has its king and rook in place, are not tested.
bool Board::check_invariants(std::string* why) const {
  auto fail = [why](const char* text) {
    if (why) *why = text;
    return false;
  };
  if (side != WHITE && side != BLACK) return fail("side");
  if (xside != !side) return fail("xside");
  Bitboard all;
  for (int c = 0; c < 2; c++) {
    Bitboard mine;
    int mat = 0;
    for (int p = 0; p < 6; p++) {
      // Running over both colours, this catches a square claimed by two types or by two sides.
      if (all & piece_bb[c][p]) return fail("piece sets overlap");
      all |= piece_bb[c][p];
      mine |= piece_bb[c][p];
      mat += piece_value[p] * piece_bb[c][p].popcnt();
    }
    if (mine != colour_bb[c]) return fail("colour set");
    if (mat != material[c]) return fail("material");
    Bitboard kings = piece_bb[c][KING];
    int ksq = kings.popcnt() == 1 ? kings.firstbit() : -1;
    // With no king the stored square must be -1. With several kings a single square cannot
    // describe them, so the comparison is left out.
    if (kings.popcnt() <= 1 && ksq != king_sq[c]) return fail("king square");
  }
  if (all != blocker) return fail("blocker");
  Bitboard l90, l45, r45;
  // The rotated sets are rebuilt from blocker, which has just been matched against the piece sets,
  // so a difference here lies in the rotated copies.
  for (int sq = 0; sq < 64; sq++) {
    if (!blocker.testbit(sq)) continue;
    l90.setbit(rot_l90[sq]);
    l45.setbit(rot_l45[sq]);
    r45.setbit(rot_r45[sq]);
  }
  if (l90 != blocker_l90 || l45 != blocker_l45 || r45 != blocker_r45) return fail("rotated sets");
  if (flags & ~CASTLE_ALL) return fail("castling flags");
  if (epsq < -1 || epsq > 63) return fail("en passant square");
  if (hashkey != compute_hashkey()) return fail("hash key");
  if (pawn_hashkey != compute_pawn_hashkey()) return fail("pawn hash key");
  return true;
}
