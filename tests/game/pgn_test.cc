// PGN and EPD readers: the awkward constructed files, hand-made games, token
// splitting, hostile input, and the EPD field and operation parser.
#include "game/pgn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "game/game.h"
#include "util/debug.h"
#include "util/util.h"

namespace {

// A read-only stream over a text.
struct TextStream {
  // fp reads straight out of the object's own copy of the text, so the caller's string may be a
  // temporary, while the object itself has to stay alive for as long as fp is in use.
  explicit TextStream(const std::string& text) : data(text) {
    fp = fmemopen(data.empty() ? nullptr : &data[0], data.size(), "r");
    // /dev/null gives end of file on the first read, so an empty text still behaves as an empty
    // stream instead of a null pointer.
    if (fp == nullptr)  // fmemopen of an empty buffer
      fp = fopen("/dev/null", "r");
  }
  ~TextStream() { fclose(fp); }
  std::string data;
  FILE* fp;
};

// EXPECT_NE records a failure but does not stop the test, so a null pointer can come back. Callers
// check it with ASSERT_NE before reading, and they also close the stream.
FILE* open_data(const std::string& name) {
  std::string path = std::string(TW_TESTDATA) + "/pgn/" + name;
  FILE* fp = fopen(path.c_str(), "r");
  EXPECT_NE(fp, nullptr) << path;
  return fp;
}

// The moves in SAN, each on the position before it.
std::vector<std::string> san_list(const PGN& pgn) {
  std::vector<std::string> out;
  Board board = pgn.get_opening();
  for (Move m : pgn.get_moves()) {
    // The text is taken before make_move, because SAN depends on which other pieces could reach
    // the square and on what stands there.
    out.push_back(m.san(board));
    board.make_move(m);
  }
  return out;
}

// The separator goes in only once s holds something: {"e4", "e5"} gives "e4 e5" and an empty list
// gives "". This lets a game without moves be compared with an empty string.
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& w : v) s += (s.empty() ? "" : " ") + w;
  return s;
}

// Replays the kept moves from the opening, so the result also covers castling rights and both move
// counters, which a list of SAN moves would not show.
std::string final_fen(const PGN& pgn) {
  Board board = pgn.get_opening();
  for (Move m : pgn.get_moves()) board.make_move(m);
  return board.get_fen();
}

// What one PGN::parse call should give. A cut game has ok false yet may still list the moves read
// before the cut, and the default for cut lets whole games be written with two values.
struct Expected {
  bool ok;
  std::string moves;     // SAN of the moves kept
  std::string cut = "";  // the reader's reason for a cut, "" when whole
};

// Reads the games one after another from a single stream with a fresh PGN each time. Each parse
// starts where the previous one stopped, so a reader that stops too early or too late in one game
// also fails on the next.
void expect_games(FILE* fp, const std::vector<Expected>& games) {
  for (size_t i = 0; i < games.size(); i++) {
    SCOPED_TRACE(i + 1);
    PGN pgn;
    EXPECT_EQ(pgn.parse(fp), games[i].ok);
    EXPECT_EQ(joined(san_list(pgn)), games[i].moves);
    EXPECT_EQ(pgn.get_cut(), games[i].cut);
    // found_game holds for cut games too. It separates "a game was there but is damaged" from the
    // end of the stream, where parse returns false as well.
    EXPECT_TRUE(pgn.found_game());
  }
  PGN last;
  EXPECT_FALSE(last.parse(fp));  // nothing left
  EXPECT_FALSE(last.found_game());
  EXPECT_TRUE(last.get_moves().empty());
}

TEST(PgnFile, ConstructedAwkwardGames) {
  FILE* fp = open_data("constructed_awkward.pgn");
  ASSERT_NE(fp, nullptr);
  expect_games(
      fp,
      {
          // Comments, NAGs, nested variations, a ";" remark, "!?" alone.
          {true, "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7"},
          // FEN start with black to move, en passant, underpromotion.
          {true, "O-O-O b4 cxb3 gxh8=N b2 O-O bxa1=Q Rxa1"},
          // After a "%" line; "1.d4" without a space.
          {true, "d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O Nf3 Nbd7 Rc1 c6 Bd3 dxc4 Bxc4 Nd5 Bxe7 Qxe7"},
          // "3..." after a comment, "$4", a mate sign.
          {true, "e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7#"},
          // No moves at all.
          {true, ""},
          // Castling written with zeros.
          {true, "e4 e5 Nf3 Nc6 Bc4 Bc5 O-O Nf6 d3 d6 c3 O-O"},
      });
  fclose(fp);
}

