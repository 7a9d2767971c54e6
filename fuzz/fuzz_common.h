// Shared pieces of the fuzz targets: one-time start-up and the checks every
// accepted input must pass. A failed check aborts, so libFuzzer keeps the
// input that caused it.
#ifndef TARNWICK_FUZZ_FUZZ_COMMON_H
#define TARNWICK_FUZZ_FUZZ_COMMON_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <omp.h>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/move.h"
#include "board/movelist.h"

namespace fuzz {

inline void fail(const char* what, const Board* board = nullptr, const std::string& detail = "") {
  fprintf(stderr, "fuzz check failed: %s %s\n", what, detail.c_str());
  if (board != nullptr) fprintf(stderr, "position: %s\n", board->get_fen().c_str());
  abort();
}

// Tables once per process. The readers print warnings and listings on
// stdout; only stderr (sanitizer reports, failed checks) matters here.
// `tables` false: the caller has run the program's own init().
inline void init_once(bool tables = true) {
  static bool done = false;
  if (done) return;
  done = true;
  if (tables) {
    // One thread for the evaluator's parallel loop, as the program's own
    // start-up has it.
    omp_set_num_threads(1);
    Bitboard::init();
    Board::init();
  }
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
}

inline void check_invariants(const Board& b) {
  std::string why;
  if (!b.check_invariants(&why)) fail("board invariant", &b, why);
}

// Everything a position handed to the engine must survive: its invariants,
// the FEN round trip, and every legal move made on a copy, written in SAN
// and read back. `depth` > 0 goes on to the positions after each move.
inline void check_position(const Board& b, int depth = 0) {
  check_invariants(b);
  if (!b.is_valid()) fail("accepted position is not valid", &b);

  std::string fen = b.get_fen();
  Board again;
  if (!again.parse_fen(fen)) fail("own FEN refused", &b, fen);
  if (again.get_hashkey() != b.get_hashkey() || again.get_fen() != fen)
    fail("FEN round trip", &b, fen + " -> " + again.get_fen());

  // A position with the side to move able to take the king is accepted
  // by nobody who searches it; the readers must have refused it.
  if (!b.is_legal()) fail("accepted position leaves a king en prise", &b);

  Movelist list;
  b.generate_moves(list);
  list.filter_illegal(b);
  for (unsigned i = 0; i < list.size(); i++) {
    Move m = list[i];
    if (!m.is_valid(b) || !m.is_legal(b)) fail("generated move refused", &b, m.str());
    // Both readers must find the move from its SAN and its coordinate
    // text. The shell's reader costs a few hundred move generations a
    // word, so it is tried on every eighth move only.
    std::string san = m.san(b);
    Move back = b.parse_move_direct(san);
    if (back != m) fail("SAN round trip (direct)", &b, m.str() + " " + san + " -> " + back.str());
    Move coord = b.parse_move_direct(m.str());
    if (coord != m) fail("coordinate round trip (direct)", &b, m.str() + " -> " + coord.str());
    if (i % 8 == 0) {
      back = b.parse_move(san);
      if (back != m) fail("SAN round trip", &b, m.str() + " " + san + " -> " + back.str());
      coord = b.parse_move(m.str());
      if (coord != m) fail("coordinate round trip", &b, m.str() + " -> " + coord.str());
    }
    Board c = b;
    c.make_move(m);
    if (!c.is_legal()) fail("legal move leaves king attacked", &b, m.str());
    check_invariants(c);
    Board c2;
    if (!c2.parse_fen(c.get_fen()) || c2.get_hashkey() != c.get_hashkey())
      fail("FEN round trip after a move", &b, m.str());
    if (depth > 0) check_position(c, depth - 1);
  }
  bool mate = b.is_mate(), stalemate = b.is_stalemate();
  if (mate && stalemate) fail("both mate and stalemate", &b);
  if ((mate || stalemate) != (list.size() == 0)) fail("mate/stalemate against move count", &b);
  if (mate != (list.size() == 0 && b.in_check())) fail("mate test", &b);
}

// NUL-terminated copy of the fuzz input.
inline std::string text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz

#endif
