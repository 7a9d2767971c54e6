#include "board/movelist.h"

#include "board/board.h"

void Movelist::filter_illegal(const Board& board) {}