// The first game is parsed just to move the stream on to the second, so its return value is not
// looked at here.
TEST(PgnFile, FenTagGameStartsFromItsPosition) {
  FILE* fp = open_data("constructed_awkward.pgn");
  ASSERT_NE(fp, nullptr);
  PGN first, second;
  first.parse(fp);
  ASSERT_TRUE(second.parse(fp));
  EXPECT_EQ(second.get_opening().get_fen(), "r3k2r/1p4P1/8/8/2p5/8/1P6/R3K2R b KQkq - 0 23");
  // Black starts at move 23 and makes four of the eight moves, and the number rises after each
  // black move: 23 + 4 = 27. The last move, Rxa1, is a capture, so the halfmove clock is 0. Both
  // sides have castled, which leaves "-" for the rights.
  EXPECT_EQ(final_fen(second), "2kr3N/1p6/8/8/8/8/8/R5K1 b - - 0 27");
  EXPECT_EQ(second.get_tag("SetUp"), "1");
  EXPECT_EQ(second.get_tag("Result"), "*");
  fclose(fp);
}

TEST(PgnFile, GameWithoutResultAtEndOfFile) {
  FILE* fp = open_data("no_result_at_eof.pgn");
  ASSERT_NE(fp, nullptr);
  expect_games(fp, {
                       {true, "f3 e5 g4 Qh4#"},
                       {true, "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6"},
                   });
  fclose(fp);
}

TEST(PgnFile, CrlfLineEndings) {
  FILE* fp = open_data("crlf_line_endings.pgn");
  ASSERT_NE(fp, nullptr);
  PGN pgn;
  ASSERT_TRUE(pgn.parse(fp));
  EXPECT_EQ(joined(san_list(pgn)), "c4 e5 Nc3 Nf6 g3 d5 cxd5 Nxd5 Bg2 Nb6 Nf3 Nc6 O-O Be7");
  EXPECT_EQ(pgn.get_tag("Event"), "Constructed: CRLF line endings");
  EXPECT_EQ(pgn.get_tag("Result"), "1/2-1/2");
  PGN rest;
  EXPECT_FALSE(rest.parse(fp));  // trailing line breaks hold no game
  fclose(fp);
}

// The text is a C string and therefore ends at its first NUL. Input with embedded NUL bytes needs
// a std::string with an explicit length, as in NulAndHighBytesAreHarmless.
struct TextCase {
  const char* name;
  const char* text;
  std::vector<Expected> games;
};

