// The chess position: bitboards, side, rights, counters and hash keys, with
// make-move, FEN, move generation, notation and printing.
#ifndef TARNWICK_BOARD_BOARD_H
#define TARNWICK_BOARD_BOARD_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/bitboard.h"
#include "board/move.h"
#include "board/movelist.h"

#define INITIAL_FEN "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"

// The FEN of Chess960 start position n (0 to 959, Scharnagl's numbering:
// 518 is the usual one), castling KQkq.
std::string chess960_fen(int n);

// Castling rights: Board::flags holds a set of these bits.
enum CastlingRights : int {
  CASTLE_WK = 1,  // K
  CASTLE_WQ = 2,  // Q
  CASTLE_BK = 4,  // k
  CASTLE_BQ = 8,  // q
  CASTLE_WHITE = CASTLE_WK | CASTLE_WQ,
  CASTLE_BLACK = CASTLE_BK | CASTLE_BQ,
  CASTLE_ALL = CASTLE_WHITE | CASTLE_BLACK,
  CASTLE_SETS = CASTLE_ALL + 1  // how many sets of rights there are
};

// The stored key material and the keys Board::init copies out of it.
extern const uint64_t uint64_table[];
extern const int uint64_table_size;
extern uint64_t hashkey_piece[2][6][64];
extern uint64_t hashkey_ep[64];
extern uint64_t hashkey_side;
// Indexed by a set of rights: the XOR of the keys of the rights in it, so
// hashkey_castle[CASTLE_WK] is the key of K alone.
extern uint64_t hashkey_castle[CASTLE_SETS];

// The index (0 K, 1 Q, 2 k, 3 q) of a single right, or -1 for anything else.
inline int right_index(int flag) {
  return flag > 0 && flag <= CASTLE_BQ && (flag & (flag - 1)) == 0 ? __builtin_ctz(flag) : -1;
}

// The index of a right (0 K, 1 Q, 2 k, 3 q) whose king ends on `to`
// (g1, c1, g8 or c8), or -1.
inline int castle_index(int to) {
  switch (to) {
    case G1: return 0;
    case C1: return 1;
    case G8: return 2;
    case C8: return 3;
    default: return -1;
  }
}

class alignas(16) Board {
 public:
  Board() { clear(); }
  // A plain copy of every field, done in 16-byte blocks: the search copies a
  // board for every move it makes, and the compiler's own choice for a block
  // this size (a string instruction) costs several times more.
  Board(const Board& other) noexcept { copy_from(other); }
  Board& operator=(const Board& other) noexcept {
    copy_from(other);
    return *this;
  }
  // A FEN the parser refuses is a fatal error. The program's own positions
  // may hold more pieces than a game can (the move generator's stress
  // positions) and name an en passant square no pawn has passed (the
  // tests of what the parser and the keys make of such a claim); every
  // other rule of parse_fen holds.
  explicit Board(const std::string& fen, bool chess960 = false);
  explicit Board(const char* fen, bool chess960 = false) : Board(std::string(fen), chess960) {}

  void clear();
  // Builds the hash keys (after Bitboard::init).
  static void init();

