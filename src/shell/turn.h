// The engine's turn, the same for every protocol: the book first, then the
// search. xboard, UCI and the interactive shell all ask the book here, so
// a book of either format plays the same moves whichever front end runs.
#ifndef TARNWICK_SHELL_TURN_H
#define TARNWICK_SHELL_TURN_H

#include "board/board.h"
#include "board/move.h"

class Book;

// A move from the book for the board, drawn by the book's own chooser (the
// counts of the own format, the weights of a Polyglot book); false when
// there is no book, the position is not in it, or what it gives is no legal
// move there (then the caller searches).
bool book_move(Book* book, const Board& board, Move& move);

#endif