// Each case lists the games its text should yield, in order. Several put a sound game behind a cut
// one to show that the reader finds the next tag section again. In the malformed tags case, "[]"
// and the "[Event \"x\"]" game below it count as one cut game, the "[Event]" section as a second,
// and then c4 is read whole.
TEST(PgnText, HandMadeGames) {
  const TextCase cases[] = {
      {"comment spanning lines, NAGs, numbers glued to moves",
       "[Event \"x\"]\n\n1.e4 {a comment\nover two\r\nlines} e5 $1 2.Nf3 $14 Nc6 3.Bb5 "
       "{x}3...a6 4.Ba4 *\n",
       {{true, "e4 e5 Nf3 Nc6 Bb5 a6 Ba4"}}},
      {"no blank line after the tags: the movetext follows at once",
       "[Event \"x\"]\n1. e4 e5\n2. Bc4 Nc6 *\n",
       {{true, "e4 e5 Bc4 Nc6"}}},
      {"variations passed over, nested and at the end, next game read",
       "[Event \"a\"]\n\n1. d4 d5 2. c4 (2. Nf3 Nf6 (2... c5) 3. g3) e6 (2... c6)\n1-0\n\n"
       "[Event \"b\"]\n\n1. e4 e5 0-1\n",
       {{true, "d4 d5 c4 e6"}, {true, "e4 e5"}}},
      {"a result inside a variation does not end the game",
       "[Event \"a\"]\n\n1. d4 (1. e4 e5 *) 1... d5 *\n",
       {{true, "d4 d5"}}},
      {"rest-of-line comment passed over, even with words that are moves",
       "[Event \"a\"]\n\n1. d4 ; 1... e5 would be worse\nd5 ;\n2. c4 *\n",
       {{true, "d4 d5 c4"}}},
      {"escape line passed over",
       "[Event \"a\"]\n\n1. d4 d5\n% escape e4\n2. c4 *\n",
       {{true, "d4 d5 c4"}}},
      {"every annotation on every move",
       "[Event \"a\"]\n\n1. e4! e5? 2. Nf3!! Nc6?? 3. Bb5!? a6?! 4. Ba4 +- Nf6 $1 5. O-O! Be7 "
       "6. Re1 b5 7. Bb3 d6 8. c3 O-O?! 9. h3 Na5 10. Bc2 c5 11. d4 Qc7 12. Bg5 Nc4 "
       "13. Bxf6 Bxf6 14. dxe5 dxe5 15. Qd5 Bb7 16. Qxc4?? bxc4 17. Nbd2 Bxe4 18. Nxe4 "
       "Rfd8 19. Nxf6+!? gxf6 20. Bxh7+! Kxh7 21. Ng5+ fxg5 22. Re4 Qd6 23. Rh4+?? "
       "Qh6 *\n",
       {{true,
         "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Na5 Bc2 c5 d4 Qc7 "
         "Bg5 Nc4 Bxf6 Bxf6 dxe5 dxe5 Qd5 Bb7 Qxc4 bxc4 Nbd2 Bxe4 Nxe4 Rfd8 Nxf6+ gxf6 "
         "Bxh7+ Kxh7 Ng5+ fxg5 Re4 Qd6 Rh4+ Qh6"}}},
      {"castling in every spelling",
       "[FEN \"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\"]\n\n1. O-O! O-O-O?! *\n\n"
       "[FEN \"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\"]\n\n1. 0-0-0+ 0-0 *\n",
       {{true, "O-O O-O-O"}, {true, "O-O-O O-O"}}},
      {"a stray closing parenthesis cuts the game",
       "[Event \"a\"]\n\n1. d4 d5 ) 2. c4 *\n\n[Event \"b\"]\n\n1. e4 *\n",
       {{false, "d4 d5", "\")\" without \"(\""}, {true, "e4"}}},
      {"a variation open at the end of the file cuts the game",
       "[Event \"a\"]\n\n1. d4 d5 (1... e5 2. dxe5\n",
       {{false, "d4 d5", "the file ends inside a variation"}}},
      {"a game without a result ends where the next one begins",
       "[Event \"a\"]\n\n1. d4 d5\n[Event \"b\"]\n\n1. e4 *\n",
       {{true, "d4 d5"}, {true, "e4"}}},
      {"result tokens end the game", "[A \"1\"]\n\n1. e4 1/2-1/2 e5\n", {{true, "e4"}}},
      {"coordinate moves and check signs",
       "[A \"1\"]\n\n1. e2e4 e7e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n",
       {{true, "e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7#"}}},
      {"illegal move: the rest of the game is passed over",
       "[A \"1\"]\n\n1. e4 e5 2. Ke3 Nf6\n3. d4 *\n\n[B \"2\"]\n\n1. c4 *\n",
       {{false, "e4 e5", "illegal move Ke3"}, {true, "c4"}}},
      {"text before the first tag section is skipped",
       "some words\n\n  [Event \"indented\"]\n[Event \"x\"]\n\n1. e4 *\n",
       {{true, "e4"}}},
      {"an indented tag line is a tag",
       "[Event \"x\"]\n  [FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n1. Kb2 *\n",
       {{true, "Kb2"}}},
      {"malformed tags cut the game whole, the next game is still read",
       "[]\n[Event \"x\"]\n\n1. e4 *\n\n[Event]\n[Site \"s\"]\n\n1. d4 *\n\n[Event \"y\"]\n\n1. c4 "
       "*\n",
       {{false, "", "malformed tag line"}, {false, "", "malformed tag line"}, {true, "c4"}}},
      {"a FEN tag that does not parse",
       "[FEN \"8/8/8/8/8/8/8/K6k w -\"]\n\n1. Kb2 *\n\n[Event \"x\"]\n\n1. e4 *\n",
       {{false, "", "the FEN tag does not parse"}, {true, "e4"}}},
      {"a FEN tag without the move counters",
       "[FEN \"8/8/8/8/8/8/8/K6k w - -\"]\n\n1. Kb2 *\n",
       {{true, "Kb2"}}},
      {"end of stream inside the tags",
       "[Event \"x\"]\n[Site \"y\"]",
       {{false, "", "the file ends in the tags"}}},
      {"end of stream right after the tags",
       "[Event \"x\"]\n",
       {{false, "", "the file ends in the tags"}}},
      {"end of stream after the blank line", "[Event \"x\"]\n\n", {{true, ""}}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextStream in(c.text);
    expect_games(in.fp, c.games);
  }
}

TEST(PgnText, TagValues) {
  TextStream in(
      "[Event \"Open \\\"cup\\\"\"]\n[Site \"\"]\n[ Round \"3\"]\n[White\"Smith\"]\n"
      "[Black \"A\"]\n[Black \"B\"]\n[Date \"2024.01.01\"]\r\n\n*\n");
  PGN pgn;
  ASSERT_TRUE(pgn.parse(in.fp));
  EXPECT_EQ(pgn.get_tag("Event"), "Open \\");  // the value stops at a quote
  EXPECT_EQ(pgn.get_tag("Site"), "]");         // an empty value reads as "]"
  // A blank after the bracket, as here, and a missing blank before the value, as in White, are
  // both accepted.
  EXPECT_EQ(pgn.get_tag("Round"), "3");
  EXPECT_EQ(pgn.get_tag("White"), "Smith");
  EXPECT_EQ(pgn.get_tag("Black"), "B");  // the last one counts
  EXPECT_EQ(pgn.get_tag("Date"), "2024.01.01");
  // A tag that was not given reads as an empty string, so asking for it needs no check beforehand.
  EXPECT_EQ(pgn.get_tag("Missing"), "");
  EXPECT_EQ(pgn.get_opening().get_fen(), INITIAL_FEN);
}

TEST(PgnText, BadFenTagLeavesNoHalfPosition) {
  // The placement and kings are fine, the side is not.
  TextStream in("[FEN \"4k3/8/8/8/8/8/8/4K3 x - - 0 1\"]\n\n1. Kd2 *\n");
  PGN pgn;
  EXPECT_FALSE(pgn.parse(in.fp));
  // A reader that filled the board while parsing would leave the two kings standing. The opening
  // has to be an empty board with white to move and default counters instead.
  EXPECT_EQ(pgn.get_opening().get_fen(), "8/8/8/8/8/8/8/8 w - - 0 1");
  EXPECT_FALSE(pgn.get_opening().get_pieces(WHITE));
  EXPECT_TRUE(pgn.get_moves().empty());
}

TEST(PgnText, FenTagWithoutSetUp) {
  TextStream in("[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 40\"]\n\n40. e4 Kd7 41. e5 *\n");
  PGN pgn;
  ASSERT_TRUE(pgn.parse(in.fp));
  EXPECT_EQ(joined(san_list(pgn)), "e4 Kd7 e5");
  // The counter starts at the FEN's 40 and rises once, after Kd7, to 41. The pawn move e5 puts the
  // halfmove clock at 0.
  EXPECT_EQ(final_fen(pgn), "8/3k4/8/4P3/8/8/8/4K3 b - - 0 41");
}

TEST(PgnText, CommentsTagsAndResultReasonByPlace) {
  TextStream in(
      "[Event \"e\"]\n[White \"w\"]\n[Event \"again\"]\n[Site \"s\"]\n\n"
      "{first} {second\nline} 1. e4 {after e4} e5 (1... c5 {in a variation}) ; a remark\n"
      "2. Nf3 $1 Nc6 { spaced } 1-0 {Black resigns}\n");
  PGN pgn;
  ASSERT_TRUE(pgn.parse(in.fp));
  // Entry 0 holds what stands before the first move and entry i what follows move i, so four moves
  // give five entries. Two comments at one place are joined by a blank, a line break becomes a
  // blank, and outer blanks are trimmed. Nf3 has no comment and keeps an empty entry, so the later
  // indices stay right. The comment inside the variation is dropped.
  EXPECT_EQ(pgn.get_comments(),
            (std::vector<std::string>{"first second line", "after e4", "a remark", "", "spaced"}));
  // The second Event replaces the value of the first but keeps its place at the front of the list.
  EXPECT_EQ(pgn.get_tags(), (std::vector<std::pair<std::string, std::string>>{
                                {"Event", "again"}, {"White", "w"}, {"Site", "s"}}));
  EXPECT_EQ(pgn.get_result_comment(), "Black resigns");
}

// What savegame writes, loadgame reads back as the same game: tags, start
// position, moves and comments; and writing it again gives the same text.
TEST(PgnText, WrittenGameReadsBackTheSame) {
  // Black is to move and the counters are not the defaults, so the game survives the round trip
  // only if the start position is written too and the movetext begins at "40...".
  const char* fen = "8/8/8/8/8/8/p5k1/4K3 b - - 3 40";
  Game game(Board(), Clock(5), Clock(5));
  ASSERT_TRUE(game.set_board(fen));
  game.set_tags({{"Event", "Final"}, {"Date", "2024.05.06"}, {"White", "A, B"}, {"ECO", "E00"}});
  game.set_comment("Before the first move.");
  // A second board kept in step with the game. Each SAN text has to be parsed on the position
  // before its move, so both boards make every move.
  Board b = game.get_board();
  for (const char* san : {"a1=Q+", "Kd2", "Qb2+", "Ke3", "Qc3+", "Ke4"}) {
    Move m = b.parse_move(san);
    ASSERT_FALSE(m == Move()) << san;
    game.make_move(m);
    b.make_move(m);
    // A comment belongs to the position reached so far, so it is set after make_move. Kd2 is the
    // second move, which is why the text is found at index 2 further down.
    if (std::string(san) == "Kd2")
      game.set_comment(
          "A long comment that runs well past the end of one line of movetext, to be wrapped.");
  }
  // After Ke4 Black can simply play on, so the moves alone do not decide the game. The result and
  // its reason have to be told.
  game.set_told_result("0-1", "White resigns");

  auto write = [](const Game& g) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    g.write_pgn(out);
    // open_memstream guarantees text and size only after a flush or close, so fclose has to come
    // before the string is built. The buffer then belongs to the caller and is freed once it has
    // been copied.
    fclose(out);
    std::string s(text, size);
    free(text);
    return s;
  };
  const std::string first = write(game);
  EXPECT_NE(first.find("40... a1=Q+ 41. Kd2 {A long"), std::string::npos) << first;

  TextStream in(first);
  PGN pgn;
  ASSERT_TRUE(pgn.parse(in.fp)) << pgn.get_cut();
  EXPECT_EQ(pgn.get_opening().get_fen(), fen);
  EXPECT_EQ(joined(san_list(pgn)), "a1=Q+ Kd2 Qb2+ Ke3 Qc3+ Ke4");
  EXPECT_EQ(pgn.get_tag("Event"), "Final");
  EXPECT_EQ(pgn.get_tag("White"), "A, B");
  EXPECT_EQ(pgn.get_tag("Date"), "2024.05.06");
  EXPECT_EQ(pgn.get_tag("ECO"), "E00");
  EXPECT_EQ(pgn.get_tag("SetUp"), "1");
  EXPECT_EQ(pgn.get_tag("Result"), "0-1");
  EXPECT_EQ(pgn.get_result_comment(), "White resigns");
  EXPECT_EQ(pgn.get_comments()[0], "Before the first move.");
  EXPECT_EQ(pgn.get_comments()[2],
            "A long comment that runs well past the end of one line of movetext, to be wrapped.");

  // Loaded as loadgame does it, and written again.
  Game loaded(pgn.get_opening(), Clock(5), Clock(5));
  loaded.set_board(pgn.get_opening());
  loaded.set_tags(pgn.get_tags());
  loaded.set_told_result(pgn.get_tag("Result"), pgn.get_result_comment());
  loaded.set_comment(pgn.get_comments()[0]);
  // Index 0, the comment before the first move, has already been set above. The increment
  // therefore comes first in the loop: the first move takes entry 1, the sixth takes entry 6.
  size_t ply = 0;
  for (Move m : pgn.get_moves()) {
    loaded.make_move(m);
    loaded.set_comment(pgn.get_comments()[++ply]);
  }
  // Comparing the whole text also catches differences in tag order, wrapping or numbering that the
  // single checks above would miss.
  EXPECT_EQ(write(loaded), first);
}

