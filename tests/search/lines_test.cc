// Several principal variations (MultiPV) and the weakened levels, through
// the lines the search writes in the UCI form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "game/game.h"
#include "search/hash.h"
#include "search/observer.h"
#include "search/search.h"

namespace {

// One line the search told at the end of an iteration.
struct Info {
  int depth = 0;
  unsigned multipv = 0;  // 0: a search of one line, which numbers none
  int score = 0;
  std::vector<std::string> pv;
};

// Keeps the iterations' lines.
struct Lines : SearchObserver {
  std::vector<Info> told;
  void line(const LineRecord& r) override {
    if (!r.iteration) return;
    Info i;
    i.depth = r.depth;
    i.multipv = r.lines > 1 ? (unsigned)r.multipv : 0;
    i.score = r.score;
    for (unsigned k = 0; k < r.pv_length; k++) i.pv.push_back(r.pv[k].str());
    told.push_back(i);
  }
};

// A search with its own tables whose lines are kept.
struct Engine {
  HashTable hashtable{1 << 20};
  PawnHashTable pawnhash{4096};
  EvaluationCache evalcache{4096};
  Search search;
  Lines observer;

  Engine() {
    search.set_observer(&observer);
    search.set_hashtable(&hashtable);
    search.set_pawnhashtable(&pawnhash);
    search.set_evalcache(&evalcache);
  }
  // A search of `fen` to `depth` (0: none) on no clock; returns its lines.
  std::vector<Info> run(const char* fen, int depth) {
    observer.told.clear();
    SearchLimits limits;
    limits.depth = depth;
    limits.one_ply_for_forced_move = true;
    search.start(Game(Board(fen), Clock(), Clock()), limits);
    return observer.told;
  }
};

std::string text(const std::vector<Info>& v) {
  std::string s;
  for (const Info& i : v) {
    s += std::to_string(i.depth) + " #" + std::to_string(i.multipv) + " " +
         std::to_string(i.score) + ":";
    for (const std::string& m : i.pv) s += " " + m;
    s += "\n";
  }
  return s;
}

TEST(Lines, OneLineIsTheLongCollectedVariation) {
  Engine e;
  std::vector<Info> v = e.run(INITIAL_FEN, 16);
  const std::string out = text(v);
  ASSERT_FALSE(v.empty()) << out;
  const Info& last = v.back();
  EXPECT_EQ(last.depth, 16);
  EXPECT_EQ(last.multipv, 0u) << "one line carries no multipv field";
  EXPECT_GE(last.pv.size(), 10u) << out;
  EXPECT_EQ(last.pv[0], e.search.get_best().str());
}

TEST(Lines, ThreeLinesHaveTheirOwnMovesInOrderOfScore) {
  struct Case {
    const char* fen;
    int depth;
  } cases[] = {
      {INITIAL_FEN, 10},
      // Middlegame with captures about.
      {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 9},
      // Endgame.
      {"8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 0 1", 12},
  };
  for (const Case& c : cases) {
    Engine e;
    e.search.set_multipv(3);
    std::vector<Info> v = e.run(c.fen, c.depth);
    const std::string out = text(v);
    // Each iteration tells lines 1, 2, 3 in turn, from depth 1 on.
    ASSERT_EQ(v.size(), 3u * c.depth) << out;
    for (int d = 1; d <= c.depth; d++) {
      const Info* line = &v[3 * (d - 1)];
      std::set<std::string> first;
      for (unsigned k = 0; k < 3; k++) {
        EXPECT_EQ(line[k].depth, d) << out;
        EXPECT_EQ(line[k].multipv, k + 1) << out;
        ASSERT_FALSE(line[k].pv.empty());
        first.insert(line[k].pv[0]);
        if (k > 0) {
          EXPECT_LE(line[k].score, line[k - 1].score) << c.fen << " depth " << d;
        }
      }
      EXPECT_EQ(first.size(), 3u) << c.fen << " depth " << d << ":\n" << out;
    }
    // The move played is the first line's; every line is a variation of
    // the search's own length, not only its first move.
    const Info* deepest = &v[v.size() - 3];
    EXPECT_EQ(deepest[0].pv[0], e.search.get_best().str());
    for (unsigned k = 0; k < 3; k++) EXPECT_GE(deepest[k].pv.size(), 4u) << c.fen;
  }
}

TEST(Lines, MoreLinesThanMovesShowsEveryMove) {
  Engine e;
  e.search.set_multipv(5);
  // Black's king has two moves.
  std::vector<Info> v = e.run("7k/8/6KQ/8/8/8/8/8 b - - 0 1", 3);
  std::string out = text(v);
  ASSERT_FALSE(v.empty()) << out;
  // A forced move is not searched: one ply for its score, as ever.
  ASSERT_EQ(v.size(), 1u) << out;
  EXPECT_EQ(v[0].multipv, 0u) << out;

  v = e.run("7k/8/8/8/8/8/8/K7 b - - 0 1", 2);  // three king moves
  out = text(v);
  ASSERT_EQ(v.size(), 6u) << out;
  std::set<std::string> moves;
  for (unsigned k = 3; k < 6; k++) moves.insert(v[k].pv[0]);
  EXPECT_EQ(moves, (std::set<std::string>{"h8g8", "h8g7", "h8h7"}));
}

TEST(Lines, SettingsAreClamped) {
  Search s;
  struct {
    unsigned in, out;
  } multipv[] = {{0, 1}, {1, 1}, {3, 3}, {256, 256}, {257, 256}, {100000, 256}};
  for (auto c : multipv) {
    s.set_multipv(c.in);
    EXPECT_EQ(s.get_multipv(), c.out) << c.in;
  }
  struct {
    int in, out;
  } level[] = {{-5, 0}, {0, 0}, {1234, 1234}, {2000, 2000}, {2500, 2000}};
  for (auto c : level) {
    s.set_level(c.in);
    EXPECT_EQ(s.get_level(), c.out) << c.in;
  }
}

// ------------------------------------------------------------ levels

TEST(Levels, EloScaleRunsFromWeakestToFull) {
  EXPECT_EQ(Search::level_of_elo(Search::MIN_ELO - 500), 0);
  EXPECT_EQ(Search::level_of_elo(Search::MIN_ELO), 0);
  EXPECT_EQ(Search::level_of_elo(Search::MAX_ELO), Search::FULL_LEVEL);
  EXPECT_EQ(Search::level_of_elo(Search::MAX_ELO + 500), Search::FULL_LEVEL);
  int previous = -1;
  for (int elo = Search::MIN_ELO; elo <= Search::MAX_ELO; elo += 25) {
    int l = Search::level_of_elo(elo);
    EXPECT_GE(l, previous) << elo;
    EXPECT_LE(l, Search::FULL_LEVEL);
    previous = l;
  }
}

TEST(Levels, LimitsLoosenAsTheLevelRises) {
  Search::LevelLimits previous = Search::level_limits(0);
  EXPECT_GE(previous.depth, 1);
  EXPECT_GE(previous.lines, 2u);
  for (int l = 50; l < Search::FULL_LEVEL; l += 50) {
    Search::LevelLimits lim = Search::level_limits(l);
    EXPECT_GE(lim.depth, previous.depth) << l;
    EXPECT_GE(lim.nodes, previous.nodes) << l;
    EXPECT_LE(lim.margin, previous.margin) << l;
    EXPECT_GE(lim.margin, 0) << l;
    previous = lim;
  }
}

// A weak level still takes a queen that hangs, and picks among moves near
// the best, the same again for the same seed.
TEST(Levels, WeakLevelsPlayNearTheBestAndRepeatWithTheSeed) {
  const char* hanging = "4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1";  // Rxd5
  const char* quiet = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  std::set<std::string> quiet_moves;
  for (int level : {0, 500, 1000}) {
    for (uint64_t seed = 1; seed <= 12; seed++) {
      Engine e;
      e.search.set_level(level);
      e.search.set_level_seed(seed);
      e.run(hanging, 0);
      EXPECT_EQ(e.search.get_best().str(), "d2d5") << "level " << level << " seed " << seed;

      // All the lines shown: the pick is one of the last iteration's,
      // within the level's margin of the best.
      const Search::LevelLimits lim = Search::level_limits(level);
      e.search.set_multipv(lim.lines);
      std::vector<Info> v = e.run(quiet, 0);
      const std::string out = text(v);
      std::string picked = e.search.get_best().str();
      if (level == 0) quiet_moves.insert(picked);
      ASSERT_GE(v.size(), lim.lines) << out;
      const Info* last = &v[v.size() - lim.lines];
      EXPECT_LE(last[0].depth, lim.depth);
      bool found = false;
      for (unsigned k = 0; k < lim.lines; k++)
        if (last[k].pv[0] == picked) {
          found = true;
          EXPECT_GE(last[k].score, last[0].score - lim.margin) << out;
        }
      EXPECT_TRUE(found) << picked << " is none of the lines:\n" << out;
      Engine again;
      again.search.set_level(level);
      again.search.set_level_seed(seed);
      again.search.set_multipv(lim.lines);
      again.run(hanging, 0);
      again.run(quiet, 0);
      EXPECT_EQ(again.search.get_best().str(), picked) << "level " << level << " seed " << seed;
    }
  }
  // Over a dozen seeds the weakest level does not always play one move.
  EXPECT_GE(quiet_moves.size(), 2u);
}

TEST(Levels, BackAtFullLevelTheSearchIsTheFullOne) {
  const char* quiet = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  Engine full;
  full.run(quiet, 6);
  Engine weak;
  weak.search.set_level(300);
  weak.run(quiet, 6);
  weak.hashtable.clear();
  weak.pawnhash.clear();
  weak.evalcache.clear();
  weak.search.set_level(Search::FULL_LEVEL);
  weak.run(quiet, 6);
  EXPECT_EQ(full.search.get_nodes(), weak.search.get_nodes());
  EXPECT_EQ(full.search.get_best(), weak.search.get_best());
}

}  // namespace
