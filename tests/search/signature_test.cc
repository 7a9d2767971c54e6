// The search signature (tools/searchsig.cc) pinned at a small depth: a
// change of this count means the search or something it relies on (move
// generation, ordering, evaluation, tables) now behaves differently. When
// that is intended, update the figure together with the change.
#include <gtest/gtest.h>

#include "search/search_util.h"

namespace {

TEST(SearchSignature, PositionsLeaveOutTheThreeMonsters)
{
    int n = 0;
    while (signature_positions()[n])
        n++;
    EXPECT_EQ(n, 27);
    EXPECT_EQ(signature_position_number(0), 1);
    EXPECT_EQ(signature_position_number(23), 24);
    EXPECT_EQ(signature_position_number(24), 28);
    EXPECT_EQ(signature_position_number(26), 30);
}

TEST(SearchSignature, DepthThree)
{
    EXPECT_EQ(search_signature(signature_positions(), 3), 328429u);
}

}  // namespace