// Splits the whole text with a buffer of the given size. One extra byte behind the buffer holds
// 'Z', and a changed 'Z' shows a write past the size that was passed in.
std::vector<std::string> tokens_of(const std::string& text, size_t size = 1024) {
  TextStream in(text);
  std::vector<char> buf(size + 1, 'Z');
  std::vector<std::string> out;
  // feof turns true only after a read has hit the end, so a text ending in a separator yields one
  // more, empty token. The guard ends the loop if a reader never gets that far.
  for (int guard = 0; guard < 100000 && !feof(in.fp); guard++) {
    std::string t = PGN::get_movetext_token(in.fp, buf.data(), size);
    EXPECT_EQ(buf[size], 'Z') << "wrote past the buffer";
    out.push_back(t);
  }
  return out;
}

// A word takes one following separator with it, so a second blank gives an empty token. A dot
// closes its token: "12...Nf6" becomes "12.", ".", ".", "Nf6". In a brace comment each line break
// character turns into a blank, two for "\r\n". Nothing behind the closing brace is consumed, so a
// blank there is an empty token of its own.
TEST(PgnToken, Splitting) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"1.e4 e5", {"1.", "e4", "e5"}},
      {"12...Nf6", {"12.", ".", ".", "Nf6"}},
      {"e4  e5\n", {"e4", "", "e5", ""}},
      {"{a\nb\r\nc} d4", {"{a b  c}", "", "d4"}},
      {"e4{x y}e5", {"e4", "{x y}", "e5"}},
      {"{open comment", {"{open comment"}},
      {"$14 (1.d4)", {"$14", "(", "1.", "d4", ")", ""}},
      {"e4\tNf3;rest e5\r\nd4", {"e4", "Nf3", ";rest e5", "d4"}},
      {"e4; x", {"e4", "; x"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokens_of(c.text), c.tokens);
  }
}

