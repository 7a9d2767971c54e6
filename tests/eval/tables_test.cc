// The pawn hash table and the evaluation cache: sizing, probe and store
// rules, statistics and their reports.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "common/pawn_entry.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "eval_test_util.h"

namespace {

using evaltest::capture;
using testutil::pawn_entry;

// Sizes round down to whole entries, 40 bytes for a pawn entry and 16 for a cache entry: 79 bytes
// give 79 / 40 = 1 and 79 / 16 = 4. A size below one entry gives 0, which the table constructors
// reject.
TEST(TableSizes, FromBytes) {
  struct Case {
    size_t bytes;
    unsigned pawn, cache;
  } cases[] = {
      {0, 0, 0},
      {15, 0, 0},
      {16, 0, 1},
      {39, 0, 2},
      {40, 1, 2},
      {79, 1, 4},
      {80, 2, 5},
      {4194304, 104857, 262144},
      {1048576, 26214, 65536},
      {2147483647, 53687091, 134217727},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PawnHashTable::entries_for(c.bytes), c.pawn) << c.bytes;
    EXPECT_EQ(EvaluationCache::entries_for(c.bytes), c.cache) << c.bytes;
  }
  // The expected columns above rest on these two sizes, so a changed entry layout means
  // recomputing them.
  EXPECT_EQ(sizeof(PawnHashEntry), 40u);
  EXPECT_EQ(EvaluationCache::SIZEOF_ENTRY, 16u);
}

TEST(PawnHashTable, NewTableIsEmpty) {
  PawnHashTable t(10);
  EXPECT_TRUE(t.valid());
  EXPECT_EQ(t.get_size(), 10u);
  EXPECT_EQ(t.get_used(), 0u);
  PawnHashEntry e;
  // Twenty keys over ten slots visit each slot twice. Key 0 is among them: an unused slot must not
  // pass for a stored key 0.
  for (uint64_t key = 0; key < 20; key++) EXPECT_FALSE(t.probe(key, 0, e));
  EXPECT_EQ(t.get_probes(), 20u);
  EXPECT_EQ(t.get_hits(), 0u);
}

TEST(PawnHashTable, ProbeAndStore) {
  PawnHashTable t(7);
  t.store(pawn_entry(100, 1, 17, -3));  // slot 100 % 7 = 2
  EXPECT_EQ(t.get_used(), 1u);

  PawnHashEntry e;
  ASSERT_TRUE(t.probe(100, 1, e));
  EXPECT_EQ(e.key, 100u);
  EXPECT_EQ(e.phase, 1);
  EXPECT_EQ(e.score[WHITE], 17);
  EXPECT_EQ(e.score[BLACK], -3);
  // The two bitboards are complements, so a mix-up of the colours on the way in or out would show.
  EXPECT_EQ(e.passed[WHITE], Bitboard(100));
  EXPECT_EQ(e.passed[BLACK], Bitboard(~100ULL));
  EXPECT_EQ(t.get_hits(), 1u);
  EXPECT_EQ(t.get_phase_hits(), 1u);

  // Found in another phase: a hit, but not a phase hit.
  ASSERT_TRUE(t.probe(100, 2, e));
  EXPECT_EQ(t.get_hits(), 2u);
  EXPECT_EQ(t.get_phase_hits(), 1u);

  // Same slot, other key: a miss.
  EXPECT_FALSE(t.probe(107, 1, e));
  // Misses count as probes too: two hits and one miss so far.
  EXPECT_EQ(t.get_probes(), 3u);

  // Storing the same key again neither fills nor collides.
  t.store(pawn_entry(100, 2, 5, 5));
  EXPECT_EQ(t.get_used(), 1u);
  EXPECT_EQ(t.get_collisions(), 0u);
  // Another key in the slot replaces it and counts as a collision.
  t.store(pawn_entry(107, 0, 1, 2));
  EXPECT_EQ(t.get_used(), 1u);
  EXPECT_EQ(t.get_collisions(), 1u);
  EXPECT_FALSE(t.probe(100, 2, e));
  ASSERT_TRUE(t.probe(107, 0, e));
  EXPECT_EQ(e.score[BLACK], 2);

  // Key 0 is a key like any other.
  t.store(pawn_entry(0, 0, 9, 9));
  // Key 0 falls in slot 0, which was still free, so the used count grows and 107 stays in slot 2.
  EXPECT_EQ(t.get_used(), 2u);
  EXPECT_TRUE(t.probe(0, 0, e));
}

