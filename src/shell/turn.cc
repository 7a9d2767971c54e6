#include "shell/turn.h"

#include "game/book.h"
#include "game/game.h"
#include "search/search.h"

bool book_move(Book* book, const Board& board, Move& move) {
  if (book == nullptr) return false;
  Move m;
  if (!book->choose(board, m)) return false;
  // A damaged file must not make the engine play an illegal move.
  if (m == Move() || m.is_null() || !m.is_valid(board) || !m.is_legal(board)) return false;
  move = m;
  return true;
}

bool Engine::book_turn(Book* book, const Game& game, const SearchLimits& limits, Turn& turn) {
  // Analysis and pondering search, and so does a search of chosen moves.
  if (limits.mode != MODE_TIMED || !limits.searchmoves.empty()) return false;
  Move m;
  if (!book_move(book, game.get_current_board(), m)) return false;
  turn = Turn{m, Move(), true};
  return true;
}

Turn Engine::think(Book* book, const Game& game, const SearchLimits& limits) {
  Turn turn;
  if (book_turn(book, game, limits, turn)) return turn;
  search.start(game, limits);
  return answer();
}

void Engine::think_in_background(const Game& game, const SearchLimits& limits) {
  search.start_thread(game, limits);
}

Turn Engine::answer() { return Turn{search.get_best(), search.get_ponder_move(), false}; }