TEST(PgnToken, LongTokensAreSplitAtTheBuffer) {
  std::string word(2500, 'a');
  // The buffer holds 1023 characters and the terminating NUL, so 2500 letters arrive as 1023 +
  // 1023 + 454. Nothing is lost at the seams, and no empty token appears between the pieces.
  std::vector<std::string> t = tokens_of(word + " e4");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], std::string(1023, 'a'));
  EXPECT_EQ(t[1], std::string(1023, 'a'));
  EXPECT_EQ(t[2], std::string(454, 'a'));
  EXPECT_EQ(t[3], "e4");

  // A small buffer keeps size - 1 characters.
  EXPECT_EQ(tokens_of("abcdef", 4), (std::vector<std::string>{"abc", "def", ""}));
}

TEST(PgnToken, LongCommentIsReadToItsEnd) {
  // Its words must not be read as moves, even though they are legal ones.
  std::string words;
  while (words.size() < 3000) words += "Nf3 Nf6 Ng1 Ng8 ";
  // Unlike a long word, a long comment is not handed out in pieces. The first 1023 characters are
  // kept and the rest is read and dropped up to the closing brace, which leaves three tokens in
  // total.
  std::vector<std::string> t = tokens_of("{" + words + "} e4");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].size(), 1023u);
  EXPECT_EQ(t[0][0], '{');
  EXPECT_EQ(t[1], "");  // the space after the comment
  EXPECT_EQ(t[2], "e4");

  // The same comment inside a game: if its tail came back as tokens, the knight moves would be
  // tried as moves between d4 and d5.
  TextStream in("[Event \"x\"]\n\n1. d4 {" + words + "} d5 *\n");
  PGN pgn;
  EXPECT_TRUE(pgn.parse(in.fp));
  EXPECT_EQ(joined(san_list(pgn)), "d4 d5");
}