// Forty bytes make one entry: every new pawn structure evicts the last one.
TEST(PawnHashTable, OneEntryTableEvicts) {
  PawnHashTable t(PawnHashTable::entries_for(40));
  ASSERT_EQ(t.get_size(), 1u);
  // The multiplier is odd, so the five products are distinct 64-bit keys. The first fills the slot
  // and the other four each replace a different key, hence four collisions.
  for (uint64_t key = 1; key <= 5; key++) t.store(pawn_entry(key * 0x9e3779b97f4a7c15ULL, 0, 0, 0));
  EXPECT_EQ(t.get_used(), 1u);
  EXPECT_EQ(t.get_collisions(), 4u);
  PawnHashEntry e;
  EXPECT_FALSE(t.probe(0x9e3779b97f4a7c15ULL, 0, e));
  EXPECT_TRUE(t.probe(5 * 0x9e3779b97f4a7c15ULL, 0, e));
}

TEST(PawnHashTable, ClearAndResetStatistics) {
  PawnHashTable t(16);
  PawnHashEntry e;
  // Keys 0 to 15 fill the sixteen slots; 16 to 19 then land on slots 0 to 3 and evict what is
  // there, giving four collisions.
  for (uint64_t key = 0; key < 20; key++) t.store(pawn_entry(key, 0, 1, 1));
  t.probe(3, 0, e);
  EXPECT_EQ(t.get_used(), 16u);
  EXPECT_EQ(t.get_collisions(), 4u);

  // Resetting zeroes the counters but leaves the entries, so the used count stays at 16.
  t.reset_statistics();
  EXPECT_EQ(t.get_used(), 16u);
  EXPECT_EQ(t.get_probes(), 0u);
  EXPECT_EQ(t.get_hits(), 0u);
  EXPECT_EQ(t.get_phase_hits(), 0u);
  EXPECT_EQ(t.get_collisions(), 0u);

  // Makes the probe count non-zero again, so that the zero after clear() is clear()'s own doing.
  t.probe(3, 0, e);
  t.clear();
  EXPECT_EQ(t.get_used(), 0u);
  EXPECT_EQ(t.get_probes(), 0u);
  EXPECT_EQ(t.get_hits(), 0u);
  for (uint64_t key = 0; key < 20; key++) EXPECT_FALSE(t.probe(key, 0, e));
}

TEST(EvaluationCache, NewCacheIsEmpty) {
  EvaluationCache c(8);
  EXPECT_TRUE(c.valid());
  EXPECT_EQ(c.get_size(), 8u);
  EXPECT_EQ(c.get_used(), 0u);
  // A marker value: a miss must leave the caller's score untouched.
  int score = 12345;
  for (const char* fen : evaltest::bench_fens) EXPECT_FALSE(c.probe(Board(fen), &score));
  EXPECT_EQ(score, 12345);
  // One probe for each benchmark position, so this figure changes with the length of that list.
  EXPECT_EQ(c.get_probes(), 30u);
}

// The slot keeps white's view; the key ignores the side to move.
TEST(EvaluationCache, RoundTripWithEitherSideToMove) {
  // A score is given from the view of the side to move. Black storing -37 puts 37 in the slot;
  // black reads back -37 and white 37.
  struct Case {
    int stored_side, score, slot, read_side, read;
  } cases[] = {
      {BLACK, -37, 37, BLACK, -37}, {BLACK, -37, 37, WHITE, 37},
      {WHITE, 50, 50, BLACK, -50},  {WHITE, 50, 50, WHITE, 50},
      {WHITE, 0, 0, BLACK, 0},      {BLACK, 99999, -99999, WHITE, -99999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored_side << " " << c.score);
    EvaluationCache cache(1000);
    Board b(INITIAL_FEN);
    b.set_side(c.stored_side);
    EXPECT_TRUE(cache.put(b, c.score));
    // peek returns the slot's value as stored, without turning it to the side to move.
    EXPECT_EQ(cache.peek(b), c.slot);
    Board r(INITIAL_FEN);
    r.set_side(c.read_side);
    int score = 0;
    ASSERT_TRUE(cache.probe(r, &score));
    EXPECT_EQ(score, c.read);
    EXPECT_EQ(EvaluationCache::key_of(b), EvaluationCache::key_of(r));
  }
}

