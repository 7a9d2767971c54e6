#include "search/hash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "common/test_util.h"

namespace {

HashEntry entry(uint64_t key, int type, int depth, int score, Move move = Move()) {
  HashEntry e;
  e.key = key;
  e.type = (uint16_t)type;
  e.depth = (uint16_t)depth;
  e.score = score;
  e.move = move;
  return e;
}

using testutil::capture;

TEST(HashTable, SizesInWholeBucketsOfFourSixteenByteEntries) {
  EXPECT_EQ(HashTable::ENTRY_SIZE, 16u);
  EXPECT_EQ(HashTable::BUCKET_ENTRIES, 4u);
  struct Case {
    size_t bytes, entries;
  } cases[] = {
      {0, 0},
      {63, 0},  // less than one bucket
      {64, 4},
      {127, 4},
      {33554432, 2097152},
      // Beyond what 32 bits of bytes or of entries can count.
      {(size_t)5 << 30, (size_t)5 << 26},
      {(size_t)64 << 30, (size_t)1 << 32},
  };
  for (const Case& c : cases) EXPECT_EQ(HashTable::entries_for(c.bytes), c.entries) << c.bytes;
  // A size below a bucket still makes one.
  EXPECT_EQ(HashTable(1).get_size(), 4u);
  EXPECT_EQ(HashTable(1001).get_size(), 1000u);
}

TEST(HashTableDeathTest, SizeZeroIsFatal) {
  EXPECT_DEATH(HashTable(0), "assertion `size > 0' failed");
}

TEST(HashTable, NewTableIsEmpty) {
  HashTable table(1000);
  EXPECT_EQ(table.get_size(), 1000u);
  EXPECT_EQ(table.get_used(), 0u);
  EXPECT_EQ(table.get_replacement_scheme(), 0);
  Board board(INITIAL_FEN);
  HashEntry e;
  EXPECT_FALSE(table.probe(board, e));
  EXPECT_EQ(table.get_probes(), 1u);
  EXPECT_EQ(table.get_hits(), 0u);
}

TEST(HashTable, StoreAndProbeCopiesTheWholeSlot) {
  HashTable table(997);  // not a power of two
  Board board(INITIAL_FEN);
  Move e2e4 = Move::normal(E2, E4, PAWN);
  EXPECT_TRUE(table.put(entry(board.get_hashkey(), HASH_EXACT, 7, -42, e2e4)));
  EXPECT_EQ(table.get_used(), 1u);
  HashEntry e;
  ASSERT_TRUE(table.probe(board, e));
  EXPECT_EQ(e.key, board.get_hashkey());
  EXPECT_EQ(e.type, HASH_EXACT);
  EXPECT_EQ(e.depth, 7);
  EXPECT_EQ(e.score, -42);
  EXPECT_EQ(e.move, e2e4);
  EXPECT_EQ(table.get_hits(), 1u);
  // Another position in the same slot is a miss.
  Board other(board);
  other.make_move(e2e4);
  HashTable one(1);
  one.put(entry(board.get_hashkey(), HASH_EXACT, 1, 0));
  EXPECT_FALSE(one.probe(other, e));
}

TEST(HashTable, OneBucketAlwaysReplaceCountsCollisions) {
  HashTable table(4);
  // Four keys fill the four entries of the bucket.
  for (uint64_t k = 1; k <= 4; k++) EXPECT_TRUE(table.put(entry(k, HASH_EXACT, 5, 10)));
  EXPECT_EQ(table.get_used(), 4u);
  EXPECT_EQ(table.get_collisions(), 0u);
  EXPECT_TRUE(table.put(entry(1, HASH_LOWER_BOUND, 2, 20)));  // same key: no collision
  EXPECT_EQ(table.get_collisions(), 0u);
  EXPECT_TRUE(table.put(entry(5, HASH_UPPER_BOUND, 1, 30)));
  EXPECT_EQ(table.get_collisions(), 1u);
  EXPECT_TRUE(table.put(entry(6, HASH_QUIESCENCE, 0, 40)));
  EXPECT_EQ(table.get_collisions(), 2u);
  EXPECT_EQ(table.get_used(), 4u);
}

// Five positions: in a table of one bucket they all share it.
std::vector<Board> five_boards() {
  std::vector<Board> boards;
  for (const char* fen :
       {INITIAL_FEN, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1",
        "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "8/8/4k3/8/8/4K3/4P3/8 b - - 0 1"})
    boards.emplace_back(fen);
  return boards;
}

// A full bucket gives up its least valuable entry: the shallowest, where
// each search since an entry was stored takes eight plies off its worth.
// Under "depth" a store that would push out a deeper entry of the current
// search is refused instead.
TEST(HashTable, ReplacementPrefersShallowAndOldEntries) {
  struct Case {
    const char* scheme;
    int old_depths[2];  // stored, then a new search begins
    int new_depths[2];  // stored in the new search
    int depth;          // of the fifth position
    int replaced;       // which of the four goes (0-3), -1: the fifth is refused
  } cases[] = {
      {"always", {20, 12}, {5, 6}, 1, 1},  // 12 - 8 is worth less than 5
      {"always", {20, 14}, {5, 6}, 1, 2},  // 14 - 8 is worth more than 5
      {"always", {20, 12}, {5, 6}, 30, 1},
      {"depth", {20, 12}, {5, 6}, 1, 1},   // an old entry goes whatever its depth
      {"depth", {20, 14}, {5, 6}, 1, -1},  // the shallowest current entry is deeper
      {"depth", {20, 14}, {5, 6}, 5, 2},   // as deep: replaced
  };
  const std::vector<Board> boards = five_boards();
  for (const Case& c : cases) {
    HashTable table(4);
    table.set_replacement_scheme(c.scheme);
    const int depths[5] = {c.old_depths[0], c.old_depths[1], c.new_depths[0], c.new_depths[1],
                           c.depth};
    for (int i = 0; i < 5; i++) {
      if (i == 2) table.new_search();
      bool stored = table.put(entry(boards[i].get_hashkey(), HASH_EXACT, depths[i], i));
      if (i == 4) {
        EXPECT_EQ(stored, c.replaced >= 0) << c.scheme << " " << c.replaced;
      }
    }
    for (int i = 0; i < 5; i++) {
      const bool gone = i == (c.replaced >= 0 ? c.replaced : 4);
      HashEntry e;
      EXPECT_EQ(table.probe(boards[i], e), !gone) << c.scheme << " " << c.replaced << " " << i;
      if (!gone) {
        EXPECT_EQ(e.depth, depths[i]);
      }
    }
  }
}

// A bound stored without a move keeps the move its position had.
TEST(HashTable, SamePositionKeepsItsMoveWhenTheNewEntryHasNone) {
  HashTable table(4);
  Board board(INITIAL_FEN);
  const Move e2e4 = Move::normal(E2, E4, PAWN), d2d4 = Move::normal(D2, D4, PAWN);
  table.put(entry(board.get_hashkey(), HASH_LOWER_BOUND, 4, 30, e2e4));
  table.put(entry(board.get_hashkey(), HASH_UPPER_BOUND, 6, -10));
  HashEntry e;
  ASSERT_TRUE(table.probe(board, e));
  EXPECT_EQ(e.type, HASH_UPPER_BOUND);
  EXPECT_EQ(e.depth, 6);
  EXPECT_EQ(e.score, -10);
  EXPECT_EQ(e.move, e2e4);
  table.put(entry(board.get_hashkey(), HASH_EXACT, 7, 5, d2d4));
  ASSERT_TRUE(table.probe(board, e));
  EXPECT_EQ(e.move, d2d4);
  EXPECT_EQ(table.get_used(), 1u);
}

// Every field survives the packing, at the ends of its range.
TEST(HashTable, EntriesKeepTheirFieldsWhole) {
  struct Case {
    int type, depth, score;
    unsigned stored_depth;
  } cases[] = {
      {HASH_EXACT, 0, 0, 0},
      {HASH_LOWER_BOUND, 1, 100899, 1},  // a mate found late in a deep line
      {HASH_UPPER_BOUND, 900, -100899, 900},
      {HASH_QUIESCENCE, 2047, -1, 2047},
      {HASH_EXACT, 5000, 89999, 2047},  // deeper than the field: kept as its deepest
  };
  Board board("r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1");
  const Move castle = Move::castle(E1, C1);
  for (const Case& c : cases) {
    HashTable table(100);
    table.put(entry(board.get_hashkey(), c.type, c.depth, c.score, castle));
    HashEntry e;
    ASSERT_TRUE(table.probe(board, e));
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.depth, c.stored_depth);
    EXPECT_EQ(e.score, c.score);
    EXPECT_EQ(e.move, castle);
  }
}

TEST(HashTable, DepthSchemeKeepsDeeperEntries) {
  struct Case {
    int old_depth, new_depth;
    bool stored;
  };
  const Case cases[] = {
      {5, 3, false},  // shallower is refused
      {5, 5, true},   // equal depth replaces
      {3, 5, true},   // deeper replaces
      {4, 0, false},  // a quiescence result never replaces a full-width one
      {0, 0, true},   // but replaces another quiescence result
  };
  for (const Case& c : cases) {
    HashTable table(4);
    table.set_replacement_scheme("depth");
    for (uint64_t k = 1; k <= 4; k++)
      table.put(entry(k, c.old_depth ? HASH_EXACT : HASH_QUIESCENCE, c.old_depth, 1));
    unsigned collisions = table.get_collisions();
    EXPECT_EQ(table.put(entry(5, c.new_depth ? HASH_EXACT : HASH_QUIESCENCE, c.new_depth, 2)),
              c.stored)
        << c.old_depth << " -> " << c.new_depth;
    // A refused store counts nothing.
    EXPECT_EQ(table.get_collisions(), collisions + (c.stored ? 1 : 0));
  }
}

TEST(HashTable, ProbeRejectsMovesNotPlayableInThePosition) {
  HashTable table(101);
  Board board(INITIAL_FEN);
  // Same key, but the stored move has no piece to move: a move collision.
  table.put(entry(board.get_hashkey(), HASH_EXACT, 3, 0, Move::normal(E3, E4, PAWN)));
  HashEntry e;
  EXPECT_FALSE(table.probe(board, e));
  EXPECT_EQ(table.get_move_collisions(), 1u);
  EXPECT_EQ(table.get_hits(), 0u);
}

TEST(HashTable, ProbeRejectsIllegalMovesWithAWarning) {
  HashTable table(101);
  Board board("4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1");
  // The rook is pinned: the move is pseudo-legal but illegal.
  table.put(entry(board.get_hashkey(), HASH_EXACT, 3, 0, Move::normal(E2, D2, ROOK)));
  HashEntry e;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(table.probe(board, e));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("HashTable::probe: illegal move in hash table\n"), std::string::npos) << out;
  EXPECT_EQ(out.rfind("warning: hash.cc:", 0), 0u) << out;
  EXPECT_EQ(table.get_move_collisions(), 0u);
  EXPECT_EQ(table.get_hits(), 0u);
}

TEST(HashTable, ReplacementSchemeWords) {
  HashTable table(10);
  EXPECT_TRUE(table.set_replacement_scheme("depth"));
  EXPECT_EQ(table.get_replacement_scheme(), 1);
  EXPECT_FALSE(table.set_replacement_scheme("sometimes"));
  EXPECT_EQ(table.get_replacement_scheme(), 1);
  EXPECT_TRUE(table.set_replacement_scheme("always"));
  EXPECT_EQ(table.get_replacement_scheme(), 0);
}

TEST(HashTable, ClearKeepsSizeAndScheme) {
  HashTable table(1000);
  table.set_replacement_scheme("depth");
  for (uint64_t k = 0; k < 250; k++) table.put(entry(k, HASH_EXACT, 1, 0));
  Board board(INITIAL_FEN);
  HashEntry e;
  table.probe(board, e);
  table.clear();
  EXPECT_EQ(table.get_size(), 1000u);
  EXPECT_EQ(table.get_replacement_scheme(), 1);
  EXPECT_EQ(table.get_used(), 0u);
  EXPECT_EQ(table.get_probes(), 0u);
}

}  // namespace