TEST(PgnText, TagLineLongerThanTheBufferCutsItsGame) {
  // Its tail must not be read as movetext, nor its game's other tags as a
  // game of their own.
  std::string longtag = "[Annotator \"" + std::string(1500, 'x') + "\"]\n";
  // The long line stands between two ordinary tags, so both the tags before it and those after it
  // have to be counted to the same cut game.
  TextStream in("[Event \"x\"]\n" + longtag +
                "[Site \"s\"]\n\n1. e4 e5 *\n\n[Event \"y\"]\n\n1. d4 *\n");
  PGN pgn;
  EXPECT_FALSE(pgn.parse(in.fp));
  EXPECT_TRUE(pgn.get_moves().empty());
  // The number 3 comes from the argument. The caller does the counting of games, and the PGN
  // object supplies the reason.
  EXPECT_EQ(pgn.cut_line(3), "Game 3 cut in its tags: tag line longer than 1023 characters");
  PGN next;
  EXPECT_TRUE(next.parse(in.fp));
  EXPECT_EQ(joined(san_list(next)), "d4");
  EXPECT_EQ(next.get_tag("Event"), "y");

  // A line of exactly 1023 characters and its line break still fits.
  std::string fits = "[Annotator \"" + std::string(1024 - 15, 'x') + "\"]\n";
  // The fixed parts take 15 characters, 12 before the value and 3 after it with the line break.
  // With 1009 times 'x' that makes 1024, or 1023 without the break.
  ASSERT_EQ(fits.size(), 1024u);
  TextStream ok("[Event \"x\"]\n" + fits + "\n1. e4 *\n");
  PGN whole;
  EXPECT_TRUE(whole.parse(ok.fp));
  EXPECT_EQ(whole.get_tag("Annotator"), std::string(1024 - 15, 'x'));
}

TEST(PgnText, LongJunkLinesBeforeAGame) {
  // Junk lines far longer than the buffer before a game.
  TextStream junk(std::string(5000, '-') + "\n" + std::string(3000, ' ') +
                  "\n[Event \"x\"]\n\n1. c4 *\n");
  // Neither the dashes nor the blanks may be taken for tags or movetext, even when a line needs
  // several buffer loads. Parsing has to begin at the Event tag.
  PGN second;
  EXPECT_TRUE(second.parse(junk.fp));
  EXPECT_EQ(joined(san_list(second)), "c4");
}

TEST(PgnText, NulAndHighBytesAreHarmless) {
  const char raw[] = "[Event \"a\0b\"]\n\n1. e4 \0\xff e5 *\n";
  // The explicit length carries the embedded NULs into the string, and the - 1 leaves out just the
  // terminating one.
  std::string text(raw, sizeof(raw) - 1);
  TextStream in(text);
  PGN pgn;
  // The bytes after e4 are no move, so the game is cut there and keeps e4. The tag value ends at
  // its NUL, which leaves "a".
  EXPECT_FALSE(pgn.parse(in.fp));
  EXPECT_EQ(joined(san_list(pgn)), "e4");
  EXPECT_EQ(pgn.get_tag("Event"), "a");
}

// A stream that delivers some bytes and then fails, like a disk error.
struct FailingStream {
  std::string data;
  size_t pos = 0;
  // Read callback for fopencookie. It may return fewer bytes than asked for; 0 would mean end of
  // file and -1 an error. The error sets ferror but not feof, and this is the state the test
  // needs.
  static ssize_t read(void* cookie, char* buf, size_t size) {
    auto* s = static_cast<FailingStream*>(cookie);
    if (s->pos >= s->data.size()) return -1;  // error, not end of file
    size_t n = std::min(size, s->data.size() - s->pos);
    memcpy(buf, s->data.data() + s->pos, n);
    s->pos += n;
    return static_cast<ssize_t>(n);
  }
};

TEST(PgnText, ReadErrorEndsTheGameInsteadOfLooping) {
  FailingStream src{"[Event \"x\"]\n\n1. e4 e5 2. Nf3"};
  // The reader is the one callback supplied, as the stream is neither written nor positioned. The
  // cookie is the address of src, so src has to outlive fp.
  cookie_io_functions_t io{FailingStream::read, nullptr, nullptr, nullptr};
  FILE* fp = fopencookie(&src, "r", io);
  ASSERT_NE(fp, nullptr);
  PGN pgn;
  // The return value is left open on purpose. What counts is that the call comes back: a loop
  // waiting for feof alone would spin on a stream that has failed.
  pgn.parse(fp);  // must return
  EXPECT_EQ(joined(san_list(pgn)), "e4 e5 Nf3");
  PGN again;
  EXPECT_FALSE(again.parse(fp));
  fclose(fp);
}

