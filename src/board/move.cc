#include "board/move.h"

#include "board/board.h"

void Move::print() const {}
bool Move::is_valid(const Board& board) const { return board.is_valid_move(*this); }
bool Move::is_legal(const Board& board) const { return board.is_legal_move(*this); }
std::string Move::str() const { return std::string(); }
std::string Move::san(const Board& board, int san_format) const { return std::string(); }
