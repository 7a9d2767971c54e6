// Evaluation allocates nothing: the search calls it at every leaf.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "board/board.h"
#include "eval/eval.h"
#include "eval_test_util.h"

namespace {
std::atomic<unsigned long> allocations{0};
}

// Every C++ allocation of the test binary passes through here. The
// replaced delete frees what the replaced new took from malloc, which GCC
// cannot see from the call site.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(Allocation, NoneDuringEvaluation) {
  PawnHashTable pawns(1024);
  EvaluationCache cache(1024);
  Evaluator with_tables, plain;
  with_tables.set_pawnhashtable(&pawns);
  with_tables.set_evalcache(&cache);
  Board boards[30];
  for (int i = 0; i < 30; i++) boards[i] = Board(evaltest::bench_fens[i]);
  Board start(INITIAL_FEN);
  // Warm up: the OpenMP runtime sets up its threads on the first region.
  plain.eval(start, -100000, 100000, -1);

  unsigned long before = allocations.load();
  int sum = 0;
  for (int round = 0; round < 3; round++) {
    for (const Board& b : boards) {
      sum += plain.eval(b, -100000, 100000, -1);
      sum += with_tables.eval(b, -100000, 100000, -1);
      sum += plain.eval(b, -50, 50, -1);
      plain.setup(b);
      sum += plain.score_control(WHITE) + plain.score_control(BLACK);
    }
    sum += plain.eval(start, -100000, 100000, -1);
  }
  EXPECT_EQ(allocations.load(), before) << sum;
}

}  // namespace