  // Accessors.
  int get_side() const { return side; }
  int get_xside() const { return xside; }
  int get_moveno() const { return moveno; }
  int get_flags() const { return flags; }
  int get_epsq() const { return epsq; }
  uint64_t get_hashkey() const { return hashkey; }
  // The key for the repetition rule: get_hashkey() without the en passant
  // square unless a legal en passant capture exists, so that a double step
  // no pawn can answer does not make its position new.
  uint64_t repetition_key() const;
  uint64_t get_pawn_hashkey() const { return pawn_hashkey; }
  int get_halfmoves() const { return halfmoves; }
  int get_material(int c) const { return material[c]; }
  int get_move_count(int sq) const { return move_count[sq]; }
  bool has_castled(int c) const { return castled[c]; }
  Bitboard get_pawns(int c) const { return piece_bb[c][PAWN]; }
  Bitboard get_knights(int c) const { return piece_bb[c][KNIGHT]; }
  Bitboard get_bishops(int c) const { return piece_bb[c][BISHOP]; }
  Bitboard get_rooks(int c) const { return piece_bb[c][ROOK]; }
  Bitboard get_queens(int c) const { return piece_bb[c][QUEEN]; }
  Bitboard get_kings(int c) const { return piece_bb[c][KING]; }
  Bitboard get_piece_bb(int c, int p) const { return piece_bb[c][p]; }
  Bitboard get_pieces(int c) const { return colour_bb[c]; }
  // Nothing of the side's but its king is on the board.
  bool bare_king(int c) const { return colour_bb[c] == piece_bb[c][KING]; }
  Bitboard get_blocker() const { return blocker; }
  int get_king(int c) const { return king_sq[c]; }
  // Fischer random chess: castling rights read from X-FEN or Shredder-FEN
  // and written as X-FEN, castling moves written as the king taking its
  // own rook. The rules of castling are the same code in both modes.
  bool is_chess960() const { return mode960; }
  void set_chess960(bool on) { mode960 = on; }
  // The square of the rook a right (a CastlingRights bit) castles with.
  int castle_rook(int flag) const;
  // Coordinate text in this board's mode: a castling move of a Chess960
  // board is the king taking its rook ("e1h1"), else Move::str().
  std::string move_text(Move move) const;

  // Square queries: WHITE, BLACK or -1; a piece type or -1.
  int color_at(int sq) const {
    return colour_bb[WHITE].testbit(sq) ? WHITE : colour_bb[BLACK].testbit(sq) ? BLACK : -1;
  }
  int piece_at(int sq) const;
  // The pawn that may be taken en passant, or -1.
  int get_eppawn() const;

  // Attack sets from sq; what stands on sq itself does not matter.
  Bitboard pawn_captures(int sq, int c) const;
  Bitboard knight_attacks(int sq) const { return knight_attack_bb[sq]; }
  Bitboard king_attacks(int sq) const { return king_attack_bb[sq]; }
  Bitboard rook_attacks(int sq) const { return blocker.atk0(sq) | blocker_l90.atkl90(sq); }
  Bitboard bishop_attacks(int sq) const { return blocker_l45.atkl45(sq) | blocker_r45.atkr45(sq); }
  Bitboard queen_attacks(int sq) const { return rook_attacks(sq) | bishop_attacks(sq); }
  // The squares a knight, bishop, rook, queen or king (p) on sq attacks.
  Bitboard piece_attacks(int p, int sq) const {
    switch (p) {
      case KNIGHT: return knight_attack_bb[sq];
      case BISHOP: return bishop_attacks(sq);
      case ROOK: return rook_attacks(sq);
      case QUEEN: return queen_attacks(sq);
      default: return king_attack_bb[sq];
    }
  }

  // Predicates; they need both kings on the board.
  bool is_attacked(int sq, int c) const;
  bool in_check() const { return is_attacked(king_sq[side], xside); }
  // The side that has just moved did not leave its king attacked.
  bool is_legal() const { return !is_attacked(king_sq[xside], side); }
  bool is_valid() const;

  // Modifiers; callers keep the squares consistent.
  void place_piece(int sq, int c, int p);
  void remove_piece(int sq, int c, int p);
  void move_piece(int from, int to, int c, int p);
  void set_epsq(int sq);
  void clear_flag(int flag);
  void switch_sides();
  void set_side(int c) {
    if (c != side) switch_sides();
  }

  // Plays a valid (pseudo-legal) move; test is_legal() afterwards.
  void make_move(Move move);

  // Only a position that could stand on a board is taken: eight ranks of
  // eight squares, one king and at most 16 pieces and 8 pawns a side, no
  // pawn on rank 1 or 8, castling rights only with king and rook at home,
  // move counters from 0 to INT_MAX (both may be left out: 0 and 1), an
  // en passant square only empty and behind a pawn of the side that just
  // moved, the side not to move not in check.
  // On failure `why` (when given) names the first fault found.
  // With chess960 the castling field may also name rooks by file (X-FEN,
  // Shredder-FEN), the king standing anywhere between them on its rank.
  bool parse_fen(const std::string& fen, const char** why = nullptr, bool chess960 = false);
  bool parse_fen(const char* fen, const char** why = nullptr, bool chess960 = false);
  std::string get_fen() const;

