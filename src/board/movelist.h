// A fixed-capacity list of moves with one ordering score each.
#ifndef TARNWICK_BOARD_MOVELIST_H
#define TARNWICK_BOARD_MOVELIST_H

#include <cstdint>

#include "board/move.h"
#include "util/config.h"
#include "util/debug.h"

class Board;

class Movelist {
 public:
  Move moves[MOVELIST_MAXSIZE];
  int32_t scores[MOVELIST_MAXSIZE];

  Movelist() : moves(), n(0) {}

  // Generators rely on this check: a full list drops the move with a warning.
  void add(Move move) {
    if (__builtin_expect(n >= MOVELIST_MAXSIZE, 0)) {
      WARN("movelist is full, move not added:");
      move.print();
      return;
    }
    moves[n] = move;
    scores[n] = 0;
    n++;
  }

  unsigned size() const { return n; }
  Move& operator[](unsigned i) { return moves[i]; }
  const Move& operator[](unsigned i) const { return moves[i]; }
  void clear() { n = 0; }

  // Drops the moves that leave the mover's king attacked; each dropped move
  // is replaced by the last entry, so the order changes.
  void filter_illegal(const Board& board);

 private:
  uint32_t n;
};

#endif
