// Readers for PGN games and EPD records. Both read outside input: no line,
// token or byte in a file may crash them, overrun a buffer or hang them.
#ifndef TARNWICK_GAME_PGN_H
#define TARNWICK_GAME_PGN_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move.h"

// One game of a PGN file: the start position and the main line. Only the
// common export form is understood; games with variations, ";" comments or
// "%" lines are rejected at that point.
class PGN {
 public:
  // Lines and tokens are read with buffers of this size, so a line of
  // 1024 or more characters is read as several lines.
  static constexpr size_t BUFSIZE = 1024;

  PGN();

  // Reads the next game. False when the stream ends before a game, a tag
  // is malformed, the FEN tag does not parse or a move is invalid or
  // illegal; the moves before a bad move stay in the move list. The
  // stream is left where reading stopped, and the next call resumes at
  // the next line that begins with "[".
  bool parse(FILE* fp);

  // The next movetext token, read a character at a time into buf, which
  // keeps at most size - 1 characters (size >= 2): "1.e4" gives "1." and
  // "e4"; a comment "{...}" is one token with its line breaks made spaces,
  // and a comment too long for buf is still read to its end. Empty at the
  // end of the stream.
  static std::string get_movetext_token(FILE* fp, char* buf, size_t size);

  Board get_opening() const { return opening; }
  std::vector<Move> get_moves() const { return moves; }
  // A tag of the last game's tag section, empty when absent.
  std::string get_tag(const std::string& name) const;

 private:
  Board opening;
  std::map<std::string, std::string> tags;
  std::vector<Move> moves;
};

// Reads every game of a PGN file for building a book: visit(board, move,
// winner) for each move played from the positions of the first `depth`
// plies of each game (0: whole games), winner being WHITE, BLACK or -1 as
// the game's Result tag says. Games that do not parse are skipped and
// counted. Progress lines come every 231 games, ending in progress_end
// ("\r" to overwrite one line at a terminal), and a last one at the end.
// False, after a line on standard error, when the file cannot be opened or
// a read fails.
bool read_games_for_book(const std::string& pgnfile, unsigned depth, const char* progress_end,
                         const std::function<void(const Board&, const Move&, int winner)>& visit);

// One EPD line: four position fields and the operations that follow.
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
