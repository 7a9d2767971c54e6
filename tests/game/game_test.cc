// Game record: moves, undo and redo with their clocks, result detection,
// repetition keys and the PGN and debugging output.
#include "game/game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/movelist.h"
#include "common/test_util.h"
#include "util/debug.h"

namespace {

long long fake_ms = 0;
TimeStamp fake_time() {
  return TimeStamp{static_cast<int32_t>(fake_ms / 1000),
                   static_cast<int32_t>(fake_ms % 1000) * 1000};
}

using testutil::capture;

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ms = 5000000;
    old_source = set_time_source(fake_time);
  }
  void TearDown() override { set_time_source(old_source); }

  static void advance_cs(long long cs) { fake_ms += cs * 10; }

  // A game from a FEN with two exact 5-second clocks (the shell's start).
  static Game game_from(const std::string& fen, const Clock& white = Clock(5),
                        const Clock& black = Clock(5)) {
    Game game(Board(), white, black);
    EXPECT_TRUE(game.set_board(fen)) << fen;
    return game;
  }

  // Plays moves given as text (SAN or coordinates); fails the test on an
  // unknown or illegal word.
  static void play(Game& game, const std::string& moves, MoveAttributes attr = MoveAttributes()) {
    std::istringstream in(moves);
    std::string word;
    while (in >> word) {
      Board board = game.get_board();
      Move mov = board.parse_move(word);
      ASSERT_FALSE(mov == Move()) << "no move " << word << " in " << board.get_fen();
      game.make_move(mov, attr);
    }
  }

  TimeSource old_source = nullptr;
};

const char* const START = INITIAL_FEN;

TEST_F(GameTest, ConstructedGameIsNotSetUp) {
  Game game(Board(START), Clock(5), Clock(5));
  EXPECT_EQ(game.get_result(), RESULT_OPEN);
  EXPECT_EQ(game.get_result_str(), "");
  EXPECT_EQ(game.get_result_comment(), "");
  EXPECT_FALSE(game.is_running());
  EXPECT_TRUE(game.get_history().empty());
  EXPECT_EQ(game.get_nr_hashkeys(), 0);
  // Its PGN carries the empty texts.
  EXPECT_EQ(capture([&](FILE* fp) { game.write_pgn(fp); }),
            "[Event \"unknown\"]\n[Site \"unknown\"]\n[Date \"????.??.??\"]\n"
            "[Round \"unknown\"]\n[White \"unknown\"]\n[Black \"unknown\"]\n"
            "[Result \"\"]\n\n\n {}\n");
}

