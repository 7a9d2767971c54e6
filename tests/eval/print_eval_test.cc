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
            "\tknights: 64/64\n"
            "\tbishops: 84/84\n"
            "\trooks: -104/-104\n"
            "\tqueens: 158/158\n"
            "\tking: 108/108\n"
            "\tdevel: 35/35\n"
            "\tcombo: 0/0\n"
            "scoring plugins2:\n"
            "\tcontrol: 74/74\n");
}

// A lone pawn on e7 in the endgame, worked out by hand: balance
// 73628 * 100 / 65536 = 112.3; pawn: table 16, isolated -6, passed on the
// seventh 203 (the endgame's value: no pieces), and no free path with its
// king seven steps from e8 and black's on it, (-12 * 7 + 18 * 0) * 24 / 8 =
// -252, in all -39; control: white king d1 f1
// (1 each) d2 e2 f2 (2 each) and pawn d8 f8 (1 each), black king d8 f8
// (1 each) d7 e7 f7 (2 each).
TEST(PrintEval, EndgameForEachSide) {
  Board board("4k3/4P3/8/8/8/8/8/4K3 b - - 0 1");
  const char* expected =
      "material: 100/0\n"
      "material difference: 100\n"
      "material balance: 112\n"
      "phase: 2\n"
      "draw: no\n"
      "myside: %s\n"
      "scoring plugins:\n"
      "\tpawns: -39/0\n"
      "\tknights: 0/0\n"
      "\tbishops: 0/0\n"
      "\trooks: 0/0\n"
      "\tqueens: 0/0\n"
      "\tking: 0/0\n"
      "\tdevel: 0/0\n"
      "\tcombo: 0/0\n"
      "scoring plugins2:\n"
      "\tcontrol: 10/8\n";
  struct Case {
    int myside;
    const char* name;
  } cases[] = {{-1, "none"}, {0, "white"}, {1, "black"}, {7, "none"}};
  for (const Case& c : cases) {
    Evaluator ev;
    char text[1024];
    snprintf(text, sizeof text, expected, c.name);
    EXPECT_EQ(capture([&](FILE* f) { ev.print_eval(board, c.myside, f); }), text);
    EXPECT_EQ(ev.get_myside(), c.myside);
  }
}

// print_eval probes the pawn table (in setup) but stores nothing, and it
// counts no evaluation.
TEST(PrintEval, ProbesThePawnTableOnly) {
  PawnHashTable pawns(16);
  EvaluationCache cache(16);
  Evaluator ev;
  ev.set_pawnhashtable(&pawns);
  ev.set_evalcache(&cache);
  Board board(INITIAL_FEN);
  std::string text = capture([&](FILE* f) { ev.print_eval(board, -1, f); });
  EXPECT_NE(text.find("\tpawns: 17/17\n"), std::string::npos);
  EXPECT_EQ(pawns.get_probes(), 1u);
  EXPECT_EQ(pawns.get_used(), 0u);
  EXPECT_EQ(cache.get_probes(), 0u);
  EXPECT_EQ(ev.get_nr_evals(), 0u);

  // With the structure stored by an evaluation, the printout uses it and
  // shows the same figures.
  ev.eval(board, -100000, 100000, -1);
  EXPECT_EQ(capture([&](FILE* f) { ev.print_eval(board, -1, f); }), text);
  EXPECT_EQ(pawns.get_phase_hits(), 1u);
}

}  // namespace
