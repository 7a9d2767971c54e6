#include "eval_test_util.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cstdlib>
#include <mutex>

namespace evaltest {

void init_tables() {
  static std::once_flag once;
  std::call_once(once, [] {
    Bitboard::init();
    Board::init();
  });
}

namespace {
// Every test binary needs the tables before its first board. Square
// control opens a parallel region per call, which costs milliseconds when
// a busy machine has no core free for each of the default threads, so the
// tests run two threads unless OMP_NUM_THREADS says otherwise; the tests of
// thread independence set their own counts.
class TablesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    init_tables();
    if (std::getenv("OMP_NUM_THREADS") == nullptr) omp_set_num_threads(2);
  }
};
const ::testing::Environment* const tables_env =
    ::testing::AddGlobalTestEnvironment(new TablesEnvironment);
}  // namespace

}  // namespace evaltest
