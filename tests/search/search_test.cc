#include "search/search.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "game/game.h"
#include "search/transposition_table.h"
#include "search_tester.h"
#include "util/debug.h"

namespace {

Game game_of(const char* fen) { return Game(Board(fen), Clock(), Clock()); }

Move parse(const Board& board, const char* text) {
  Move m = board.parse_move(text);
  EXPECT_NE((uint32_t)m, 0u) << text;
  return m;
}

// A search with its own tables, as the shell sets one up.
struct Engine {
  HashTable hashtable{100000};
  PawnHashTable pawnhash{4096};
  EvaluationCache evalcache{4096};
  Search search;

  explicit Engine(bool tables = true, unsigned tree_size = MAXPLY) : search(tree_size) {
    if (tables) {
      search.set_hashtable(&hashtable);
      search.set_pawnhashtable(&pawnhash);
      search.set_evalcache(&evalcache);
    }
  }
  // Synchronous search to a fixed depth; returns the best move's text.
  std::string run(const char* fen, int depthlimit, int myside = -1) {
    search.start(game_of(fen), limits_of(MODE_TIMED, myside, depthlimit));
    return search.get_best().str();
  }
};

// ------------------------------------------------------------ results

TEST(Search, MateInOneEndsTheDeepening) {
  Engine e;
  EXPECT_EQ(e.run("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 20), "a1a8");
  EXPECT_EQ(e.search.get_score(), 99999);
  EXPECT_EQ(e.search.get_depth(), 1);  // stopped at once, not at the limit
}

TEST(Search, MateInTwo) {
  Engine e;
  std::string best = e.run("k7/8/2K5/8/8/8/8/7R w - - 0 1", 20);
  EXPECT_EQ(e.search.get_score(), 99997);
  EXPECT_GE(e.search.get_score(), MATE_THRESHOLD);
  EXPECT_LT(e.search.get_depth(), 20);
  // Both first moves that mate in two.
  EXPECT_TRUE(best == "c6b6" || best == "c6c7") << best;
}

// A won ending played out, each side with its own table as in a real
// game: the table's mate scores from the last move must not end a shallow
// iteration on a mate it cannot see, nor may the winner come back to a
// position it stood in before. A node limit stops the searches inside an
// iteration as the clock does, and keeps the games deterministic.
TEST(Search, WonEndingsAreMatedWithoutARepetition) {
  struct Case {
    const char* fen;
    int moves;  // the most moves of the winner before the mate
  };
  const Case cases[] = {
      {"7k/8/8/8/8/8/2Q5/K7 w - - 0 1", 20},     // KQ v K
      {"8/8/4k3/8/8/8/3R4/4K3 w - - 0 1", 35},   // KR v K
      {"8/8/4k3/8/8/8/8/R3K2R w - - 0 1", 25},   // KRR v K
      {"8/3k4/8/8/8/8/8/2B1K2R w - - 0 1", 35},  // KRB v K
      {"4k3/8/8/8/8/8/2q5/7K b - - 0 1", 20},    // KQ v K, black wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Engine side[2];
    Game game = game_of(c.fen);
    const int winner = game.get_side();
    int moves = 0;
    while (game.get_result() == RESULT_OPEN && moves <= c.moves) {
      Engine& e = side[game.get_side()];
      e.search.start(game, limits_of(MODE_TIMED, game.get_side(), 0, 150000));
      Move m = e.search.get_best();
      ASSERT_TRUE(m.is_legal(game.get_current_board())) << m.str();
      if (game.get_side() == winner) moves++;
      game.make_move(m, MoveAttributes(true, false));
      ASSERT_EQ(game.repetitions(game.get_current_board()), 0)
          << "repeated after " << m.str() << " at " << game.get_current_board().get_fen();
    }
    EXPECT_EQ(game.get_result(), winner == WHITE ? RESULT_WHITE_MATES : RESULT_BLACK_MATES)
        << "after " << moves << " moves at " << game.get_current_board().get_fen();
  }
}

TEST(Search, BeingMatedIsAMateScoreToo) {
  Engine e;
  // Black to move cannot stop Ra8 mate... except by running: Kf8 is met by
  // Ra8 mate? No: g7/h7 pawns block the king. Every reply loses to Ra8#.
  e.run("6k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 0 1", 3);
  EXPECT_GT(e.search.get_score(), -MATE_THRESHOLD);  // h6/g6 make luft: no forced mate
  e.run("6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 1", 6);
  EXPECT_GT(e.search.get_score(), -MATE_THRESHOLD);
}

TEST(Search, ForcedMoveInATimedSearchIsNotSearched) {
  Engine e;
  // The king must take the queen.
  EXPECT_EQ(e.run("k7/8/8/8/8/8/1q6/K7 w - - 0 1", 10), "a1b2");
  EXPECT_EQ(e.search.get_depth(), 0);
  EXPECT_EQ(e.search.get_nodes(), 0u);
}

TEST(Search, DepthLimitOneRunsOneIteration) {
  Engine e;
  e.run(INITIAL_FEN, 1);
  EXPECT_EQ(e.search.get_depth(), 2);
  unsigned nodes = e.search.get_nodes();
  EXPECT_GT(nodes, 20u);
  // Twice the limit costs more.
  e.hashtable.clear();
  e.run(INITIAL_FEN, 2);
  EXPECT_EQ(e.search.get_depth(), 3);
  EXPECT_GT(e.search.get_nodes(), nodes);
}

TEST(Search, IsDeterministic) {
  const char* fen = "r1bq1rk1/pp2ppbp/2np2p1/2n5/P3PP2/N1P2N2/1PB3PP/R1B1QRK1 b - - 0 1";
  std::string best[2];
  int score[2];
  unsigned nodes[2];
  for (int i = 0; i < 2; i++) {
    Engine e;
    best[i] = e.run(fen, 5);
    score[i] = e.search.get_score();
    nodes[i] = e.search.get_nodes();
  }
  EXPECT_EQ(best[0], best[1]);
  EXPECT_EQ(score[0], score[1]);
  EXPECT_EQ(nodes[0], nodes[1]);
  // Without tables too.
  Engine a(false), b(false);
  EXPECT_EQ(a.run(fen, 4), b.run(fen, 4));
  EXPECT_EQ(a.search.get_nodes(), b.search.get_nodes());
}

TEST(Search, FindsTheWinningCapture) {
  Engine e;
  // The black queen hangs.
  EXPECT_EQ(e.run("4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", 4), "d2d5");
  EXPECT_GT(e.search.get_score(), 300);
}

TEST(Search, VariationComesFromTheSearchItself) {
  // Without a table nothing else can continue the line past the root move;
  // with one the search's own line comes first and the table only extends it.
  for (bool tables : {false, true}) {
    Engine e(tables);
    Recorder told;
    e.search.set_observer(&told);
    e.run(INITIAL_FEN, 10);
    ASSERT_FALSE(told.iterations().empty());
    // A copy: iterations() returns a new vector each time.
    const LineRecord last = told.iterations().back();
    EXPECT_GE(last.pv_length, 10u) << "tables " << tables << ": " << pv_of(last);
    // The ponder move is the variation's second move.
    ASSERT_GE(last.pv_length, 2u);
    EXPECT_EQ(e.search.get_best(), last.pv[0]);
    EXPECT_EQ(e.search.get_ponder_move(), last.pv[1]);
  }
}

TEST(Search, DepthLimitOfTheLimits) {
  struct Case {
    int depth, mate, limit;
  };
  const Case cases[] = {
      {0, 0, 900},    {1000, 0, 900}, {900, 0, 900}, {-3, 0, 900},     {1, 0, 1},
      {899, 0, 899},  {0, 3, 6},      {10, 3, 6},    {4, 3, 4},        {0, 450, 900},
      {0, 1000, 900}, {0, -2, 900},   {5, 0, 5},     {MAXDEPTH, 1, 2},
  };
  for (const Case& c : cases) {
    SearchLimits l;
    l.depth = c.depth;
    l.mate = c.mate;
    EXPECT_EQ(l.depth_limit(), c.limit) << c.depth << " " << c.mate;
  }
}

// Limits belong to one search: the next search does not inherit them.
TEST(Search, LimitsLastOneSearch) {
  Engine e;
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1";
  SearchLimits l = limits_of(MODE_TIMED, WHITE, 3);
  l.searchmoves = {Board(fen).parse_move("a2a3"), Board(fen).parse_move("h2h3")};
  e.search.start(game_of(fen), l);
  std::string first = e.search.get_best().str();
  EXPECT_TRUE(first == "a2a3" || first == "h2h3") << first;
  EXPECT_EQ(e.search.get_depth(), 4);  // past the last iteration
  // All root moves and a node limit now; the depth limit is gone too.
  e.search.start(game_of(fen), limits_of(MODE_TIMED, WHITE, 0, 20000));
  std::string second = e.search.get_best().str();
  EXPECT_TRUE(second != "a2a3" && second != "h2h3") << second;
  EXPECT_GT(e.search.get_depth(), 4);
  EXPECT_LT(e.search.get_nodes(), 40000u);
}

// ------------------------------------------------- draws below the root

class SearchNodes : public testing::Test {
 protected:
  // Sets up the root on fen and plays the moves into the tree.
  Node& at(const char* fen, std::vector<const char*> moves = {}) {
    game = std::make_unique<Game>(game_of(fen));
    SearchTester::setup(e.search, *game);
    Node* node = SearchTester::tree(e.search)[0];
    for (const char* text : moves)
      node = &SearchTester::make_move(e.search, parse(node->board, text));
    return *node;
  }
  void TearDown() override { SearchTester::finish(e.search); }

  Engine e;
  std::unique_ptr<Game> game;
};

TEST_F(SearchNodes, NoLegalMove) {
  // Qb6 stalemates; Qg8 mates.
  at("k7/8/8/1Q6/8/8/8/6K1 w - - 0 1", {"Qb6"});
  EXPECT_EQ(SearchTester::search(e.search, 1, 2, 0, -MATE_VALUE, MATE_VALUE), 0);
  // The quiescence search sees only its stand-pat score.
  e.hashtable.clear();
  EXPECT_LT(SearchTester::quiescence_search(e.search, 1, -MATE_VALUE, MATE_VALUE), 0);

  at("k7/8/1K6/8/8/8/8/6Q1 w - - 0 1", {"Qg8"});
  e.hashtable.clear();
  EXPECT_EQ(SearchTester::search(e.search, 1, 2, 0, -MATE_VALUE, MATE_VALUE), 1 - MATE_VALUE);
  EXPECT_EQ(SearchTester::quiescence_search(e.search, 1, -MATE_VALUE, MATE_VALUE), 1 - MATE_VALUE);
  // The table keeps a mate as plies from the node it was found at.
  HashEntry entry;
  ASSERT_TRUE(e.hashtable.probe(SearchTester::tree(e.search)[1]->board, entry));
  EXPECT_EQ(entry.score, -MATE_VALUE);
}

TEST_F(SearchNodes, FiftyMoveRuleComesFirst) {
  at("k7/8/8/8/8/8/8/KR6 w - - 99 80", {"Rb2"});
  EXPECT_TRUE(SearchTester::is_draw(e.search));
  EXPECT_EQ(SearchTester::search(e.search, 1, 3, 0, -MATE_VALUE, MATE_VALUE), 0);
  EXPECT_EQ(SearchTester::counters(e.search).fw_nodes, 0u);
  at("k7/8/8/8/8/8/8/KR6 w - - 98 80", {"Rb2"});
  EXPECT_FALSE(SearchTester::is_draw(e.search));
}

TEST_F(SearchNodes, RepetitionInTheTree) {
  at("k7/8/8/8/8/8/8/KR6 w - - 0 1", {"Ka2", "Ka7", "Ka1"});
  EXPECT_FALSE(SearchTester::is_draw(e.search));
  SearchTester::make_move(e.search, parse(SearchTester::tree(e.search)[3]->board, "Ka8"));
  EXPECT_TRUE(SearchTester::is_draw(e.search));
  EXPECT_EQ(SearchTester::search(e.search, 4, 5, 0, -MATE_VALUE, MATE_VALUE), 0);
}

TEST_F(SearchNodes, NoRepetitionAcrossANullMove) {
  // Two passes bring back the root with white to move; that is no
  // position of a game and no draw.
  at("k7/8/8/8/8/8/8/KR6 w - - 0 1", {"Ka2"});
  SearchTester::make_move(e.search, NULL_MOVE);
  SearchTester::make_move(e.search, parse(SearchTester::tree(e.search)[2]->board, "Ka1"));
  SearchTester::make_move(e.search, NULL_MOVE);
  EXPECT_EQ(SearchTester::tree(e.search)[4]->hashkey, SearchTester::tree(e.search)[0]->hashkey);
  EXPECT_FALSE(SearchTester::is_draw(e.search));
}

TEST_F(SearchNodes, RepetitionWithTheGame) {
  Game g = game_of("7k/8/8/8/8/8/8/R5K1 w - - 0 1");
  for (const char* text : {"Ra2", "Kg8", "Ra1"}) g.make_move(parse(g.get_current_board(), text));
  game = std::make_unique<Game>(g);
  SearchTester::setup(e.search, *game);
  ASSERT_EQ(game->get_nr_hashkeys(), 3);
  // Kh8 brings back the starting position, white to move.
  Node& root = *SearchTester::tree(e.search)[0];
  SearchTester::make_move(e.search, parse(root.board, "Kh8"));
  EXPECT_TRUE(SearchTester::is_draw(e.search));
  SearchTester::tree(e.search).top = 0;
  SearchTester::make_move(e.search, parse(root.board, "Kf8"));
  EXPECT_FALSE(SearchTester::is_draw(e.search));
}

TEST_F(SearchNodes, InsufficientMaterial) {
  struct Case {
    const char* fen;
    bool draw;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},       // bare kings
      {"4k3/8/8/8/8/8/8/2N1KN2 w - - 0 1", true},    // two knights
      {"4k3/8/8/8/8/8/8/2B1KN2 w - - 0 1", false},   // bishop and knight
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", false},   // two bishops
      {"2b1k3/8/8/8/8/8/8/4KB2 w - - 0 1", true},    // bishop against bishop
      {"2n1k3/8/8/8/8/8/8/2N1KN2 w - - 0 1", true},  // two knights against a knight
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},     // rook
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", false},     // any pawn
      {"4k3/p7/8/8/8/8/8/1N2K3 w - - 0 1", false},
  };
  for (const Case& c : cases) {
    at(c.fen);
    EXPECT_EQ(SearchTester::is_draw(e.search), c.draw) << c.fen;
  }
}

// ------------------------------------------------- table and pruning rules

HashEntry entry_for(const Board& board, int type, int depth, int score, Move move = Move()) {
  HashEntry h;
  h.key = board.get_hashkey();
  h.type = (uint16_t)type;
  h.depth = (uint16_t)depth;
  h.score = score;
  h.move = move;
  return h;
}

TEST_F(SearchNodes, TableEntriesThatEndANode) {
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1";
  struct Case {
    int type, depth, score;
    bool ends;
    int result;  // what the node returns when the entry ends it
  };
  const Case cases[] = {
      {HASH_EXACT, 3, 77, true, 77},
      {HASH_EXACT, 2, 77, false, 0},          // too shallow
      {HASH_UPPER_BOUND, 3, -50, true, -50},  // at or below alpha
      {HASH_UPPER_BOUND, 3, 10, false, 0},    // above alpha
      {HASH_LOWER_BOUND, 3, 500, true, 500},  // at or above beta
      {HASH_LOWER_BOUND, 3, 10, false, 0},    // below beta
      {HASH_LOWER_BOUND, 2, 500, false, 0},
      {HASH_QUIESCENCE, 50, 0, false, 0},
      // Mates are stored as plies from the node and read back from the
      // root: mated in two from a node at ply 1 is mated at ply 3.
      {HASH_EXACT, 3, 2 - MATE_VALUE, true, 3 - MATE_VALUE},
      {HASH_LOWER_BOUND, 3, MATE_VALUE - 4, true, MATE_VALUE - 5},
  };
  for (const Case& c : cases) {
    Node& node = at(fen, {"Bb5"});
    e.hashtable.clear();
    e.hashtable.put(entry_for(node.board, c.type, c.depth, c.score));
    int score = SearchTester::search(e.search, 1, 3, 0, -50, 50);
    SearchTester::Counters n = SearchTester::counters(e.search);
    EXPECT_EQ(n.fw_nodes == 1 && n.q_nodes == 0, c.ends)
        << c.type << "/" << c.depth << "/" << c.score;
    if (c.ends) {
      EXPECT_EQ(score, c.result);
    }
  }
}

// The table's entries come from earlier searches, when the game may not
// yet have held the positions a reply can now come back to: a bound below
// a draw at a reply to a root move could hide the repetition.
TEST_F(SearchNodes, TableEntriesBelowADrawAtARootReplyAreSearched) {
  // Kf2 Kg8: from here Kg1 lets black back to the start with Kh8.
  Game g = game_of("7k/8/8/8/8/8/8/R5K1 w - - 0 1");
  for (const char* text : {"Kf2", "Kg8"}) g.make_move(parse(g.get_current_board(), text));
  struct Case {
    bool history;  // the game with its moves, or set up on its position
    int type, score;
    bool ends;
    int result;
  };
  const Case cases[] = {
      {true, HASH_UPPER_BOUND, -2000, false, 0},  // Kh8 comes back to the start
      {true, HASH_EXACT, -2000, false, 0},
      {true, HASH_LOWER_BOUND, 100, true, 100},       // a draw cannot lower it
      {true, HASH_UPPER_BOUND, 10, false, 0},         // above alpha: never ended the node
      {false, HASH_UPPER_BOUND, -2000, true, -2000},  // nothing to come back to
      {false, HASH_EXACT, -2000, true, -2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.history << "/" << c.type << "/" << c.score);
    game = std::make_unique<Game>(c.history ? g : game_of(g.get_current_board().get_fen().c_str()));
    SearchTester::setup(e.search, *game);
    Node& node =
        SearchTester::make_move(e.search, parse(SearchTester::tree(e.search)[0]->board, "Kg1"));
    e.hashtable.clear();
    e.hashtable.put(entry_for(node.board, c.type, 10, c.score));
    int score = SearchTester::search(e.search, 1, 3, 0, -50, 50);
    EXPECT_EQ(SearchTester::counters(e.search).fw_nodes == 1, c.ends);
    if (c.ends) {
      EXPECT_EQ(score, c.result);
    } else if (c.history && c.score < 0) {
      EXPECT_EQ(score, 0);  // Kh8 repeats
    }
  }
  // The whole search: the table's stale score must not lure the root into
  // Kg1, which black answers with the repetition.
  SearchTester::finish(e.search);
  game = std::make_unique<Game>(g);
  e.hashtable.clear();
  Board after = g.get_current_board();
  after.make_move(parse(after, "Kg1"));
  e.hashtable.put(entry_for(after, HASH_EXACT, 50, -2000));
  e.search.start(*game, limits_of(MODE_TIMED, WHITE, 5));
  EXPECT_NE(e.search.get_best(), parse(g.get_current_board(), "Kg1"));
  EXPECT_GT(e.search.get_score(), 100);
}

TEST_F(SearchNodes, QuiescenceTableEntries) {
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1";
  struct Case {
    int type, score;
    bool ends;
  };
  const Case cases[] = {
      {HASH_EXACT, 34, true},
      {HASH_UPPER_BOUND, -60, true},
      {HASH_UPPER_BOUND, -10, false},
      {HASH_LOWER_BOUND, 500, true},
      {HASH_LOWER_BOUND, 10, false},
      {HASH_QUIESCENCE, 33, false},  // no longer written: no bound known
  };
  for (const Case& c : cases) {
    Node& node = at(fen, {"Bb5"});
    e.hashtable.clear();
    e.hashtable.put(entry_for(node.board, c.type, 0, c.score));
    int score = SearchTester::quiescence_search(e.search, 1, -50, 50);
    SearchTester::Counters n = SearchTester::counters(e.search);
    EXPECT_EQ(n.q_nodes == 1 && e.hashtable.get_cutoffs() == 1, c.ends) << c.type;
    if (c.ends) {
      EXPECT_EQ(score, c.score);
    }
  }
}

TEST_F(SearchNodes, QuiescenceStoresTheBoundItFound) {
  // A result outside the window is only a bound: stored as exact it would
  // answer later searches with other windows wrongly.
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1";
  struct Case {
    int alpha, beta, type;
  };
  const Case cases[] = {
      {1000, 1001, HASH_UPPER_BOUND},
      {-1001, -1000, HASH_LOWER_BOUND},
      {-MATE_VALUE, MATE_VALUE, HASH_EXACT},
  };
  for (const Case& c : cases) {
    Node& node = at(fen, {"Bb5"});
    e.hashtable.clear();
    int score = SearchTester::quiescence_search(e.search, 1, c.alpha, c.beta);
    HashEntry h;
    ASSERT_TRUE(e.hashtable.probe(node.board, h)) << c.alpha;
    EXPECT_EQ(h.type, c.type) << c.alpha;
    EXPECT_EQ(h.score, score) << c.alpha;
    EXPECT_EQ(h.depth, 0);
  }
}

TEST_F(SearchNodes, StoresWhatItSearched) {
  Node& node = at("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1", {"Bb5"});
  int score = SearchTester::search(e.search, 1, 3, 0, -MATE_VALUE, MATE_VALUE);
  HashEntry h;
  ASSERT_TRUE(e.hashtable.probe(node.board, h));
  EXPECT_EQ(h.type, HASH_EXACT);
  EXPECT_EQ(h.depth, 3);
  EXPECT_EQ(h.score, score);
  EXPECT_EQ(h.move, node.get_best());
  EXPECT_NE((uint32_t)h.move, 0u);
}

TEST_F(SearchNodes, ExtensionDeepensTheNode) {
  // Entered with an extension of 1 (its parent was in check): searched and
  // stored one ply deeper.
  Node& node = at("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1", {"Bb5"});
  SearchTester::search(e.search, 1, 2, 1, -MATE_VALUE, MATE_VALUE);
  HashEntry h;
  ASSERT_TRUE(e.hashtable.probe(node.board, h));
  EXPECT_EQ(h.depth, 3);
}

TEST_F(SearchNodes, ExtendedFutilityReducesToDepthOne) {
  // Black to move, a rook down, few pieces (no null move in the endgame).
  Node& node = at("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {"Kd2"});
  ASSERT_EQ(node.material_diff, -500);
  int score = SearchTester::search(e.search, 1, 2, 0, 0, 1);
  SearchTester::Counters c = SearchTester::counters(e.search);
  EXPECT_EQ(c.ext_futility, 1u);
  EXPECT_GT(c.futility_prunes, 0u);
  EXPECT_EQ(c.null_cutoffs, 0u);
  EXPECT_EQ(score, 0);  // every quiet move pruned: alpha, not a mate score
  HashEntry h;
  ASSERT_TRUE(e.hashtable.probe(node.board, h));
  EXPECT_EQ(h.depth, 1);
  EXPECT_EQ(h.type, HASH_UPPER_BOUND);
}

TEST_F(SearchNodes, AllMovesPrunedGivesAlpha) {
  Node& node = at("7k/8/8/8/8/8/Q7/4K3 w - - 0 1", {"Kd2"});
  ASSERT_EQ(node.material_diff, -900);
  EXPECT_EQ(SearchTester::search(e.search, 1, 1, 0, -100, 100), -100);
  EXPECT_EQ(SearchTester::counters(e.search).futility_prunes, 2u);  // Kg7 and Kh7; Kg8 is illegal
}

TEST_F(SearchNodes, QuietBestMoveGainsAndTheQuietMovesBeforeItLose) {
  // Ra8 mates. Kf1 has the best history, so it is tried first, and fails
  // where Ra8 succeeds: it loses in the history and in the counter-move
  // entry after b6 what Ra8 gains there. White's entries change only at
  // this node (its children are Black's, its grandchildren quiescence
  // nodes).
  Node& node = at("6k1/1p3ppp/8/8/8/8/8/R5K1 b - - 0 1", {"b6"});
  HistoryTable& h = SearchTester::history(e.search, WHITE);
  h.update(G1, F1, HistoryTable::MAX);
  ASSERT_EQ(h.get(G1, F1), HistoryTable::MAX);
  const int depth = 2, bonus = 16 * depth * depth;
  const int score = SearchTester::search(e.search, 1, depth, 0, -MATE_VALUE, MATE_VALUE);
  const Move mate = Move::normal(A1, A8, ROOK), king = Move::normal(G1, F1, KING);
  EXPECT_EQ(node.get_best(), mate);
  EXPECT_EQ(score, MATE_VALUE - 2);
  EXPECT_EQ(h.get(A1, A8), bonus);
  EXPECT_EQ(h.get(G1, F1), HistoryTable::MAX - 2 * bonus);
  ContinuationHistory::Slice* counter =
      SearchTester::continuation(e.search).slice(ContinuationHistory::COUNTER, WHITE, node.move);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(ContinuationHistory::get(counter, mate), bonus);
  EXPECT_EQ(ContinuationHistory::get(counter, king), -bonus);
  // The best quiet move becomes the killer.
  EXPECT_EQ(node.killer1, mate);
}

TEST_F(SearchNodes, StopReturnsAlphaWithoutStoring) {
  Node& node = at(INITIAL_FEN, {"e4"});
  SearchTester::set_stop(e.search, true);
  EXPECT_EQ(SearchTester::search(e.search, 1, 4, 0, -123, 456), -123);
  HashEntry h;
  EXPECT_FALSE(e.hashtable.probe(node.board, h));
  // A stopped search enters no node: each one below a stop once walked
  // its internal deepening and first move, nodes that grow with the depth
  // like the Fibonacci numbers.
  EXPECT_EQ(SearchTester::search(e.search, 1, 12, 0, -123, 456), -123);
  EXPECT_EQ(SearchTester::counters(e.search).fw_nodes, 0u);
}

TEST(Search, NoNullMoveWithKingAndPawnsAlone) {
  // With king and pawns alone passing is often the best move there is
  // (zugzwang): no null move. Pieces on the board allow it, in the
  // endgame too.
  Engine e;
  e.run("4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1", 7);
  Engine m;
  m.run("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1", 5);
  EXPECT_EQ(e.search.get_stats().null_cutoffs, 0u);
  EXPECT_GT(m.search.get_stats().null_cutoffs, 0u);
}

// --------------------------------------------------------- the ply limit

TEST(Search, ShortTreeNeverOverruns) {
  // Seven usable plies and a depth limit far beyond them: every path stops
  // at the last node, which answers with its static score.
  Engine e(true, 8);
  testing::internal::CaptureStdout();
  std::string best = e.run("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1", 9);
  std::string out = testing::internal::GetCapturedStdout();
  Board root("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1");
  EXPECT_TRUE(root.parse_move(best) != Move()) << best;
  EXPECT_EQ(e.search.get_depth(), 10);
  EXPECT_NE(out.find("reached maximum tree depth: 7\n"), std::string::npos);
  EXPECT_EQ(out.find("reached maximum tree depth: 8"), std::string::npos);
}

TEST(Search, ShortTreeInACheckingLine) {
  // Checks extend the search; the tree still ends at its last node.
  Engine e(false, 5);
  testing::internal::CaptureStdout();
  e.run("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 12);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(e.search.get_depth(), 13);
}

}  // namespace
