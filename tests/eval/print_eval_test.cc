#include <gtest/gtest.h>

#include "board/board.h"
#include "eval/eval.h"
#include "eval_test_util.h"

namespace {

using evaltest::capture;

TEST(PrintEval, OpeningPosition) {
  Board board(INITIAL_FEN);
  Evaluator ev;
  std::string text = capture([&](FILE* f) { ev.print_eval(board, -1, f); });
  EXPECT_EQ(text,
            "material: 3950/3950\n"
            "material difference: 0\n"
            "material balance: 0\n"
            "phase: 0\n"
            "draw: no\n"
            "myside: none\n"
            "scoring plugins:\n"
            "\tpawns: 17/17\n"
            "\tknights: -2/-2\n"
            "\tbishops: 0/0\n"
            "\trooks: 0/0\n"
            "\tqueens: 0/0\n"
            "\tking: 0/0\n"
            "\tdevel: -44/-44\n"
            "\tcombo: 0/0\n"
            "scoring plugins2:\n"
            "\tcontrol: 74/74\n");
}

}  // namespace