  // Move generation (pseudo-legal, fixed order).
  void generate_captures(Movelist& list, bool all_promotions = true) const;
  void generate_noncaptures(Movelist& list) const;
  void generate_moves(Movelist& list, bool all_promotions = true) const {
    generate_captures(list, all_promotions);
    generate_noncaptures(list);
  }
  // Evasions for a side in check.
  void generate_escapes(Movelist& list) const;
  // The right kind of move of the piece on from to the square to.
  void add_move(Movelist& list, int from, int to) const;
  Bitboard pawn_noncaptures(int sq, int c) const;
  Bitboard attackers(int sq, int c) const;
  Bitboard pinned(int sq, int c) const;
  bool is_valid_move(Move move) const;
  bool is_legal_move(Move move) const;

  // Notation and game-end tests.
  // The legal move the text names, matched against the generated moves
  // (coordinates, SAN in every form the printer writes); no move if none.
  Move parse_move(const std::string& text) const;
  // The same read straight from the text, without generating the moves
  // (castling, coordinates, SAN pieces and pawns); no move unless legal.
  Move parse_move_direct(const std::string& text) const;
  // What parse_move_direct reads before its legality check: the move the
  // text names, which may not be valid or legal here.
  Move parse_move_unchecked(const std::string& text) const;
  // Whether the side to move has any legal move.
  bool has_legal_move() const;
  bool is_mate() const;
  bool is_stalemate() const;
  // Insufficient material, in two strengths. The search scores a position
  // as a draw when neither side has the material to force a mate
  // (is_material_draw: kings and at most a minor piece or two knights a
  // side); the game ends only when no mate can arise at all (is_dead_position:
  // at most one minor piece, or bishops all on one colour), because its
  // result is a draw claim that an interface checks, and in KN v KB or KNN v
  // K a mate can still be reached.
  bool is_material_draw() const;
  bool is_dead_position() const;

  void print(FILE* stream, Move last_move = Move()) const;
  void print_small(FILE* stream) const;

  // Keys computed from scratch, for checking the incremental ones.
  uint64_t compute_hashkey() const;
  uint64_t compute_pawn_hashkey() const;
  // Every invariant of the position (sets, king squares, material, keys);
  // on failure a short reason goes to *why when given.
  bool check_invariants(std::string* why = nullptr) const;

 private:
  bool read_fen(const char* fen, const char** why, bool strict, bool c960);
  bool read_castling_960(const char* field, const char** why);
  // The FEN letter of right i when the board has it, else a blank.
  char castle_letter(int i) const;
  // Whether the right with index i (castle_index) may be used now, but for
  // the king's target square being attacked, which make-and-test finds.
  bool can_castle(int i) const;
  void make_castle(int from, int to);
  // The rights a rook leaving or taken on sq takes away.
  int rook_rights(int sq) const {
    int lost = 0;
    for (int i = 0; i < 4; i++)
      if (rook_from[i] == sq) lost |= 1 << i;
    return lost;
  }
  void copy_from(const Board& other) {
#if defined(__SSE2__)
    static_assert(sizeof(Board) % 16 == 0);
    const __m128i* src = reinterpret_cast<const __m128i*>(&other);
    __m128i* dst = reinterpret_cast<__m128i*>(this);
#pragma GCC unroll 64
    for (size_t i = 0; i < sizeof(Board) / 16; i++)
      _mm_storeu_si128(dst + i, _mm_loadu_si128(src + i));
#else
    memcpy((void*)this, (const void*)&other, sizeof(Board));
#endif
  }

  // True when king and rook stand on their squares for that right. Rights
  // come from the FEN unchecked; castling is only offered when this holds.
  bool castle_pieces_in_place(int flag) const;
  // The en passant square can be used: it lies behind a pawn of the side
  // not to move, seen from the side to move, and is empty. Only a FEN can
  // give a square for which this fails.
  bool ep_usable() const {
    return epsq >= 0 && rank_of(epsq) == (side == WHITE ? 5 : 2) &&
           piece_bb[xside][PAWN].testbit(side == WHITE ? epsq - 8 : epsq + 8) &&
           !blocker.testbit(epsq);
  }
  // The type of the enemy piece on sq (which must hold one).
  int enemy_at(int sq) const {
    for (int p = PAWN; p < KING; p++)
      if (piece_bb[xside][p].testbit(sq)) return p;
    return KING;
  }

