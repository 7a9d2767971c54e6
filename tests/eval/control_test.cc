// Square control: against a plain count of every piece's attacks, and the
// same with any number of OpenMP threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "eval_test_util.h"

namespace {

// Ring 0 (edge) to 3 (centre) and the weight and cap of each ring.
int ring(int sq) {
  int f = file_of(sq), r = rank_of(sq);
  return std::min({f, 7 - f, r, 7 - r});
}

// Counts every piece's attacked squares, piece by piece.
int reference_control(const Board& b, int side) {
  static const int weight[4] = {1, 2, 3, 4};
  static const int limit[4] = {5, 5, 7, 8};
  int count[64] = {};
  for (int sq = 0; sq < 64; sq++) {
    if (b.color_at(sq) != side) continue;
    Bitboard att;
    switch (b.piece_at(sq)) {
      case PAWN: att = pawn_capt_bb[side][sq]; break;
      case KNIGHT: att = b.knight_attacks(sq); break;
      case BISHOP: att = b.bishop_attacks(sq); break;
      case ROOK: att = b.rook_attacks(sq); break;
      case QUEEN: att = b.queen_attacks(sq); break;
      case KING: att = b.king_attacks(sq); break;
    }
    for (int t = 0; t < 64; t++)
      if (att.testbit(t)) count[t]++;
  }
  int total = 0;
  for (int sq = 0; sq < 64; sq++) total += std::min(count[sq], limit[ring(sq)]) * weight[ring(sq)];
  return total;
}

std::vector<std::string> positions() {
  std::vector<std::string> fens(evaltest::bench_fens.begin(), evaltest::bench_fens.end());
  fens.push_back(INITIAL_FEN);
  fens.push_back("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  return fens;
}

// Restores the thread count the other tests run with.
class ThreadCount {
 public:
  ThreadCount() : saved(omp_get_max_threads()) {}
  ~ThreadCount() { omp_set_num_threads(saved); }

 private:
  int saved;
};

TEST(ScoreControl, Rings) {
  int per_ring[4] = {};
  for (int sq = 0; sq < 64; sq++) {
    per_ring[ring(sq)]++;
    static const int weight[4] = {1, 2, 3, 4};
    static const int limit[4] = {5, 5, 7, 8};
    EXPECT_EQ(control_weight[sq], weight[ring(sq)]) << square_name[sq];
    EXPECT_EQ(control_limit[sq], limit[ring(sq)]) << square_name[sq];
  }
  EXPECT_EQ(per_ring[0], 28);
  EXPECT_EQ(per_ring[1], 20);
  EXPECT_EQ(per_ring[2], 12);
  EXPECT_EQ(per_ring[3], 4);
}

TEST(ScoreControl, MatchesAPlainCountOfAttacks) {
  for (const std::string& fen : positions()) {
    SCOPED_TRACE(fen);
    Board b(fen);
    Evaluator ev;
    ev.setup(b);
    for (int side : {WHITE, BLACK}) EXPECT_EQ(ev.score_control(side), reference_control(b, side));
  }
}

TEST(ScoreControl, OpeningAndSmallCases) {
  struct Case {
    const char* fen;
    int side, expected;
  } cases[] = {
      {INITIAL_FEN, WHITE, 74},
      {INITIAL_FEN, BLACK, 74},
      // King e1 alone: d1 and f1 on the edge, d2, e2, f2 on the next ring.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, 2 * 1 + 3 * 2},
      // Rook a1 with its king: a2..a8 and b1..e1, the king's own square included.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", WHITE, 2 * 1 + 3 * 2 + 7 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Board b(c.fen);
    Evaluator ev;
    ev.setup(b);
    EXPECT_EQ(ev.score_control(c.side), c.expected);
  }
}

// Eight queens around e5 attack it (centre: weight 4, cap 8); a bishop
// behind them adds nothing there. On b8 (edge, cap 5) ten attackers of a
// crowd count 5.
TEST(ScoreControl, CapPerSquare) {
  Board queens("4k3/8/3QQQ2/3Q1Q2/3QQQ2/8/8/4K3 b - - 0 1");
  Board more("4k3/8/3QQQ2/3Q1Q2/3QQQ2/8/8/B3K3 b - - 0 1");
  Evaluator ev;
  ev.setup(queens);
  int total = ev.score_control(WHITE);
  EXPECT_EQ(total, reference_control(queens, WHITE));
  int count = 0;
  for (Bitboard q = queens.get_queens(WHITE); q;) {
    int sq = q.firstbit();
    q.clearbit(sq);
    if (queens.queen_attacks(sq).testbit(E5)) count++;
  }
  ASSERT_EQ(count, 8);
  // The bishop on a1 sees b2, c3 and d4 (a queen): d4 is not capped yet.
  ev.setup(more);
  EXPECT_EQ(ev.score_control(WHITE), reference_control(more, WHITE));
  EXPECT_EQ(ev.score_control(WHITE) - total, 2 + 3 + 4);
}

TEST(ScoreControl, EnPassantSquarePlaysNoPart) {
  Board with("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");
  Board without("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3");
  Evaluator a, b;
  a.setup(with);
  b.setup(without);
  for (int side : {WHITE, BLACK}) EXPECT_EQ(a.score_control(side), b.score_control(side));
}

// The partial sums of the threads' blocks add up to the same total however
// many threads share the 64 squares.
TEST(ScoreControl, SameTotalsWithAnyNumberOfThreads) {
  ThreadCount restore;
  std::vector<Board> boards;
  for (const std::string& fen : positions()) boards.emplace_back(fen);
  std::vector<int> serial;
  omp_set_num_threads(1);
  for (const Board& b : boards) {
    Evaluator ev;
    ev.setup(b);
    serial.push_back(ev.score_control(WHITE));
    serial.push_back(ev.score_control(BLACK));
  }
  // Thread counts that divide the 64 squares evenly and unevenly, and more
  // threads than the machine may have free (few positions: slow when the
  // machine is busy).
  for (int threads : {2, 3, 7, 16}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    omp_set_num_threads(threads);
    for (size_t i = 0; i<boards.size(); i += threads> 4 ? 8 : 1) {
      Evaluator ev;
      ev.setup(boards[i]);
      EXPECT_EQ(ev.score_control(WHITE), serial[2 * i]) << i;
      EXPECT_EQ(ev.score_control(BLACK), serial[2 * i + 1]) << i;
    }
  }
}

// The team size fixed at start-up for every thread: the same totals, also
// on a thread of its own (as the search runs), whatever that thread's
// OpenMP default would be.
TEST(ScoreControl, TeamSizeSetAtStartUp) {
  std::vector<Board> boards;
  for (const std::string& fen : positions()) boards.emplace_back(fen);
  std::vector<int> expected;
  for (const Board& b : boards) expected.push_back(reference_control(b, WHITE));
  for (int team : {1, 3, 16}) {
    SCOPED_TRACE(testing::Message() << team << " threads");
    Evaluator::control_threads = team;
    int wrong = 0;
    std::thread worker([&] {
      for (size_t i = 0; i<boards.size(); i += team> 4 ? 8 : 1) {
        Evaluator ev;
        ev.setup(boards[i]);
        if (ev.score_control(WHITE) != expected[i]) wrong++;
      }
    });
    worker.join();
    EXPECT_EQ(wrong, 0);
  }
  Evaluator::control_threads = 0;
}

// Whole evaluations too, and from inside a parallel region (where the loop
// runs on the calling thread).
TEST(ScoreControl, EvalIndependentOfThreadsAndNesting) {
  ThreadCount restore;
  std::vector<int> serial;
  omp_set_num_threads(1);
  for (const char* fen : evaltest::bench_fens) {
    Evaluator ev;
    serial.push_back(ev.eval(Board(fen), -100000, 100000, -1));
  }
  omp_set_num_threads(4);
  for (int i = 0; i < 30; i++) {
    Evaluator ev;
    EXPECT_EQ(ev.eval(Board(evaltest::bench_fens[i]), -100000, 100000, -1), serial[i]) << i;
  }
  int wrong = 0;
  static char fork_join;
  TEST_HAPPENS_BEFORE(&fork_join);
#pragma omp parallel num_threads(3) reduction(+ : wrong)
  {
    TEST_HAPPENS_AFTER(&fork_join);
    Evaluator ev;
    for (int i = omp_get_thread_num(); i < 30; i += 3)
      if (ev.eval(Board(evaltest::bench_fens[i]), -100000, 100000, -1) != serial[i]) wrong++;
    TEST_HAPPENS_BEFORE(&fork_join);
  }
  TEST_HAPPENS_AFTER(&fork_join);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
