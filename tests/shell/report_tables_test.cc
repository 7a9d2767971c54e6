// The tables' and the evaluator's reports as the shell prints them ("hash",
// "pawnhash", "evalcache", the statistics block, the evaluation's parts).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/bench_positions.h"
#include "board/board.h"
#include "common/pawn_entry.h"
#include "common/test_util.h"
#include "eval/eval.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "init.h"
#include "search/transposition_table.h"
#include "shell/report.h"

namespace {

using testutil::capture;
using testutil::pawn_entry;

class ReportTablesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { init(); }
};
const ::testing::Environment* const report_tables_env =
    ::testing::AddGlobalTestEnvironment(new ReportTablesEnvironment);

HashEntry hash_entry(uint64_t key, int type, int depth, int score) {
  HashEntry e;
  e.key = key;
  e.type = (uint16_t)type;
  e.depth = (uint16_t)depth;
  e.score = score;
  return e;
}

TEST(ReportTables, PawnHashTable) {
  PawnHashTable t(PawnHashTable::entries_for(4194304));
  EXPECT_EQ(capture([&](FILE* f) { print_info(t, f); }),
            "Pawn hash table size: 104857 entries (4.0 MiB)\n"
            "Pawn hash table usage: 0 entries (0%)\n");
  EXPECT_EQ(capture([&](FILE* f) { print_statistics(t, f); }),
            "Pawn hash table entries: 0 (0% full)\n"
            "Pawn hash table collisions: 0\n");

  PawnHashTable small(3);
  PawnHashEntry e;
  small.store(pawn_entry(1, 0, 0, 0));
  small.store(pawn_entry(2, 0, 0, 0));
  small.store(pawn_entry(5, 0, 0, 0));  // collides with 2
  small.probe(1, 0, e);                 // phase hit
  small.probe(1, 1, e);                 // hit
  small.probe(4, 0, e);                 // miss
  EXPECT_EQ(capture([&](FILE* f) { print_info(small, f); }),
            "Pawn hash table size: 3 entries (0.0 MiB)\n"
            "Pawn hash table usage: 2 entries (66%)\n");
  EXPECT_EQ(capture([&](FILE* f) { print_statistics(small, f); }),
            "Pawn hash table entries: 2 (66% full)\n"
            "Pawn hash table probes: 3, hits: 2/1 (66%/33%)\n"
            "Pawn hash table collisions: 1\n");
}

TEST(ReportTables, EvaluationCache) {
  EvaluationCache c(EvaluationCache::entries_for(4194304));
  EXPECT_EQ(capture([&](FILE* f) { print_info(c, f); }),
            "Evaluation cache size: 262144 entries (4.0 MiB)\n"
            "Evaluation cache usage: 0 entries (0%)\n");
  EXPECT_EQ(capture([&](FILE* f) { print_statistics(c, f); }),
            "Evaluation cache entries: 0 (0% full)\n"
            "Evaluation cache collisions: 0\n");

  EvaluationCache small(3);
  int score;
  for (int i = 0; i < 3; i++) small.put(Board(bench_positions[i]), i);
  small.probe(Board(bench_positions[2]), &score);
  small.probe(Board(bench_positions[5]), &score);
  small.probe(Board(bench_positions[6]), &score);
  std::string stats = capture([&](FILE* f) { print_statistics(small, f); });
  unsigned used = small.get_used(), hits = (unsigned)small.get_hits();
  char expected[256];
  snprintf(expected, sizeof expected,
           "Evaluation cache entries: %u (%u%% full)\n"
           "Evaluation cache probes: 3, hits: %u (%u%%)\n"
           "Evaluation cache collisions: %u\n",
           used, used * 100 / 3, hits, hits * 100 / 3, (unsigned)small.get_collisions());
  EXPECT_EQ(stats, expected);
  EXPECT_GE(hits, 1u);
  EXPECT_EQ(used + small.get_collisions(), 3u);
}

TEST(ReportTables, EvaluatorStatistics) {
  PawnHashTable pawns(100);
  EvaluationCache cache(100);
  Evaluator ev;
  EXPECT_EQ(capture([&](FILE* f) { print_statistics(ev, f); }), "Evaluations: 0/0/0\n");

  ev.set_pawnhashtable(&pawns);
  ev.set_evalcache(&cache);
  Board b(INITIAL_FEN);
  ev.eval(b, -100000, 100000, -1);  // full, with control
  ev.eval(b, -100000, 100000, -1);  // cache hit
  ev.eval(b, 1000, 2000, -1);       // lazy
  EXPECT_EQ(capture([&](FILE* f) { print_statistics(ev, f); }),
            "Evaluations: 3/1/1\n"
            "Pawn hash table entries: 1 (1% full)\n"
            "Pawn hash table probes: 1, hits: 0/0 (0%/0%)\n"
            "Pawn hash table collisions: 0\n"
            "Evaluation cache entries: 1 (1% full)\n"
            "Evaluation cache probes: 2, hits: 1 (50%)\n"
            "Evaluation cache collisions: 0\n");

  ev.reset_statistics();
  EXPECT_EQ(capture([&](FILE* f) { print_statistics(ev, f); }),
            "Evaluations: 0/0/0\n"
            "Pawn hash table entries: 1 (1% full)\n"
            "Pawn hash table collisions: 0\n"
            "Evaluation cache entries: 1 (1% full)\n"
            "Evaluation cache collisions: 0\n");
}

TEST(ReportTables, ClearedHashTableInfo) {
  HashTable table(1000);
  table.set_replacement_scheme("depth");
  for (uint64_t k = 0; k < 250; k++) table.put(hash_entry(k, HASH_EXACT, 1, 0));
  table.clear();
  EXPECT_EQ(capture([&](FILE* f) { print_info(table, f); }),
            "Hash table size: 1000 entries (0.0 MiB)\n"
            "Hash table usage: 0 entries (0%)\n"
            "Hash table replacement scheme: same depth or deeper\n");
}

