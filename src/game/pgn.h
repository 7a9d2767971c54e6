// Readers for PGN games and EPD records. Both read outside input: no line,
// token or byte in a file may crash them, overrun a buffer or hang them.
#ifndef TARNWICK_GAME_PGN_H
#define TARNWICK_GAME_PGN_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/move.h"

// One game of a PGN file: the start position, the tags, the main line and
// the comments around its moves. Variations, NAGs, annotation suffixes
// ("!", "?!"), ";" comments and "%" escape lines are passed over; "0-0" and
// "0-0-0" are castling.
class PGN {
 public:
  // Lines and tokens are read with buffers of this size: a tag line of
  // 1024 or more characters ends the game (see get_cut).
  static constexpr size_t BUFSIZE = 1024;

  PGN();

  // Reads the next game. False when the stream ends before a game, or when
  // the game is cut: a tag is malformed or too long, the FEN tag does not
  // parse, a move is invalid or illegal, or a variation is left open; the
  // moves before the cut stay in the move list. After a cut the rest of the
  // game is passed over, so the next call starts at the next tag section.
  // A line that begins with "[" inside the movetext starts the next game:
  // the game before it ends there, without a result.
  bool parse(FILE* fp);

  // The next movetext token, read a character at a time into buf, which
  // keeps at most size - 1 characters (size >= 2): "1.e4" gives "1." and
  // "e4"; "(" and ")" are tokens of their own; a comment "{...}" is one
  // token with its line breaks made spaces, and a comment too long for buf
  // is still read to its end; a ";" comment is one token up to the end of
  // its line. Empty at the end of the stream. *ended_by (when given) gets
  // the character that ended the token, EOF when none did.
  static std::string get_movetext_token(FILE* fp, char* buf, size_t size, int* ended_by = nullptr);

  Board get_opening() const { return opening; }
  std::vector<Move> get_moves() const { return moves; }
  // A tag of the last game's tag section, empty when absent.
  std::string get_tag(const std::string& name) const;
  // Every tag in the order of the file; a repeated name keeps its first
  // place and its last value.
  const std::vector<std::pair<std::string, std::string>>& get_tags() const { return tag_list; }
  // Comments by place: [0] before the first move, [i] after move i; one
  // element more than the moves. Several comments at one place are joined
  // with a blank; comments inside variations are dropped.
  const std::vector<std::string>& get_comments() const { return comments; }

  // The comment that follows the result token on its line, as in
  // "1-0 {Black resigns}", without its braces; empty when none.
  const std::string& get_result_comment() const { return result_comment; }

  // Whether a tag section was found at all (false: the stream held no
  // further game).
  bool found_game() const { return found; }
  // Why the game was cut, empty when it was read whole or not found.
  const std::string& get_cut() const { return cut; }
  // The one line telling the cut, with the game's number in its file:
  // "Game 3 cut at move 12: illegal move Ke3".
  std::string cut_line(unsigned long game_number) const;

 private:
  bool cut_tags(FILE* fp, const std::string& why);
  bool cut_moves(FILE* fp, int moveno, const std::string& why);
  bool read_movetext(FILE* fp);
  void add_comment(const std::string& text);

  Board opening;
  std::map<std::string, std::string> tags;
  std::vector<std::pair<std::string, std::string>> tag_list;
  std::vector<Move> moves;
  std::vector<std::string> comments{std::string()};
  std::string result_comment;
  bool found = false;
  std::string cut;
  int cut_moveno = 0;  // 0: cut in the tags
};

// Reads every game of a PGN file for building a book: visit(board, move,
// winner) for each of the first `depth` moves of each game (0: whole
// games), winner being WHITE, BLACK or -1 as the game's Result tag says.
// A game that is cut is told in one line ("Game 3 cut at move 12: ..."),
// not used, and counted as skipped; the end of the file is no game.
// Progress lines come every 231 games, ending in progress_end ("\r" to
// overwrite one line at a terminal), and a last one at the end.
// False, after a line on standard error, when the file cannot be opened or
// a read fails.
bool read_games_for_book(const std::string& pgnfile, unsigned depth, const char* progress_end,
                         const std::function<void(const Board&, const Move&, int winner)>& visit);

// A move as PGN and EPD files write it, on `board`: SAN or coordinates,
// annotation suffixes and check or mate signs passed over ("Qxf7" and
// "Qxf7#!" are the same move), castling also with zeros. Move() when it is
// no legal move there.
Move read_written_move(const Board& board, const std::string& text);

// One EPD line: four position fields and the operations that follow.
// Fields, opcodes and operands are separated by blanks: any number of
// spaces or tabs.
class EPD {
 public:
  // One trailing newline (and a carriage return before it) is dropped.
  explicit EPD(const std::string& line);

  // The operands of opcode, empty when absent.
  std::vector<std::string> get(const std::string& opcode) const;
  // The first operand of opcode, or empty; warns when there are more.
  std::string get1(const std::string& opcode) const;
  // The four fields, then hmvn (default 0) and fmvn (default 1).
  std::string get_fen() const;
  // Position field 0..3 as written.
  const std::string& get_field(int i) const { return fields[i & 3]; }

 private:
  void parse();
  size_t parse_opcode(size_t pos);
  size_t parse_operand(size_t pos, std::vector<std::string>& operands, bool& done);

  std::string line;
  std::string fields[4];
  std::map<std::string, std::vector<std::string>> operations;
};

#endif
