// The board after a line of moves from the start position, for tests that
// check keys or books along a game.
#ifndef TARNWICK_TESTS_COMMON_BOARD_AFTER_H
#define TARNWICK_TESTS_COMMON_BOARD_AFTER_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "board/board.h"

namespace testutil {

inline Board board_after(const std::string& moves) {
  Board b(INITIAL_FEN);
  std::istringstream in(moves);
  std::string word;
  while (in >> word) {
    Move m = b.parse_move(word);
    EXPECT_NE(static_cast<uint32_t>(m), 0u) << word;
    b.make_move(m);
  }
  return b;
}

}  // namespace testutil

#endif
