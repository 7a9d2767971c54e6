#include "board/board.h"

Move Board::parse_move(const std::string& text) const { return Move(); }
Move Board::parse_move_1(const std::string& text) const { return Move(); }
Move Board::do_parse_move_1(const std::string& text) const { return Move(); }
bool Board::is_mate() const { return false; }
bool Board::is_stalemate() const { return false; }
bool Board::is_material_draw() const { return false; }
void Board::print(FILE* stream, Move last_move) const {}
void Board::print_small(FILE* stream) const {}
