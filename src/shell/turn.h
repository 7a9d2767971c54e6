// The engine's turn, the same for every protocol: the book first, then the
// search. xboard, UCI and the interactive shell all take their turns here,
// so a book of either format plays the same moves whichever front end runs.
#ifndef TARNWICK_SHELL_TURN_H
#define TARNWICK_SHELL_TURN_H

#include "board/board.h"
#include "board/move.h"

class Book;
class Game;
class Search;
struct SearchLimits;

// A move from the book for the board, drawn by the book's own chooser (the
// counts of the own format, the weights of a Polyglot book); false when
// there is no book, the position is not in it, or what it gives is no legal
// move there (then the caller searches).
bool book_move(Book* book, const Board& board, Move& move);

// What a turn gives: the move, the reply the engine expects (Move() when
// none), and whether the book gave it.
struct Turn {
  Move move;
  Move ponder;
  bool from_book = false;
};

// The engine below the protocols: one search, asked for a move with the
// limits of this turn.
class Engine {
 public:
  explicit Engine(Search& s) : search(s) {}

  // The book's move, when the book may answer: a move to play (a timed
  // search) chosen from all the root moves. `book` may be nullptr (none,
  // or the interface turned it off).
  bool book_turn(Book* book, const Game& game, const SearchLimits& limits, Turn& turn);
  // The book's move, else a search on this thread to the limits.
  Turn think(Book* book, const Game& game, const SearchLimits& limits);
  // A search on the search's own thread; its callbacks tell its end, and
  // answer() gives the move then.
  void think_in_background(const Game& game, const SearchLimits& limits);
  // The move of the last search and the reply it expects; waits for a
  // running search.
  Turn answer();

 private:
  Search& search;
};

#endif
