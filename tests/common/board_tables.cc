// The attack tables and hash keys, built once for the whole test binary;
// linked into the test binaries of the board and of every layer that needs
// no more set-up than that.
#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "board/board.h"

namespace {

class BoardTables : public testing::Environment {
 public:
  void SetUp() override {
    // Death tests fork a process that may hold OpenMP threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Bitboard::init();
    Board::init();
  }
};

testing::Environment* const board_tables = testing::AddGlobalTestEnvironment(new BoardTables);

}  // namespace
