#include "board/board.h"

Board::Board(const std::string& fen) { clear(); parse_fen(fen); }
void Board::clear() {}
int Board::piece_at(int sq) const { return -1; }
int Board::get_eppawn() const { return -1; }
bool Board::is_valid() const { return false; }
void Board::place_piece(int sq, int c, int p) {}
void Board::remove_piece(int sq, int c, int p) {}
void Board::move_piece(int from, int to, int c, int p) {}
void Board::set_epsq(int sq) {}
void Board::clear_flag(int flag) {}
void Board::switch_sides() {}
void Board::make_move(Move move) {}
bool Board::parse_fen(const std::string& fen) { return false; }
bool Board::parse_fen(const char* fen) { return false; }
std::string Board::get_fen() const { return std::string(); }
uint64_t Board::compute_hashkey() const { return 0; }
uint64_t Board::compute_pawn_hashkey() const { return 0; }
bool Board::check_invariants(std::string* why) const { return true; }
bool Board::castle_pieces_in_place(int flag) const { return false; }