namespace {

// A helper thread's stores leave deeper entries of other keys in place; the
// same key, a shallower entry or another thread's store replace as before.
TEST(HashTable, HelperThreadKeepsDeeperEntriesOfOtherKeys) {
  struct Case {
    uint64_t old_key;
    int old_depth, new_depth;
    bool stored;
  } cases[] = {
      {2, 5, 3, false},  // another key, deeper: kept
      {2, 5, 5, true},   // another key, as deep: replaced
      {2, 0, 3, true},   // another key, shallower: replaced
      {1, 5, 0, true},   // the same key: replaced
  };
  for (const Case& c : cases) {
    HashTable table(4);
    // A full bucket: the others are deeper still.
    for (uint64_t k = 10; k < 13; k++) table.put(entry(k, HASH_EXACT, 20, 1));
    table.put(entry(c.old_key, HASH_EXACT, c.old_depth, 1));
    bool stored = false;
    std::thread helper([&] {
      HashTable::Tally tally;
      HashTable::helper_on_this_thread(&tally);
      stored = table.put(entry(1, HASH_LOWER_BOUND, c.new_depth, 2));
    });
    helper.join();
    EXPECT_EQ(stored, c.stored) << c.old_key << " " << c.old_depth << " -> " << c.new_depth;
    // An earlier search's entry is no longer kept from a helper.
    if (!c.stored) {
      table.new_search();
      std::thread later([&] {
        HashTable::Tally tally;
        HashTable::helper_on_this_thread(&tally);
        stored = table.put(entry(1, HASH_LOWER_BOUND, c.new_depth, 2));
      });
      later.join();
      EXPECT_TRUE(stored);
    }
    // This thread replaces whatever the bucket holds.
    EXPECT_TRUE(table.put(entry(3, HASH_UPPER_BOUND, 0, 3)));
  }
}

// A helper's probes, stores and cutoffs are counted on its own thread and
// reach the table's figures when its tally is added.
TEST(HashTable, HelperCountsReachTheTableWithItsTally) {
  HashTable table(16);
  Board board(INITIAL_FEN);
  HashTable::Tally tally;
  std::thread helper([&] {
    HashTable::helper_on_this_thread(&tally);
    HashEntry e;
    EXPECT_FALSE(table.probe(board, e));
    table.put(entry(board.get_hashkey(), HASH_EXACT, 3, 7));
    EXPECT_TRUE(table.probe(board, e));
    table.add_cutoff();
  });
  helper.join();
  EXPECT_EQ(table.get_probes() + table.get_hits() + table.get_cutoffs() + table.get_used(), 0u);
  EXPECT_EQ(tally.probes, 2u);
  table.add_tally(tally);
  EXPECT_EQ(table.get_probes(), 2u);
  EXPECT_EQ(table.get_hits(), 1u);
  EXPECT_EQ(table.get_cutoffs(), 1u);
  EXPECT_EQ(table.get_used(), 1u);
  EXPECT_EQ(tally.probes, 0u);  // emptied
}

// Threads writing different entries into one slot while others read it: a
// hit must always be the whole entry of the key probed, never a mix of two
// writes (under ThreadSanitizer the run shows the table race-free too).
TEST(HashTable, ConcurrentWritersNeverMixTwoEntries) {
  const char* fens[] = {
      INITIAL_FEN,
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1",
      "4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1",
      "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
      // More positions than the bucket has entries, so that writes keep
      // landing on entries others are reading.
      "8/8/4k3/8/8/4K3/4P3/8 b - - 0 1",
      "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
  };
  const int n = 6;
  std::vector<Board> boards;
  for (const char* fen : fens) boards.emplace_back(fen);
  HashTable table(4);  // every key shares the one bucket
  auto entry_of = [&](int i) {
    return entry(boards[i].get_hashkey(), HASH_EXACT, i + 1, (i + 1) * 1111 - 5000);
  };
  std::atomic<bool> done{false};
  std::atomic<int> mixed{0}, hits{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 3; w++)
    threads.emplace_back([&, w] {
      for (int k = 0; k < 100000; k++) table.put(entry_of((k + w) % n));
    });
  for (int r = 0; r < 2; r++)
    threads.emplace_back([&, r] {
      for (int k = 0; !done.load() || k < 1000; k++) {
        int i = (k + r) % n;
        HashEntry e;
        if (!table.probe(boards[i], e)) continue;
        hits.fetch_add(1);
        HashEntry want = entry_of(i);
        if (e.key != want.key || e.type != want.type || e.depth != want.depth ||
            e.score != want.score || (uint32_t)e.move != 0)
          mixed.fetch_add(1);
      }
    });
  for (int w = 0; w < 3; w++) threads[w].join();
  done = true;
  for (size_t t = 3; t < threads.size(); t++) threads[t].join();
  EXPECT_EQ(mixed.load(), 0);
  // What was written last is whole: each position is in the bucket once.
  HashEntry e;
  int found = 0;
  for (int i = 0; i < n; i++) found += table.probe(boards[i], e);
  EXPECT_GE(found, 1);
  EXPECT_LE(found, (int)HashTable::BUCKET_ENTRIES);
  (void)hits;
}

}  // namespace