TEST(EvaluationCache, KeyOfEveryPositionDropsTheSideToMove) {
  for (const char* fen : evaltest::bench_fens) {
    Board b(fen);
    Board other = b;
    other.switch_sides();
    EXPECT_EQ(EvaluationCache::key_of(b), EvaluationCache::key_of(other)) << fen;
    // With black to move the board's hash key includes hashkey_side; a second XOR takes it out,
    // leaving the key of the same position with white to move.
    EXPECT_EQ(EvaluationCache::key_of(b),
              b.get_side() == WHITE ? b.get_hashkey() : b.get_hashkey() ^ hashkey_side);
  }
}

TEST(EvaluationCache, StoreRulesAndStatistics) {
  // Sixteen bytes make one entry.
  EvaluationCache c(EvaluationCache::entries_for(16));
  // With a single slot, a and b must compete for it whatever their keys are.
  ASSERT_EQ(c.get_size(), 1u);
  Board a(evaltest::bench_fens[0]), b(evaltest::bench_fens[1]);
  int score;
  c.put(a, 10);
  EXPECT_EQ(c.get_used(), 1u);
  c.put(a, 11);  // same key: replaced, no collision
  EXPECT_EQ(c.get_collisions(), 0u);
  ASSERT_TRUE(c.probe(a, &score));
  EXPECT_EQ(score, 11);
  c.put(b, 20);  // other key: evicts
  EXPECT_EQ(c.get_used(), 1u);
  EXPECT_EQ(c.get_collisions(), 1u);
  EXPECT_FALSE(c.probe(a, &score));
  EXPECT_TRUE(c.probe(b, &score));
  // The probes were a hit on a, a miss on a after its eviction, and a hit on b.
  EXPECT_EQ(c.get_probes(), 3u);
  EXPECT_EQ(c.get_hits(), 2u);

  c.reset_statistics();
  EXPECT_EQ(c.get_used(), 1u);
  EXPECT_EQ(c.get_probes(), 0u);
  EXPECT_EQ(c.get_hits(), 0u);
  EXPECT_EQ(c.get_collisions(), 0u);

  c.probe(b, &score);
  c.clear();
  EXPECT_EQ(c.get_used(), 0u);
  EXPECT_EQ(c.get_probes(), 0u);
  EXPECT_FALSE(c.probe(b, &score));
  // After clear() peek answers EMPTY, a reserved value rather than a score.
  EXPECT_EQ(c.peek(b), EvaluationCache::EMPTY);
}

// Percentages of counts beyond 2^32 / 100 do not wrap around.
TEST(TableReports, PercentagesOfLargeCounts) {
  // 45000000 * 100 is 4500000000, above 2^32; wrapped to 32 bits it would leave 205032704 and a
  // result of 4.
  EXPECT_EQ(table_percent(45000000, 50000000), 90u);
  EXPECT_EQ(table_percent(4000000000u, 4000000000u), 100u);
  // The fraction is cut off, not rounded: 66.67 becomes 66.
  EXPECT_EQ(table_percent(2, 3), 66u);
  EXPECT_EQ(table_percent(0, 1), 0u);
}

using TablesDeathTest = ::testing::Test;

TEST_F(TablesDeathTest, SizeZeroAndNullScore) {
  // In this style the child process runs the test binary afresh instead of carrying on from a
  // plain fork, which is more reliable if threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern accepts any line number but fixes the file name, function and condition text, so
  // renaming the parameter breaks it.
  EXPECT_DEATH(PawnHashTable t(0),
               "pawnhash.cc:[0-9]+: PawnHashTable::PawnHashTable: assertion `size > 0' failed");
  EXPECT_DEATH(
      EvaluationCache c(0),
      "evalcache.cc:[0-9]+: EvaluationCache::EvaluationCache: assertion `size > 0' failed");
  // The cache is valid and empty, so the null pointer alone causes the death, even though the
  // probe could not have found an entry.
  EXPECT_DEATH(
      {
        EvaluationCache c(4);
        c.probe(Board(INITIAL_FEN), nullptr);
      },
      "evalcache.cc:[0-9]+: EvaluationCache::probe: assertion `score != NULL' failed");
}

}  // namespace
