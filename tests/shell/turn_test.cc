// The engine's turn below the protocols: which searches the book may
// answer, for both book formats, and the search when it may not.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/polyglot_key.h"
#include "game/book.h"
#include "game/clock.h"
#include "game/game.h"
#include "game/polyglot_book.h"
#include "init.h"
#include "search/hash.h"
#include "search/search.h"
#include "shell/turn.h"

namespace {

class TurnEnvironment : public ::testing::Environment {
 public:
  // GoogleTest calls this once before the first test runs, so the tests and the book writers below
  // can build boards without setting anything up themselves.
  void SetUp() override { init(); }
};
// Registration has to happen before main() runs the tests, which the initialiser of a
// namespace-scope constant ensures. GoogleTest takes ownership of the environment and deletes it.
const ::testing::Environment* const turn_env =
    ::testing::AddGlobalTestEnvironment(new TurnEnvironment);

// A book of each format with one move for the start position: 1. e4.
std::string own_book_file() {
  std::string path = testing::TempDir() + "turn_test.dat";
  Board start(INITIAL_FEN);
  Book created(path, 17);
  // A fatal ASSERT_ needs a function returning void, so a failed put is only noted here and the
  // test goes on with the path.
  EXPECT_TRUE(created.put(BookEntry(start.get_hashkey(), {{start.parse_move("e4"), 3}})));
  return path;
}

std::string polyglot_book_file() {
  std::string path = testing::TempDir() + "turn_test.bin";
  Board start(INITIAL_FEN);
  PolyglotEntry e;
  e.key = polyglot_key(start);
  e.move = polyglot_move_code(start.parse_move("e4"));
  e.weight = 1;
  e.learn = 0;
  // The entry goes through encode() into a byte buffer, so the file holds the format's own layout
  // and not the padding or byte order of the struct in memory.
  unsigned char bytes[PolyglotEntry::SIZE];
  e.encode(bytes);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return path;
}

SearchLimits limits(SearchMode mode, int depth = 2) {
  SearchLimits l;
  l.mode = mode;
  l.myside = WHITE;
  l.depth = depth;
  return l;
}

TEST(EngineTurn, TheBookAnswersOnlyAMoveToPlayFromAllMoves) {
  // Both files are written before the first round starts, and each round removes its own at the
  // end.
  for (const std::string& path : {own_book_file(), polyglot_book_file()}) {
    SCOPED_TRACE(path);
    Book book(path);
    // Declared before the search, which is handed a pointer to it, so the table is destroyed after
    // its user.
    HashTable table(10000);
    Search search;
    search.set_hashtable(&table);
    Engine engine(search);
    Game game(Board(INITIAL_FEN), Clock(), Clock());
    const Move e4 = Board(INITIAL_FEN).parse_move("e4");
    const Move d4 = Board(INITIAL_FEN).parse_move("d4");
    const Move a3 = Board(INITIAL_FEN).parse_move("a3");

    struct Case {
      const char* what;
      SearchLimits limits;
      Book* book;
      bool from_book;
    };
    // The book's one move, e4, is left out of the list on purpose: an answer from the book would
    // break the limit, so it has to be searched.
    SearchLimits chosen = limits(MODE_TIMED);
    chosen.searchmoves = {d4, a3};
    const Case cases[] = {
        {"timed", limits(MODE_TIMED), &book, true},
        {"analysis", limits(MODE_ANALYSIS), &book, false},
        {"ponder", limits(MODE_PONDER), &book, false},
        {"searchmoves", chosen, &book, false},
        {"no book", limits(MODE_TIMED), nullptr, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Turn t;
      EXPECT_EQ(engine.book_turn(c.book, game, c.limits, t), c.from_book);
      if (c.limits.mode != MODE_TIMED) continue;  // think() is a move to play
      Turn turn = engine.think(c.book, game, c.limits);
      EXPECT_EQ(turn.from_book, c.from_book);
      if (c.from_book) {
        EXPECT_EQ(turn.move, e4);
        EXPECT_EQ(turn.ponder, Move());
      } else {
        // Searched: a legal move, one of the chosen when the root was
        // limited (d4, the better).
        EXPECT_TRUE(turn.move.is_legal(game.get_current_board())) << turn.move.str();
        // For the "no book" case the root is open and no particular move is expected, just a legal
        // one.
        if (!c.limits.searchmoves.empty()) {
          EXPECT_EQ(turn.move, d4);
        }
        EXPECT_GT(search.get_nodes(), 0u);
        EXPECT_EQ(engine.answer().move, turn.move);
      }
    }
    // Out of the book the search answers.
    game.make_move(e4, MoveAttributes(true, true));
    // After 1. e4 the position has no entry in either book. Mode and limits would allow a book
    // answer, so this covers a failed lookup and not a refusal.
    Turn out = engine.think(&book, game, limits(MODE_TIMED));
    EXPECT_FALSE(out.from_book);
    EXPECT_TRUE(out.move.is_legal(game.get_current_board()));
    std::remove(path.c_str());
  }
}

TEST(EngineTurn, ABackgroundSearchAnswersWhenItEnds) {
  HashTable table(10000);
  Search search;
  search.set_hashtable(&table);
  Engine engine(search);
  // The black king is shut in by its own pawns, so Ra8 is mate at once and the expected move does
  // not hang on evaluation details.
  Game game(Board("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"), Clock(), Clock());
  engine.think_in_background(game, limits(MODE_ANALYSIS, 3));
  Turn t = engine.answer();  // waits for the search
  search.stop_thread();
  EXPECT_EQ(t.move.str(), "a1a8");
  EXPECT_FALSE(t.from_book);
}

}  // namespace
