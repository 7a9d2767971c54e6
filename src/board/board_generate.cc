#include "board/board.h"

void Board::generate_captures(Movelist& list, bool all_promotions) const {}
void Board::generate_noncaptures(Movelist& list) const {}
void Board::generate_escapes(Movelist& list) const {}
void Board::add_move(Movelist& list, int from, int to) const {}
bool Board::is_valid_move(Move move) const { return false; }
bool Board::is_legal_move(Move move) const { return false; }
