// The evaluation seen from white does not depend on the side to move (but
// for the tempo, which goes to whoever has the move), and a
// colour-mirrored position scores the same for the mirrored side. Together
// these catch most table-mirroring faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "eval_test_util.h"

namespace {

using evaltest::mirror_fen;

// Varied positions beyond the benchmark set: the start, open files, passed
// pawns on both sides, rooks on the seventh, fianchettoes, batteries, bare
// endgames. None has three neighbouring passed pawns in an arrow or a V: the
// connection bonus follows the walk from h8 down, which is not
// colour-symmetric there (ScorePawns.ConnectedPassedPawns).
const char* const extra_fens[] = {
    INITIAL_FEN,
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2",
    "rn1qkbnr/pbpppppp/1p6/8/8/6P1/PPPPPPBP/RNBQK1NR w KQkq - 2 3",
    "r3k2r/pR3ppp/8/3PP3/8/8/2p3PP/4K2R w Kkq - 0 1",
    "6k1/1R6/8/2PP4/8/8/5ppp/3K4 b - - 0 1",
    "4k3/4P3/8/8/8/8/4p3/4K3 w - - 0 1",
    "8/8/2k5/3pp3/8/4K3/PP6/8 w - - 0 1",
    "3qk3/8/8/8/8/8/8/R2QKB2 w - - 0 1",
    "2q1k3/3b4/8/8/B7/8/8/Q3K3 b - - 0 1",
    "r4rk1/1pp2ppp/p1n5/3p4/3P4/P1N5/1PP2PPP/R4RK1 w - - 0 14",
    "8/5k2/8/8/8/8/2K5/8 w - - 0 60",
};

std::vector<std::string> all_fens() {
  std::vector<std::string> fens(evaltest::bench_fens.begin(), evaltest::bench_fens.end());
  fens.insert(fens.end(), std::begin(extra_fens), std::end(extra_fens));
  return fens;
}

// The same board with the other side to move; no legality check, which
// positions with the side to move in check would fail.
Board flipped(const Board& b) {
  Board c = b;
  c.switch_sides();
  return c;
}

// The whole evaluation less the side to move's tempo.
int full_eval(const Board& b) {
  Evaluator ev;
  return ev.eval(b, -100000, 100000, -1) -
         default_eval_weights.tempo * Evaluator::draw_scale(b) / Evaluator::DRAW_SCALE_MAX;
}

TEST(ColourSymmetry, MirroredTwinScoresTheNegationWithTheOtherSideToMove) {
  for (const std::string& fen : all_fens()) {
    SCOPED_TRACE(fen);
    Board board(fen);
    Board mirror(mirror_fen(fen));
    int score = full_eval(board);
    // The mirror with the colours' roles kept: the same score.
    EXPECT_EQ(full_eval(mirror), score);
    // The mirror with the other side to move, and the board itself with
    // the other side to move: the negation.
    EXPECT_EQ(full_eval(flipped(mirror)), -score);
    EXPECT_EQ(full_eval(flipped(board)), -score);
  }
}

// Plugin by plugin, so that a failure names the faulty table.
TEST(ColourSymmetry, EachPluginScoresTheMirroredSideAlike) {
  for (const std::string& fen : all_fens()) {
    SCOPED_TRACE(fen);
    Board board(fen);
    Board mirror(mirror_fen(fen));
    Evaluator a, b;
    a.setup(board);
    b.setup(mirror);
    for (const Evaluator::Plugin* p : {Evaluator::plugins, Evaluator::plugins2}) {
      for (; p->name != nullptr; p++) {
        SCOPED_TRACE(p->name);
        for (int side : {WHITE, BLACK}) {
          EXPECT_EQ((a.*(p->func))(side), (b.*(p->func))(!side)) << "side " << side;
        }
      }
    }
  }
}

TEST(ColourSymmetry, MirrorHelperRoundTrips) {
  EXPECT_EQ(mirror_fen("rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2"),
            "rnbqkbnr/pppp1ppp/8/4p3/2P5/8/PP1PPPPP/RNBQKBNR b KQkq c3 0 2");
  EXPECT_EQ(mirror_fen("r3k2r/pR3ppp/8/3PP3/8/8/2p3PP/4K2R w Kkq - 0 1"),
            "4k2r/2P3pp/8/8/3pp3/8/Pr3PPP/R3K2R b KQk - 0 1");
  for (const std::string& fen : all_fens()) EXPECT_EQ(mirror_fen(mirror_fen(fen)), fen);
}

}  // namespace