// Random bytes and damaged real games: every call returns, and a file is
// used up after a bounded number of calls.
TEST(PgnText, HostileInputNeverHangsOrCrashes) {
  // A fixed seed gives the same inputs in each run, so a failing round can be repeated.
  std::mt19937 rng(12345);
  std::string real;
  {
    FILE* fp =
        fopen((std::string(TW_SOURCE_DIR) + "/data/games/masters_fischer.pgn").c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) real.append(buf, n);
    fclose(fp);
  }
  const char alphabet[] = "[]{}\"\r\n .$;%()/-*=+#0123456789abcdefghKQRBNPOx";
  for (int round = 0; round < 200; round++) {
    std::string text;
    int kind = round % 3;
    if (kind == 0) {  // random bytes of every value
      size_t len = rng() % 3000;
      for (size_t i = 0; i < len; i++) text += static_cast<char>(rng() % 256);
    } else if (kind == 1) {  // PGN-ish characters
      size_t len = rng() % 3000;
      // The - 1 keeps the terminating NUL of the alphabet out of the choice. NUL bytes are left to
      // the two other kinds of input.
      for (size_t i = 0; i < len; i++) text += alphabet[rng() % (sizeof(alphabet) - 1)];
    } else {  // a real file with damage
      size_t start = rng() % real.size();
      // The length is between 1 and 6000, and substr shortens it at the end of the file. The piece
      // may start in the middle of a tag or a move, which is damage in itself.
      text = real.substr(start, 1 + rng() % 6000);
      for (int i = 0; i < 20 && !text.empty(); i++)
        text[rng() % text.size()] = static_cast<char>(rng() % 256);
    }
    TextStream in(text);
    int calls = 0;
    // A call that uses at least one byte keeps the count within size + 1. The loop allows one call
    // more than that, so a reader that stands still is caught by the check below instead of
    // hanging: for 10 bytes it stops after 12 calls, while 11 are allowed.
    while (!feof(in.fp) && calls <= static_cast<int>(text.size()) + 1) {
      PGN pgn;
      pgn.parse(in.fp);
      calls++;
      // Whatever was read is a chain of legal moves.
      Board board = pgn.get_opening();
      for (Move m : pgn.get_moves()) {
        ASSERT_TRUE(m.is_valid(board) && m.is_legal(board));
        board.make_move(m);
      }
    }
    EXPECT_LE(calls, static_cast<int>(text.size()) + 1);
  }
}

// ---------------------------------------------------------------------------
// EPD