TEST(ReportTables, HashTableInfo) {
  HashTable table(HashTable::entries_for(33554432));
  // Keys spread over the whole key range, one per bucket k: the table
  // scales a key to its number of buckets.
  const uint64_t buckets = table.get_size() / HashTable::BUCKET_ENTRIES;
  for (uint64_t k = 0; k < 500000; k++) {
    unsigned __int128 start = ((unsigned __int128)k << 64) + buckets - 1;
    table.put(hash_entry((uint64_t)(start / buckets), HASH_EXACT, 1, 0));
  }
  EXPECT_EQ(capture([&](FILE* f) { print_info(table, f); }),
            "Hash table size: 2097152 entries (32.0 MiB)\n"
            "Hash table usage: 500000 entries (23%)\n"
            "Hash table replacement scheme: always replace\n");
}

TEST(ReportTables, HashTableStatistics) {
  HashTable table(4);
  for (uint64_t k = 1; k <= 5; k++)
    table.put(hash_entry(k, HASH_EXACT, 1, 0));  // the fifth collides
  // Without probes there is no probe line.
  EXPECT_EQ(capture([&](FILE* f) { print_statistics(table, f); }),
            "Hash table entries: 4 (100% full)\n"
            "Hash table collisions: 1/0\n");

  Board board(INITIAL_FEN);
  table.put(hash_entry(board.get_hashkey(), HASH_EXACT, 1, 0));
  HashEntry e;
  for (int i = 0; i < 3; i++) EXPECT_TRUE(table.probe(board, e));
  Board empty("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_FALSE(table.probe(empty, e));
  table.add_cutoff();
  EXPECT_EQ(capture([&](FILE* f) { print_statistics(table, f); }),
            std::string("Hash table entries: ") + std::to_string(table.get_used()) + " (" +
                std::to_string(table.get_used() * 100 / 4) + "% full)\n" +
                "Hash table probes: 4, hits: 3/1 (75%/25%)\n"
                "Hash table collisions: " +
                std::to_string(table.get_collisions()) + "/0\n");

  table.reset_statistics();
  EXPECT_EQ(table.get_probes() + table.get_hits() + table.get_cutoffs() + table.get_collisions() +
                table.get_move_collisions(),
            0u);
  EXPECT_GT(table.get_used(), 0u);  // usage is not a statistic
}

TEST(ReportEval, OpeningPosition) {
  Board board(INITIAL_FEN);
  Evaluator ev;
  std::string text = capture([&](FILE* f) { print_eval(ev, board, -1, f); });
  EXPECT_EQ(text,
            "material: 3950/3950\n"
            "material difference: 0\n"
            "material balance: 0\n"
            "phase: 0\n"
            "draw: no\n"
            "myside: none\n"
            "scoring plugins:\n"
            "\tpawns: 17/17\n"
            "\tknights: 104/104\n"
            "\tbishops: 114/114\n"
            "\trooks: -98/-98\n"
            "\tqueens: 200/200\n"
            "\tking: 102/102\n"
            "\tdevel: 63/63\n"
            "\tcombo: 0/0\n"
            "scoring plugins2:\n"
            "\tcontrol: 74/74\n");
}

// A lone pawn on e7 in the endgame, worked out by hand: balance
// 73628 * 100 / 65536 = 112.3; pawn: table 16, isolated -12, passed on the
// seventh 276 (the endgame's value: no pieces), and no free path, blocked
// by the black king, with its own king seven steps from e8 and black's on
// it, (-3 - 11 * 7 + 15 * 0) * 31 / 8 = -310, in all -30; the black king's
// attack alone does not make the pawn hang; control: white king d1 f1
// (1 each) d2 e2 f2 (2 each) and pawn d8 f8 (1 each), black king d8 f8
// (1 each) d7 e7 f7 (2 each).
TEST(ReportEval, EndgameForEachSide) {
  Board board("4k3/4P3/8/8/8/8/8/4K3 b - - 0 1");
  const char* expected =
      "material: 100/0\n"
      "material difference: 100\n"
      "material balance: 112\n"
      "phase: 2\n"
      "draw: no\n"
      "myside: %s\n"
      "scoring plugins:\n"
      "\tpawns: -30/0\n"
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
    EXPECT_EQ(capture([&](FILE* f) { print_eval(ev, board, c.myside, f); }), text);
    EXPECT_EQ(ev.get_myside(), c.myside);
  }
}

// print_eval probes the pawn table (in setup) but stores nothing, and it
// counts no evaluation.
TEST(ReportEval, ProbesThePawnTableOnly) {
  PawnHashTable pawns(16);
  EvaluationCache cache(16);
  Evaluator ev;
  ev.set_pawnhashtable(&pawns);
  ev.set_evalcache(&cache);
  Board board(INITIAL_FEN);
  std::string text = capture([&](FILE* f) { print_eval(ev, board, -1, f); });
  EXPECT_NE(text.find("\tpawns: 17/17\n"), std::string::npos);
  EXPECT_EQ(pawns.get_probes(), 1u);
  EXPECT_EQ(pawns.get_used(), 0u);
  EXPECT_EQ(cache.get_probes(), 0u);
  EXPECT_EQ(ev.get_nr_evals(), 0u);

  // With the structure stored by an evaluation, the printout uses it and
  // shows the same figures.
  ev.eval(board, -100000, 100000, -1);
  EXPECT_EQ(capture([&](FILE* f) { print_eval(ev, board, -1, f); }), text);
  EXPECT_EQ(pawns.get_phase_hits(), 1u);
}

}  // namespace
