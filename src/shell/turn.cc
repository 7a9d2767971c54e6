#include "shell/turn.h"

#include "game/book.h"

bool book_move(Book* book, const Board& board, Move& move) {
  if (book == nullptr) return false;
  Move m;
  if (!book->choose(board, m)) return false;
  // A damaged file must not make the engine play an illegal move.
  if (m == Move() || m.is_null() || !m.is_valid(board) || !m.is_legal(board)) return false;
  move = m;
  return true;
}