TEST(Epd, WinAtChessLine) {
  EPD epd("2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";\n");
  EXPECT_EQ(epd.get_field(0), "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1");
  EXPECT_EQ(epd.get_field(1), "w");
  EXPECT_EQ(epd.get_field(2), "-");
  EXPECT_EQ(epd.get_field(3), "-");
  EXPECT_EQ(epd.get("bm"), std::vector<std::string>{"Qg6"});
  EXPECT_EQ(epd.get1("id"), "WAC.001");
  // EPD has four position fields and no counters, so get_fen appends "0 1" when the line gives
  // none.
  EXPECT_EQ(epd.get_fen(), "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1");
  Board board;
  EXPECT_TRUE(board.parse_fen(epd.get_fen()));
}

TEST(Epd, WholeWinAtChessSuite) {
  FILE* fp = fopen(TW_TESTDATA "/wac.epd", "r");
  ASSERT_NE(fp, nullptr);
  char line[1024];
  int n = 0;
  while (fgets(line, sizeof(line), fp) != nullptr) {
    n++;
    EPD epd(line);
    SCOPED_TRACE(line);
    Board board;
    ASSERT_TRUE(board.parse_fen(epd.get_fen()));
    EXPECT_EQ(epd.get1("id"), strprintf("WAC.%03d", n));
    std::vector<std::string> bm = epd.get("bm");
    ASSERT_FALSE(bm.empty());
    for (const std::string& m : bm) EXPECT_FALSE(board.parse_move(m) == Move()) << m;
  }
  fclose(fp);
  EXPECT_EQ(n, 300);
}

// Quotes protect blanks and semicolons, and quoted and bare parts without a blank between them
// form one operand: ab"c d"ef gives "abc def". An empty pair of quotes is one empty operand, while
// an opcode alone has none. An operand counts only once a blank or semicolon has ended it, so "bm
// Ka2 Kb2" at the end of the line keeps just Ka2.
TEST(Epd, Operations) {
  struct Case {
    const char* line;
    const char* opcode;
    std::vector<std::string> operands;
  } cases[] = {
      {"8/8/8/8/8/8/8/K6k w - - bm Bb5; id \"a b\";", "bm", {"Bb5"}},
      {"8/8/8/8/8/8/8/K6k w - - bm Bb5; id \"a b\";", "id", {"a b"}},
      {"8/8/8/8/8/8/8/K6k w - - bm Bb5 Nc3 e4;", "bm", {"Bb5", "Nc3", "e4"}},
      {"8/8/8/8/8/8/8/K6k w - - c0 \"x; y\" z;", "c0", {"x; y", "z"}},
      {"8/8/8/8/8/8/8/K6k w - - c0 ab\"c d\"ef;", "c0", {"abc def"}},
      {"8/8/8/8/8/8/8/K6k w - - c0 \"\";", "c0", {""}},
      {"8/8/8/8/8/8/8/K6k w - - noop; bm Ka2;", "noop", {}},
      {"8/8/8/8/8/8/8/K6k w - - noop; bm Ka2;", "bm", {"Ka2"}},
      {"8/8/8/8/8/8/8/K6k w - -   bm  Ka2  ;", "bm", {"Ka2"}},
      {"8/8/8/8/8/8/8/K6k\tw\t-\t-\tbm\tKa2\t Kb2;\tid\t\"a\tb\";", "bm", {"Ka2", "Kb2"}},
      {"8/8/8/8/8/8/8/K6k\tw\t-\t-\tbm\tKa2\t Kb2;\tid\t\"a\tb\";", "id", {"a\tb"}},
      // Cut off by the end of the line: the operand or opcode is dropped.
      {"8/8/8/8/8/8/8/K6k w - - bm Ka2", "bm", {}},
      {"8/8/8/8/8/8/8/K6k w - - bm Ka2 Kb2", "bm", {"Ka2"}},
      {"8/8/8/8/8/8/8/K6k w - - bm", "bm", {}},
      {"8/8/8/8/8/8/8/K6k w - - id \"never closed;", "id", {}},
      {"8/8/8/8/8/8/8/K6k w - - bm Ka2;", "am", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.opcode);
    EPD epd(c.line);
    EXPECT_EQ(epd.get(c.opcode), c.operands);
    if (c.operands.size() <= 1) {  // more would warn; see below
      EXPECT_EQ(epd.get1(c.opcode), c.operands.empty() ? "" : c.operands[0]);
    }
  }
}

// hmvn and fmvn fill the two counters independently, with 0 and 1 as defaults. Missing fields
// still get their separating blanks: a line ending after "w" gives three blanks before "0 1", and
// an empty line gives four.
TEST(Epd, MoveCounters) {
  struct Case {
    const char* line;
    const char* fen;
  } cases[] = {
      {"8/8/8/8/8/8/8/K6k w - - bm Ka2;", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      {"8/8/8/8/8/8/8/K6k b - - hmvn 12; fmvn 40;", "8/8/8/8/8/8/8/K6k b - - 12 40"},
      {"8/8/8/8/8/8/8/K6k w - - fmvn 7;\n", "8/8/8/8/8/8/8/K6k w - - 0 7"},
      {"8/8/8/8/8/8/8/K6k w - - hmvn 3;\r\n", "8/8/8/8/8/8/8/K6k w - - 3 1"},
      {"8/8/8/8/8/8/8/K6k w - -", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      {"8/8/8/8/8/8/8/K6k w - -\n", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      {"8/8/8/8/8/8/8/K6k w - -\r\n", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      // Missing fields stay empty; the FEN fails later.
      {"8/8/8/8/8/8/8/K6k w", "8/8/8/8/8/8/8/K6k w   0 1"},
      // Runs of blanks, tabs too, separate fields.
      {"8/8/8/8/8/8/8/K6k  w - -", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      {" 8/8/8/8/8/8/8/K6k\tw \t- -\t\tbm Ka2;", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      {"", "    0 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(EPD(c.line).get_fen(), c.fen);
  }
}

TEST(Epd, Get1WarnsWithSeveralOperands) {
  EPD epd("8/8/8/8/8/8/8/K6k w - - bm Ka2 Kb2;");
  // The warning goes to standard output, so it has to be captured around the call.
  testing::internal::CaptureStdout();
  EXPECT_EQ(epd.get1("bm"), "Ka2");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("warning: pgn.cc:"), std::string::npos) << out;
  // Looked for apart from the file name, so that the text between the two may change without
  // breaking the test.
  EXPECT_NE(out.find(": EPD::get1: get1(): returning only 1st operand out of 2 for 'bm'\n"),
            std::string::npos)
      << out;
  testing::internal::CaptureStdout();
  epd.get1("id");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Epd, HostileLines) {
  std::mt19937 rng(777);
  const char alphabet[] = " ;\"\nabc12/KQkq-";
  for (int round = 0; round < 2000; round++) {
    std::string line;
    size_t len = rng() % 200;
    for (size_t i = 0; i < len; i++)
      line += round % 2 ? static_cast<char>(rng() % 256) : alphabet[rng() % (sizeof(alphabet) - 1)];
    EPD epd(line);
    std::string fen = epd.get_fen();
    // The four fields and any counters come out of the line itself. What get_fen adds is five
    // blanks and at most two default digits, 7 characters, so 10 leaves some room.
    EXPECT_LE(fen.size(), line.size() + 10);
    epd.get("bm");
  }
  // Nothing after an embedded NUL is read.
  const char raw[] = "8/8/8/8/8/8/8/K6k w - - bm Ka2;\0 id \"x\";";
  // With the explicit length the NUL and the id behind it do reach the constructor, so the empty
  // id below shows that parsing stopped at the NUL.
  EPD nul(std::string(raw, sizeof(raw) - 1));
  EXPECT_EQ(nul.get1("bm"), "Ka2");
  EXPECT_EQ(nul.get1("id"), "");
}

}  // namespace