TEST_F(GameTest, SetBoardFromFen) {
  Game game(Board(), Clock(5), Clock(5));
  ASSERT_TRUE(game.set_board(START));
  EXPECT_EQ(game.get_board().get_fen(), START);
  EXPECT_EQ(game.get_result(), RESULT_OPEN);
  EXPECT_EQ(game.get_result_str(), "*");
  EXPECT_EQ(game.get_result_comment(), "Open");
  EXPECT_FALSE(game.is_running());
  EXPECT_EQ(game.get_side(), WHITE);

  play(game, "e4 e5");
  ASSERT_EQ(game.get_history().size(), 2u);
  // A FEN that does not parse changes nothing: the game goes on.
  bool was_running = game.is_running();
  const char* why = nullptr;
  EXPECT_FALSE(game.set_board("8/8/8/8/8/8/8/K6k w -", &why));
  EXPECT_STREQ(why, "fewer than six fields");
  EXPECT_EQ(game.get_result(), RESULT_OPEN);
  EXPECT_EQ(game.get_history().size(), 2u);
  EXPECT_EQ(game.is_running(), was_running);
  EXPECT_EQ(game.get_board().get_fen(),
            "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
  EXPECT_EQ(game.get_result_str(), "*");
  EXPECT_EQ(game.get_result_comment(), "Open");
  EXPECT_FALSE(game.set_board(std::string("")));
  EXPECT_FALSE(game.set_board("garbage"));
  EXPECT_FALSE(game.set_board("KK6/8/8/8/8/8/8/7k w - - 0 1"));
}

TEST_F(GameTest, MateEndsGameAndStopsClocksUndoReopens) {
  struct Case {
    const char* moves;
    int result;
    const char *str, *comment;
  } cases[] = {
      {"f3 e5 g4 Qh4#", RESULT_BLACK_MATES, "0-1", "Black mates"},
      {"e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7#", RESULT_WHITE_MATES, "1-0", "White mates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moves);
    Game game = game_from(START, Clock(0, 300, 0), Clock(0, 300, 0));
    game.start();
    play(game, c.moves);
    EXPECT_EQ(game.get_result(), c.result);
    EXPECT_EQ(game.get_result_str(), c.str);
    EXPECT_EQ(game.get_result_comment(), c.comment);
    EXPECT_FALSE(game.is_running());
    EXPECT_FALSE(game.get_clock(WHITE).is_running());
    EXPECT_FALSE(game.get_clock(BLACK).is_running());

    int loser = game.get_side();
    ASSERT_TRUE(game.undo_move());
    EXPECT_EQ(game.get_result(), RESULT_OPEN);
    EXPECT_EQ(game.get_result_str(), "*");
    EXPECT_EQ(game.get_result_comment(), "Open");
    EXPECT_TRUE(game.is_running());
    EXPECT_TRUE(game.get_clock(!loser).is_running());
    EXPECT_FALSE(game.get_clock(loser).is_running());

    // Replaying the mate ends the game again.
    EXPECT_FALSE(game.redo_move() == Move());
    EXPECT_EQ(game.get_result(), c.result);
    EXPECT_FALSE(game.is_running());
    EXPECT_FALSE(game.get_clock(WHITE).is_running());
    EXPECT_FALSE(game.get_clock(BLACK).is_running());
  }
}

TEST_F(GameTest, Stalemate) {
  Game game = game_from("7k/8/6QK/8/8/8/8/8 w - - 0 1");
  play(game, "Qf7");
  EXPECT_EQ(game.get_result(), RESULT_STALEMATE);
  EXPECT_EQ(game.get_result_str(), "1/2-1/2");
  EXPECT_EQ(game.get_result_comment(), "Stalemate");
  EXPECT_FALSE(game.is_running());
}

TEST_F(GameTest, ThreefoldRepetitionIgnoresMoveCounters) {
  Game game = game_from(START);
  const char* shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  for (int ply = 0; ply < 8; ply++) {
    EXPECT_EQ(game.get_result(), RESULT_OPEN) << ply;
    play(game, shuffle[ply % 4]);
  }
  // The opening position for the third time, with other move numbers.
  EXPECT_EQ(game.get_board().get_moveno(), 5);
  EXPECT_EQ(game.repetitions(game.get_board()), 2);
  // A claim, not the end: the game stays open and goes on.
  EXPECT_EQ(game.get_result(), RESULT_OPEN);
  EXPECT_EQ(game.get_claim(), RESULT_REPETITION);
  EXPECT_EQ(game.get_claim_comment(), "3 repetitions");
  EXPECT_TRUE(game.is_running());
  EXPECT_EQ(game.repetitions(Board(START)), 2);
  EXPECT_EQ(game.repetitions(Board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 37 90")),
            2);
  EXPECT_EQ(game.repetitions(Board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1")), 0);
}

// The claim looks only at the positions since the last irreversible move;
// over random games it must agree with counting every earlier position.
TEST_F(GameTest, RepetitionClaimAgreesWithCountingTheWholeHistory) {
  std::mt19937 rng(2026);
  int draws = 0;
  for (int round = 0; round < 40; round++) {
    Game game = game_from(round % 2 ? START : "r3k2r/pp3ppp/8/8/8/8/PP3PPP/R3K2R w KQkq - 0 1");
    bool claimed = false;
    for (int ply = 0; ply < 300 && game.get_result() == RESULT_OPEN; ply++) {
      Board b = game.get_board();
      Movelist list;
      b.generate_moves(list);
      list.filter_illegal(b);
      ASSERT_GT(list.size(), 0u);
      // Mostly quiet piece moves, often one that takes back the side's
      // previous move, so that positions come back.
      Move move = list[rng() % list.size()];
      for (int tries = 0; tries < 8 && (move.ptype() == PAWN || move.is_capture()); tries++)
        move = list[rng() % list.size()];
      const auto& history = game.get_history();
      if (history.size() >= 2 && rng() % 3 != 0) {
        Move back = history[history.size() - 2].get_move();
        for (unsigned i = 0; i < list.size(); i++)
          if (list[i].from() == back.to() && list[i].to() == back.from() && !list[i].is_capture())
            move = list[i];
      }
      game.make_move(move);
      const Board& now = game.get_current_board();
      bool earlier_rule = !now.is_mate() && !now.is_stalemate() && now.get_halfmoves() < 100 &&
                          game.repetitions(now) >= 2;
      ASSERT_EQ(game.get_claim() == RESULT_REPETITION, earlier_rule)
          << "round " << round << " ply " << ply << " " << now.get_fen();
      // A repetition is a claim: the game goes on past it.
      claimed = claimed || earlier_rule;
    }
    draws += claimed;
  }
  EXPECT_GT(draws, 5);  // the test saw repetitions at all
}

TEST_F(GameTest, RepetitionNeedsSameCastlingRightsAndEnPassantSquare) {
  struct Case {
    const char* fen;
    const char* cycle;  // four plies back to the start placement
    int plies_to_draw;
  } cases[] = {
      // The first two plies lose both short castling rights: the start
      // never recurs, the position after ply 2 does (at 6 and 10).
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Rg1 Rg8 Rh1 Rh8", 10},
      // The first position alone has an en passant square a pawn can use:
      // the one after ply 1 is the first to occur three times.
      {"4k3/8/8/8/3pP3/8/8/4K1N1 b - e3 0 1", "Kd8 Nf3 Ke8 Ng1", 9},
      // A square no pawn can use, or only by leaving its king in check,
      // is no difference: the start recurs.
      {"4k3/8/8/8/4P3/8/8/4K1N1 b - e3 0 1", "Kd8 Nf3 Ke8 Ng1", 8},
      {"8/8/8/8/k2pP2R/8/8/4K1N1 b - e3 0 1", "Ka5 Nf3 Ka4 Ng1", 8},
      {"8/8/8/k7/3pP2R/8/8/4K1N1 b - e3 0 1", "Ka6 Nf3 Ka5 Ng1", 9},
      // Nothing differs: the third occurrence comes after eight plies.
      {"4k3/8/8/8/4P3/8/8/4K1N1 b - - 0 1", "Kd8 Nf3 Ke8 Ng1", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Game game = game_from(c.fen);
    std::istringstream in(c.cycle);
    std::vector<std::string> cycle;
    for (std::string w; in >> w;) cycle.push_back(w);
    int ply = 0;
    while (game.get_claim() == RESULT_OPEN && ply < 40) play(game, cycle[ply++ % 4]);
    EXPECT_EQ(ply, c.plies_to_draw);
    EXPECT_EQ(game.get_claim(), RESULT_REPETITION);
    EXPECT_EQ(game.get_result(), RESULT_OPEN);
  }
}

TEST_F(GameTest, FiftyMoveRuleIsAClaimFromOneHundredOn) {
  Game game = game_from("4k3/8/8/8/8/8/8/R3K3 w - - 98 70");
  play(game, "Ra2");
  EXPECT_EQ(game.get_claim(), RESULT_OPEN);
  play(game, "Kd8");
  EXPECT_EQ(game.get_board().get_halfmoves(), 100);
  EXPECT_EQ(game.get_result(), RESULT_OPEN);
  EXPECT_EQ(game.get_claim(), RESULT_FIFTY_MOVES);
  EXPECT_EQ(game.get_claim_comment(), "50 move rule");
  EXPECT_TRUE(game.is_running());
  // Play goes on, and the claim stays until a capture or a pawn move.
  play(game, "Ra3");
  EXPECT_EQ(game.get_claim(), RESULT_FIFTY_MOVES);
  game.undo_move();
  game.undo_move();
  EXPECT_EQ(game.get_claim(), RESULT_OPEN);  // back at 99

  // A position set up with the count reached is no claim yet: the claim
  // needs a move of this game, and holds after any quiet one.
  struct Case {
    int halfmoves;
    int claim_after_move;
  } cases[] = {{98, RESULT_OPEN},
               {99, RESULT_FIFTY_MOVES},
               {100, RESULT_FIFTY_MOVES},
               {101, RESULT_FIFTY_MOVES},
               {150, RESULT_FIFTY_MOVES}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.halfmoves);
    Game g = game_from("4k3/8/8/8/8/8/8/R3K3 w - - " + std::to_string(c.halfmoves) + " 70");
    EXPECT_EQ(g.get_result(), RESULT_OPEN);
    EXPECT_EQ(g.get_claim(), RESULT_OPEN);
    play(g, "Ra2");
    EXPECT_EQ(g.get_claim(), c.claim_after_move);
    g.undo_move();
    EXPECT_EQ(g.get_claim(), RESULT_OPEN);
  }
}

TEST_F(GameTest, MateOnTheHundredthQuietHalfMoveIsMate) {
  Game game = game_from("7k/8/6K1/8/8/8/8/R7 w - - 99 80");
  play(game, "Ra8#");
  EXPECT_EQ(game.get_board().get_halfmoves(), 100);
  EXPECT_EQ(game.get_result(), RESULT_WHITE_MATES);
}

TEST_F(GameTest, InsufficientMaterial) {
  struct Case {
    const char* fen;
    int result;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", RESULT_MATERIAL},     // bare kings
      {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", RESULT_OPEN},     // two knights: a mate exists
      {"4kb2/8/8/8/8/8/8/1N2K3 w - - 0 1", RESULT_OPEN},      // knight v bishop: a mate exists
      {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", RESULT_MATERIAL},   // one bishop
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", RESULT_MATERIAL},   // one knight
      {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", RESULT_MATERIAL},  // bishops on one colour
      {"2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", RESULT_OPEN},     // bishops on both colours
      {"4k3/8/8/8/8/8/8/1N2KB2 w - - 0 1", RESULT_OPEN},      // bishop and knight
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", RESULT_OPEN},      // two bishops
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", RESULT_OPEN},       // a pawn
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", RESULT_OPEN},        // a rook
      {"4kn2/8/8/8/8/8/8/1N2K1N1 w - - 0 1", RESULT_OPEN},    // two knights v knight
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Game game = game_from(c.fen);
    EXPECT_EQ(game.get_result(), c.result);
    if (c.result == RESULT_MATERIAL) {
      EXPECT_EQ(game.get_result_str(), "1/2-1/2");
      EXPECT_EQ(game.get_result_comment(), "Insufficient material");
    }
  }
  // Reached by a capture during the game.
  Game game = game_from("4k3/8/8/8/8/8/4p3/4KN2 w - - 0 1");
  play(game, "Kxe2");
  EXPECT_EQ(game.get_result(), RESULT_MATERIAL);
}

TEST_F(GameTest, HashKeysListEarlierPositionsUntilAnIrreversibleMove) {
  Game game = game_from(START);
  EXPECT_EQ(game.get_nr_hashkeys(), 0);
  play(game, "Nf3 Nf6 Nc3");
  ASSERT_EQ(game.get_nr_hashkeys(), 3);
  const std::vector<GameEntry>& h = game.get_history();
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(game.get_hashkey(i), h[h.size() - 1 - i].get_board().get_hashkey()) << i;

  // Each kind of irreversible move empties the list.
  struct Case {
    const char *fen, *moves;
    int keys;
  } cases[] = {
      {START, "e4", 0},  // pawn move
      {START, "e4 e5 Nf3", 1},
      {"4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", "Nxd5", 0},  // capture
      {"4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", "Nxd5 Kd7 Nc3", 2},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Ra2 O-O", 0},  // castling
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a8=Q", 0},           // promotion
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "dxe3", 0},        // en passant
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "Ra2 Kd8 Ra3", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.moves);
    Game g = game_from(c.fen);
    play(g, c.moves);
    EXPECT_EQ(g.get_nr_hashkeys(), c.keys);
  }
}

TEST_F(GameTest, HashKeysHoldAtMostOneHundred) {
  Game game = game_from("4k3/8/8/8/8/8/8/R3K1N1 w - - 0 1");
  const char* cycle[] = {"Nf3", "Kd8", "Ng1", "Ke8", "Ra2", "Kf8", "Ra1", "Ke8"};
  for (int ply = 0; ply < 130; ply++) {
    play(game, cycle[ply % 8]);
    int expect = ply + 1 < Game::MAX_HASHKEYS ? ply + 1 : Game::MAX_HASHKEYS;
    ASSERT_EQ(game.get_nr_hashkeys(), expect) << ply;
  }
  const std::vector<GameEntry>& h = game.get_history();
  for (int i = 0; i < Game::MAX_HASHKEYS; i++)
    ASSERT_EQ(game.get_hashkey(i), h[h.size() - 1 - i].get_board().get_hashkey()) << i;
  // Undo and redo recompute the list.
  game.undo_move();
  EXPECT_EQ(game.get_nr_hashkeys(), 100);
  EXPECT_EQ(game.get_hashkey(0), h.back().get_board().get_hashkey());
}

TEST_F(GameTest, UndoAndRedoRestoreBothClocks) {
  Game game = game_from(START, Clock(0, 300, 0), Clock(0, 300, 0));
  game.start();
  EXPECT_TRUE(game.get_clock(WHITE).is_running());
  advance_cs(100);
  play(game, "e4");
  EXPECT_EQ(game.get_clock(WHITE).get_remaining(), 29900);
  EXPECT_FALSE(game.get_clock(WHITE).is_running());
  EXPECT_TRUE(game.get_clock(BLACK).is_running());
  advance_cs(200);
  play(game, "e5");
  EXPECT_EQ(game.get_clock(BLACK).get_remaining(), 29800);
  advance_cs(50);

  // After the second move and one undo: as when the position before it arose.
  ASSERT_TRUE(game.undo_move());
  EXPECT_EQ(game.get_clock(WHITE).get_remaining(), 29900);
  EXPECT_EQ(game.get_clock(BLACK).get_remaining(), 30000);
  EXPECT_TRUE(game.get_clock(BLACK).is_running());
  EXPECT_FALSE(game.get_clock(WHITE).is_running());
  EXPECT_EQ(game.get_clock(BLACK).get_elapsed_time(), 0u);  // a fresh start
  EXPECT_EQ(game.get_redo_size(), 1u);

  // After both undone: the start values.
  ASSERT_TRUE(game.undo_move());
  EXPECT_EQ(game.get_clock(WHITE).get_remaining(), 30000);
  EXPECT_EQ(game.get_clock(BLACK).get_remaining(), 30000);
  EXPECT_TRUE(game.get_clock(WHITE).is_running());
  EXPECT_TRUE(game.is_running());
  EXPECT_FALSE(game.undo_move());
  EXPECT_FALSE(game.is_running());
  EXPECT_EQ(game.get_redo_size(), 2u);

  // Redo brings back each position with its clocks.
  Move m = game.redo_move();
  EXPECT_EQ(m.str(), "e2e4");
  EXPECT_EQ(game.get_clock(WHITE).get_remaining(), 29900);
  EXPECT_EQ(game.get_clock(BLACK).get_remaining(), 30000);
  EXPECT_TRUE(game.get_clock(BLACK).is_running());
  EXPECT_TRUE(game.is_running());
  m = game.redo_move();
  EXPECT_EQ(m.str(), "e7e5");
  EXPECT_EQ(game.get_clock(WHITE).get_remaining(), 29900);
  EXPECT_EQ(game.get_clock(BLACK).get_remaining(), 29800);
  EXPECT_TRUE(game.get_clock(WHITE).is_running());
  EXPECT_EQ(game.get_board().get_fen(),
            "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
  EXPECT_EQ(game.get_history().size(), 2u);
  EXPECT_TRUE(game.redo_move() == Move());
}

TEST_F(GameTest, NewMoveAfterUndoEmptiesRedoList) {
  Game game = game_from(START);
  play(game, "e4 e5 Nf3");
  game.undo_move();
  game.undo_move();
  EXPECT_EQ(game.get_redo_size(), 2u);
  play(game, "c5");
  EXPECT_EQ(game.get_redo_size(), 0u);
  EXPECT_TRUE(game.redo_move() == Move());
  EXPECT_EQ(game.get_history().size(), 2u);
}

TEST_F(GameTest, UndoAndRedoKeepMoveAttributes) {
  Game game = game_from(START);
  play(game, "e4", MoveAttributes(true, true));
  play(game, "e5");
  play(game, "Nf3", MoveAttributes(true, false));
  game.undo_move();
  game.undo_move();
  game.redo_move();
  game.redo_move();
  const std::vector<GameEntry>& h = game.get_history();
  ASSERT_EQ(h.size(), 3u);
  EXPECT_TRUE(h[0].get_attr().computer);
  EXPECT_TRUE(h[0].get_attr().bookmove);
  EXPECT_FALSE(h[1].get_attr().computer);
  EXPECT_FALSE(h[1].get_attr().bookmove);
  EXPECT_TRUE(h[2].get_attr().computer);
  EXPECT_FALSE(h[2].get_attr().bookmove);
}

TEST_F(GameTest, LastBookmove) {
  Game game = game_from(START);
  EXPECT_EQ(game.last_bookmove(), 0);
  MoveAttributes book(true, true), engine(true, false), user;
  play(game, "e4", book);
  play(game, "e5", user);
  EXPECT_EQ(game.last_bookmove(), 1);  // white to move; its last move was from the book
  play(game, "Nf3", engine);
  EXPECT_EQ(game.last_bookmove(), 1);  // black: no book move, one move
  play(game, "Nc6", user);
  EXPECT_EQ(game.last_bookmove(), 2);
  play(game, "Bb5", engine);
  play(game, "a6", user);
  EXPECT_EQ(game.last_bookmove(), 3);
  EXPECT_EQ(game.get_history().size(), 6u);
}

TEST_F(GameTest, SetClocks) {
  Game game = game_from(START);
  Clock level(40, 300, 0);
  game.set_clocks(level, level);
  EXPECT_FALSE(game.get_clock(WHITE).is_running());  // game not started
  EXPECT_EQ(game.get_clock(WHITE).get_mode(), Clock::CONVENTIONAL);
  game.start();
  EXPECT_TRUE(game.get_clock(WHITE).is_running());
  EXPECT_TRUE(game.is_running());

  // A running game starts the clock of the side to move only.
  Clock sd(0, 60, 0);
  game.set_clocks(sd, sd);
  EXPECT_TRUE(game.get_clock(WHITE).is_running());
  EXPECT_FALSE(game.get_clock(BLACK).is_running());

  // The setting is what every new position starts with.
  game.set_board(Board(START));
  EXPECT_EQ(game.get_clock(BLACK).get_mode(), Clock::SUDDEN_DEATH);
  EXPECT_EQ(game.get_clock(BLACK).get_remaining(), 6000);
  EXPECT_FALSE(game.get_clock(WHITE).is_running());
}

TEST_F(GameTest, SetClockOverwritesOneSide) {
  Game game = game_from(START, Clock(0, 300, 0), Clock(0, 300, 0));
  game.start();
  advance_cs(100);
  play(game, "e4");  // black to move now

  // "time" for the side to move: written and kept running.
  Clock black = game.get_clock(BLACK);
  black.set_remaining(12345);
  game.set_clock(black);
  EXPECT_EQ(game.get_clock(BLACK).get_remaining(), 12345);
  EXPECT_TRUE(game.get_clock(BLACK).is_running());

  // A stopped clock for the side to move is started in a running game.
  Clock stopped(0, 200, 0);
  game.set_clock(BLACK, stopped);
  EXPECT_TRUE(game.get_clock(BLACK).is_running());

  // "otim" for the waiting side: its clock must not run meanwhile.
  Clock white = game.get_clock(WHITE);
  white.set_remaining(22222);
  game.set_clock(WHITE, white);
  EXPECT_EQ(game.get_clock(WHITE).get_remaining(), 22222);
  EXPECT_FALSE(game.get_clock(WHITE).is_running());
  advance_cs(300);
  play(game, "e5");
  EXPECT_EQ(game.get_clock(BLACK).get_remaining(), 20000 - 300);
  EXPECT_EQ(game.get_clock(WHITE).get_remaining(), 22222);
  advance_cs(50);
  play(game, "Nf3");
  EXPECT_EQ(game.get_clock(WHITE).get_remaining(), 22222 - 50);
}

TEST_F(GameTest, CopiesAreIndependent) {
  Game game = game_from(START);
  play(game, "e4 e5");
  Game copy = game;
  play(copy, "Nf3");
  copy.undo_move();
  copy.undo_move();
  EXPECT_EQ(game.get_history().size(), 2u);
  EXPECT_EQ(game.get_redo_size(), 0u);
  EXPECT_EQ(copy.get_history().size(), 1u);
  EXPECT_EQ(copy.get_redo_size(), 2u);
  game = copy;
  EXPECT_EQ(game.get_history().size(), 1u);
  EXPECT_EQ(game.redo_move().str(), "e7e5");
}

// The tags of a game set up today of which nothing else is known.
std::string tags_unknown() {
  char date[16];
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  strftime(date, sizeof(date), "%Y.%m.%d", &local);
  return std::string("[Event \"unknown\"]\n[Site \"unknown\"]\n[Date \"") + date +
         "\"]\n[Round \"unknown\"]\n[White \"unknown\"]\n[Black \"unknown\"]\n";
}

TEST_F(GameTest, WritePgnFromOpeningPosition) {
  Game game = game_from(START);
  play(game,
       "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7 "
       "c4 c6 cxb5 axb5 Nc3 Bb7 Bg5 b4 Nb1 h6 Bh4 c5 dxe5 Nxe4 Bxe7 Qxe7 exd6 Qf6 "
       "Nbd2 Nxd6 Nc4 Nxc4 Bxc4 Nb6 Ne5 Rae8 Bxf7+ Rxf7 Nxf7 Rxe1+ Qxe1 Kxf7 Qe3 Qg5 "
       "Qxg5 hxg5 b3 Ke6 a3 Kd6 axb4 cxb4 Ra5 Nd5 f3 Bc8 Kf2 Bf5 Ra7 g6 Ra6+ Kc5 "
       "Ke1 Nf4 g3 Nxh3 Kd2 Kb5 Rd6 Kc5 Ra6 Nf2 g4 Bd3 Re6");
  std::string out = capture([&](FILE* fp) { game.write_pgn(fp); });
  EXPECT_EQ(out,
            tags_unknown() + "[Result \"*\"]\n\n" +
                "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 \n"
                "8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 11. c4 c6 12. cxb5 axb5 13. Nc3 Bb7 14. Bg5 \n"
                "b4 15. Nb1 h6 16. Bh4 c5 17. dxe5 Nxe4 18. Bxe7 Qxe7 19. exd6 Qf6 20. Nbd2 \n"
                "Nxd6 21. Nc4 Nxc4 22. Bxc4 Nb6 23. Ne5 Rae8 24. Bxf7+ Rxf7 25. Nxf7 Rxe1+ \n"
                "26. Qxe1 Kxf7 27. Qe3 Qg5 28. Qxg5 hxg5 29. b3 Ke6 30. a3 Kd6 31. axb4 \n"
                "cxb4 32. Ra5 Nd5 33. f3 Bc8 34. Kf2 Bf5 35. Ra7 g6 36. Ra6+ Kc5 37. Ke1 \n"
                "Nf4 38. g3 Nxh3 39. Kd2 Kb5 40. Rd6 Kc5 41. Ra6 Nf2 42. g4 Bd3 43. Re6 \n"
                // The last move passed 70 too: its break, then the final one.
                "\n"
                "* {Open}\n");
  // A line breaks as soon as it has passed 70 characters, and not before.
  std::istringstream lines(out.substr(out.find("\n\n") + 2));
  std::vector<std::string> movetext;
  for (std::string l; std::getline(lines, l);) movetext.push_back(l);
  ASSERT_EQ(movetext.size(), 9u);
  for (int i = 0; i < 7; i++) {
    const std::string& l = movetext[i];
    EXPECT_GT(l.size(), 70u) << l;
    // Without its last move (and that move's number) it was not past 70.
    size_t cut = l.find_last_of(' ', l.size() - 2);
    std::string before = l.substr(0, cut + 1);
    if (before.size() >= 2 && before[before.size() - 2] == '.')
      before = before.substr(0, before.find_last_of(' ', before.size() - 3) + 1);
    EXPECT_LE(before.size(), 70u) << l;
  }
}

TEST_F(GameTest, WritePgnFromAnotherPositionWritesTheFirstFen) {
  const char* fen = "4k3/8/8/8/8/8/8/R3K3 w - - 0 30";
  Game game = game_from(fen);
  play(game, "Ra7 Kd8 Kd2 Kc8 Kc3 Kb8 Re7 Ka8 Kb4 Kb8 Kb5 Ka8 Kb6 Kb8 Re8#");
  EXPECT_EQ(game.get_result(), RESULT_WHITE_MATES);
  EXPECT_EQ(capture([&](FILE* fp) { game.write_pgn(fp); }),
            tags_unknown() + "[Result \"1-0\"]\n[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n" +
                "30. Ra7 Kd8 31. Kd2 Kc8 32. Kc3 Kb8 33. Re7 Ka8 34. Kb4 Kb8 35. Kb5 Ka8 \n"
                "36. Kb6 Kb8 37. Re8# \n"
                "1-0 {White mates}\n");
}

TEST_F(GameTest, WritePgnOfGameStartingWithBlack) {
  const char* fen = "4k3/8/8/8/8/8/8/R3K3 b - - 5 30";
  Game game = game_from(fen);
  play(game, "Kd7 Ra7+ Kc6");
  EXPECT_EQ(capture([&](FILE* fp) { game.write_pgn(fp); }),
            tags_unknown() + "[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n" +
                "30... Kd7 31. Ra7+ Kc6 \n* {Open}\n");
  // Without moves, the FEN tag is the current position's.
  Game empty = game_from(fen);
  EXPECT_EQ(
      capture([&](FILE* fp) { empty.write_pgn(fp); }),
      tags_unknown() + "[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n\n* {Open}\n");
}

TEST_F(GameTest, WritePgnKeepsTagsCommentsAndAToldResult) {
  Game game = game_from("4k3/8/8/8/8/8/8/R3K3 b - - 5 30");
  game.set_tags({{"White", "Smith"}, {"Annotator", "X"}, {"FEN", "ignored"}, {"Event", "Cup"}});
  game.set_comment("Before all.");
  play(game, "Kd7");
  game.set_comment("A king move, with a } inside.");
  play(game, "Ra7+ Kc6");
  game.set_comment("Last.");
  // A comment goes along when its move is taken back and replayed.
  ASSERT_TRUE(game.undo_move());
  ASSERT_FALSE(game.redo_move() == Move());
  game.set_told_result("0-1", "White resigns");
  EXPECT_EQ(game.get_tag("Date"), "");  // the loaded tags replace today's date
  EXPECT_EQ(capture([&](FILE* fp) { game.write_pgn(fp); }),
            "[Event \"Cup\"]\n[Site \"unknown\"]\n[Date \"????.??.??\"]\n[Round \"unknown\"]\n"
            "[White \"Smith\"]\n[Black \"unknown\"]\n[Result \"0-1\"]\n[SetUp \"1\"]\n"
            "[FEN \"4k3/8/8/8/8/8/8/R3K3 b - - 5 30\"]\n[Annotator \"X\"]\n\n"
            "{Before all.} 30... Kd7 {A king move, with a inside.} 31. Ra7+ Kc6 {Last.} \n"
            "\n0-1 {White resigns}\n");
  // A told result without a reason has no comment.
  game.set_told_result("1-0", "");
  EXPECT_NE(capture([&](FILE* fp) { game.write_pgn(fp); }).find("} \n\n1-0\n"), std::string::npos);
  // The board's own result outranks a told one.
  Game mated = game_from(START);
  play(mated, "f3 e5 g4");
  mated.set_told_result("1-0", "Black resigns");
  play(mated, "Qh4#");
  std::string out = capture([&](FILE* fp) { mated.write_pgn(fp); });
  EXPECT_NE(out.find("[Result \"0-1\"]"), std::string::npos) << out;
  EXPECT_NE(out.find("\n0-1 {Black mates}\n"), std::string::npos) << out;
  // A new position forgets all of it.
  ASSERT_TRUE(game.set_board(START));
  out = capture([&](FILE* fp) { game.write_pgn(fp); });
  EXPECT_EQ(out, tags_unknown() + "[Result \"*\"]\n\n\n* {Open}\n");
}

TEST_F(GameTest, PrintDump) {
  Game game = game_from(START, Clock(5), Clock(0, 300, 0));
  play(game, "e4", MoveAttributes(true, true));
  play(game, "Nf6", MoveAttributes(true, false));
  std::string out = capture([&](FILE* fp) { game.print(fp); });
  const char dashes[] = "---------------------------------------------\n";
  std::string expect = std::string("Positions in game history: 2\n") + dashes +
                       " r n b q k b n r\n"
                       " p p p p p p p p\n"
                       " . . . . . . . .\n"
                       " . . . . . . . .\n"
                       " . . . . . . . .\n"
                       " . . . . . . . .\n"
                       " P P P P P P P P\n"
                       " R N B Q K B N R\n"
                       "\n [1] White  KQkq  -\n"
                       "\n"
                       "White clock:\nClock mode: exact\nTime per move: 5.00 sec\n"
                       "Black clock:\nClock mode: sudden death\nRemaining time: 300.00 sec\n"
                       "\n"
                       "Move played: e4\n"
                       "Move attributes: computer bookmove\n\n" +
                       dashes +
                       " r n b q k b n r\n"
                       " p p p p p p p p\n"
                       " . . . . . . . .\n"
                       " . . . . . . . .\n"
                       " . . . . P . . .\n"
                       " . . . . . . . .\n"
                       " P P P P . P P P\n"
                       " R N B Q K B N R\n"
                       "\n [1] Black  KQkq  e3\n"
                       "\n"
                       "White clock:\nClock mode: exact\nTime per move: 5.00 sec\n"
                       "Black clock:\nClock mode: sudden death\nRemaining time: 300.00 sec\n"
                       "\n"
                       "Move played: Nf6\n"
                       "Move attributes: computer\n\n";
  EXPECT_EQ(out, expect);

  Game fresh = game_from(START);
  EXPECT_EQ(capture([&](FILE* fp) { fresh.print(fp); }), "Positions in game history: 0\n");
}

TEST_F(GameTest, BadMovesAndSidesAreFatal) {
  Game game = game_from(START);
  EXPECT_DEATH(game.make_move(Move::normal(12, 36, PAWN)),  // e2e5
               "assertion `mov.is_valid\\(current_board\\)' failed");
  Game pinned = game_from("4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1");
  EXPECT_DEATH(pinned.make_move(Move::normal(12, 19, BISHOP)),  // Be2-d3 exposes the king
               "assertion `mov.is_legal\\(current_board\\)' failed");
  EXPECT_DEATH(game.get_clock(2), "assertion `side == WHITE \\|\\| side == BLACK' failed");
  EXPECT_DEATH(game.set_clock(-1, Clock()), "Game::set_clock");
}

}  // namespace
