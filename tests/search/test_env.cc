// Attack tables and hash keys are built once for the whole test binary.
#include <gtest/gtest.h>
#include <omp.h>

#include "board/bitboard.h"
#include "board/board.h"

namespace {

class InitEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // The OpenMP pool exists once the tables are built; forking a
        // threaded process for death tests needs the re-executing style.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // One evaluation thread: the scores do not depend on the number of
        // threads, and a parallel region per evaluation makes the searches
        // here crawl on a loaded machine.
        omp_set_num_threads(1);
        Bitboard::init();
        Board::init();
    }
};

const testing::Environment* const init_env = testing::AddGlobalTestEnvironment(new InitEnvironment);

}  // namespace
