/*
 * Tests each listed move on a scratch board copy.
 */
#include "board/movelist.h"

#include "board/board.h"

void Movelist::filter_illegal(const Board& board) {
  unsigned i = 0;
  while (i < n) {
    Board copy = board;
    copy.make_move(moves[i]);
    if (copy.is_legal()) {
      i++;
      continue;
    }
    // i stays put, since the entry moved in is still untested.
    n--;
    moves[i] = moves[n];
    scores[i] = scores[n];
  }
}
