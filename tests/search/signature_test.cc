// The search signature (tools/searchsig.cc) pinned at a small depth: a
// change of this count means the search or something it relies on (move
// generation, ordering, evaluation, tables) now behaves differently. When
// that is intended, update the figure together with the change.
#include <gtest/gtest.h>

#include "search/signature.h"

namespace {

TEST(SearchSignature, CoversEveryBenchmarkPosition) {
  int n = 0;
  while (signature_positions()[n]) n++;
  EXPECT_EQ(n, 30);
  EXPECT_EQ(signature_position_number(0), 1);
  EXPECT_EQ(signature_position_number(24), 25);
  EXPECT_EQ(signature_position_number(29), 30);
}

TEST(SearchSignature, DepthThree) { EXPECT_EQ(search_signature(signature_positions(), 3), 44960u); }

}  // namespace
