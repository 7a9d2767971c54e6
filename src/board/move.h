// A move packed into 32 bits.
#ifndef TARNWICK_BOARD_MOVE_H
#define TARNWICK_BOARD_MOVE_H

#include <cstdint>
#include <string>

#include "board/bitboard.h"

class Board;

// The forms of SAN that are written and read: the standard one, and the
// variants other programs write ("Qh5" for "Qh5+", "Ne5" for "Nxe5", "Ngf3"
// or "N1f3" or "Ng1f3" for "Nf3"). The input side tries them all.
enum SanFormat {
  SAN_STANDARD = 0,
  SAN_NO_CHECK = 1,     // without the check and mate signs
  SAN_NO_CAPTURE = 2,   // without the capture sign
  SAN_FROM_FILE = 3,    // the file of departure always
  SAN_FROM_RANK = 4,    // the rank of departure always
  SAN_FROM_SQUARE = 5,  // both
  SAN_FORMATS = 6
};

// Bits 0-5 from, 6-11 to, 12-14 piece field (the piece promoted to for a
// promotion, else the moving piece), 15-17 captured type (7 = none), 18-23
// flags. Raw value 0 is "no move". Example: Nf3 from g1 is 0x00079546.
class Move {
 public:
  // Flag bits. An en passant capture carries only ENPASSANT, not CAPTURE.
  static constexpr unsigned QUIET = 1;
  static constexpr unsigned CAPTURE = 2;
  static constexpr unsigned PROMOTION = 4;
  static constexpr unsigned ENPASSANT = 8;
  static constexpr unsigned CASTLE = 16;
  static constexpr unsigned NULLMOVE = 32;
  // The piece fields' value for "none".
  static constexpr int NONE = 7;

  constexpr Move() : mov(0) {}
  constexpr explicit Move(uint32_t raw) : mov(raw) {}
  constexpr Move(int from, int to, int piece, int captured, unsigned flags)
      : mov((uint32_t)(from & 63) | ((uint32_t)(to & 63) << 6) | ((uint32_t)(piece & 7) << 12) |
            ((uint32_t)(captured & 7) << 15) | ((flags & 63) << 18)) {}

  static constexpr Move normal(int from, int to, int ptype) {
    return Move(from, to, ptype, NONE, QUIET);
  }
  static constexpr Move capture(int from, int to, int ptype, int cap_ptype) {
    return Move(from, to, ptype, cap_ptype, CAPTURE);
  }
  static constexpr Move promotion(int from, int to, int promote_to) {
    return Move(from, to, promote_to, NONE, QUIET | PROMOTION);
  }
  static constexpr Move promotion_capture(int from, int to, int promote_to, int cap_ptype) {
    return Move(from, to, promote_to, cap_ptype, CAPTURE | PROMOTION);
  }
  static constexpr Move enpassant(int from, int to) {
    return Move(from, to, PAWN, PAWN, ENPASSANT);
  }
  // Stored as the king's move: e1g1, e1c1, e8g8 or e8c8.
  static constexpr Move castle(int from, int to) { return Move(from, to, KING, NONE, CASTLE); }

  constexpr int from() const { return mov & 63; }
  constexpr int to() const { return (mov >> 6) & 63; }
  constexpr int ptype() const { return (mov & (PROMOTION << 18)) ? PAWN : (int)((mov >> 12) & 7); }
  constexpr int promote_to() const { return (mov >> 12) & 7; }
  constexpr int cap_ptype() const { return (mov >> 15) & 7; }
  constexpr unsigned flags() const { return mov >> 18; }

  constexpr bool is_capture() const { return (mov & (CAPTURE << 18)) != 0; }
  constexpr bool is_promotion() const { return (mov & (PROMOTION << 18)) != 0; }
  constexpr bool is_enpassant() const { return (mov & (ENPASSANT << 18)) != 0; }
  constexpr bool is_castle() const { return (mov & (CASTLE << 18)) != 0; }
  constexpr bool is_null() const { return (mov & (NULLMOVE << 18)) != 0; }

  constexpr operator uint32_t() const { return mov; }
  constexpr bool operator==(Move o) const { return mov == o.mov; }
  constexpr bool operator!=(Move o) const { return mov != o.mov; }
  constexpr bool operator<(Move o) const { return mov < o.mov; }

  // Every field, one line each, on standard output.
  void print() const;
  bool is_valid(const Board& board) const;
  bool is_legal(const Board& board) const;

  // Coordinate notation: "e2e4", "e7e8q", "e1g1".
  std::string str() const;
  // SAN in the position before the move, in one of the forms below.
  std::string san(const Board& board, SanFormat san_format = SAN_STANDARD) const;

 private:
  uint32_t mov;
};

inline constexpr Move NULL_MOVE(63, 63, 7, 7, Move::NULLMOVE);
static_assert((uint32_t)NULL_MOVE == 0x0083ffff);
static_assert((uint32_t)Move::normal(G1, F3, KNIGHT) == 0x00079546);

#endif
