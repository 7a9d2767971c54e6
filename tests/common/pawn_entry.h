// A pawn hash entry for the tests of the table and of its reports.
#ifndef TARNWICK_TESTS_COMMON_PAWN_ENTRY_H
#define TARNWICK_TESTS_COMMON_PAWN_ENTRY_H

#include <cstdint>

#include "eval/pawnhash.h"

namespace testutil {

// An entry of the given key, phase and scores; its passed-pawn sets are
// made from the key.
inline PawnHashEntry pawn_entry(uint64_t key, int phase, int white, int black) {
  PawnHashEntry e;
  e.key = key;
  e.phase = phase;
  e.score[WHITE] = white;
  e.score[BLACK] = black;
  e.passed[WHITE] = Bitboard(key);
  e.passed[BLACK] = Bitboard(~key);
  return e;
}

}  // namespace testutil

#endif