  int side;
  int xside;
  int moveno;
  int halfmoves;
  Bitboard piece_bb[2][6];
  Bitboard colour_bb[2];
  Bitboard blocker;
  Bitboard blocker_l90;
  Bitboard blocker_l45;
  Bitboard blocker_r45;
  int king_sq[2];
  int flags;
  int epsq;
  int material[2];
  bool castled[2];
  // The rooks' squares of the four rights (a1, h1, a8, h8 in chess), and
  // the mode; they sit in what would be padding before move_count.
  int8_t rook_from[4];
  bool mode960;
  int16_t move_count[64];
  uint64_t hashkey;
  uint64_t pawn_hashkey;
};

// The hot modifiers and the attack test are inline: make-move and the
// legality test after every move are built from them.

// Modifiers. They keep the seven occupancy sets, the king squares, the
// material and both keys in step.

inline void Board::place_piece(int sq, int c, int p) {
  Bitboard bit(bit_0[sq]);
  piece_bb[c][p] |= bit;
  colour_bb[c] |= bit;
  blocker |= bit;
  blocker_l90 |= Bitboard(bit_l90[sq]);
  blocker_l45 |= Bitboard(bit_l45[sq]);
  blocker_r45 |= Bitboard(bit_r45[sq]);
  if (p == KING) king_sq[c] = sq;
  material[c] += piece_value[p];
  hashkey ^= hashkey_piece[c][p][sq];
  if (p == PAWN) pawn_hashkey ^= hashkey_piece[c][p][sq];
}

inline void Board::remove_piece(int sq, int c, int p) {
  Bitboard keep(~bit_0[sq]);
  piece_bb[c][p] &= keep;
  colour_bb[c] &= keep;
  blocker &= keep;
  blocker_l90 &= Bitboard(~bit_l90[sq]);
  blocker_l45 &= Bitboard(~bit_l45[sq]);
  blocker_r45 &= Bitboard(~bit_r45[sq]);
  if (p == KING) king_sq[c] = -1;
  material[c] -= piece_value[p];
  hashkey ^= hashkey_piece[c][p][sq];
  if (p == PAWN) pawn_hashkey ^= hashkey_piece[c][p][sq];
}

inline void Board::move_piece(int from, int to, int c, int p) {
  Bitboard from_bit(bit_0[from]), to_bit(bit_0[to]);
  piece_bb[c][p] = (piece_bb[c][p] & ~from_bit) | to_bit;
  colour_bb[c] = (colour_bb[c] & ~from_bit) | to_bit;
  blocker = (blocker & ~from_bit) | to_bit;
  blocker_l90 = (blocker_l90 & Bitboard(~bit_l90[from])) | Bitboard(bit_l90[to]);
  blocker_l45 = (blocker_l45 & Bitboard(~bit_l45[from])) | Bitboard(bit_l45[to]);
  blocker_r45 = (blocker_r45 & Bitboard(~bit_r45[from])) | Bitboard(bit_r45[to]);
  if (p == KING) king_sq[c] = to;
  uint64_t key = hashkey_piece[c][p][from] ^ hashkey_piece[c][p][to];
  hashkey ^= key;
  if (p == PAWN) pawn_hashkey ^= key;
}

inline bool Board::is_attacked(int sq, int c) const {
  const Bitboard* mine = piece_bb[c];
  if (pawn_capt_bb[!c][sq] & mine[PAWN]) return true;
  // The sliders' lookups only when a slider stands on one of sq's lines at
  // all; the line masks are small and stay in the first-level cache.
  const Bitboard rooks = mine[ROOK] | mine[QUEEN];
  if ((rook_ray_bb[sq] & rooks) && (rook_attacks(sq) & rooks)) return true;
  const Bitboard bishops = mine[BISHOP] | mine[QUEEN];
  if ((bishop_ray_bb[sq] & bishops) && (bishop_attacks(sq) & bishops)) return true;
  if (knight_attack_bb[sq] & mine[KNIGHT]) return true;
  if (king_attack_bb[sq] & mine[KING]) return true;
  return false;
}

#endif
