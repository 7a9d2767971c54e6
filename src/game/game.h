// The game record: the position on the board, the moves that led to it,
// the moves taken back, both clocks and the result.
#ifndef TARNWICK_GAME_GAME_H
#define TARNWICK_GAME_GAME_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/move.h"
#include "game/clock.h"

// Who played a move. User, GUI and PGN moves have neither flag; engine
// moves have computer; book moves have both.
struct MoveAttributes {
  bool computer = false;
  bool bookmove = false;

  MoveAttributes() = default;
  MoveAttributes(bool computer_, bool bookmove_) : computer(computer_), bookmove(bookmove_) {}
};

// One played move together with the position before it and the clocks as
// they stood when that position arose.
class GameEntry {
 public:
  GameEntry(const Board& board, Move move, const Clock& white_clock, const Clock& black_clock,
            MoveAttributes attr, std::string comment = std::string());

  const Board& get_board() const { return board; }
  Move get_move() const { return move; }
  // side 0 white, 1 black.
  const Clock& get_clock(int side) const { return clocks[side & 1]; }
  MoveAttributes get_attr() const { return attr; }
  // The comment after the move (from a loaded game), empty when none.
  const std::string& get_comment() const { return comment; }
  void set_comment(const std::string& text) { comment = text; }

 private:
  Board board;
  Move move;
  Clock clocks[2];
  MoveAttributes attr;
  std::string comment;
};

// Result codes.
enum GameResult {
  RESULT_OPEN = 0,
  RESULT_WHITE_MATES = 1,  // black is mated, "1-0"
  RESULT_BLACK_MATES = 2,  // white is mated, "0-1"
  RESULT_STALEMATE = 3,
  RESULT_FIFTY_MOVES = 4,
  RESULT_REPETITION = 5,
  RESULT_MATERIAL = 6,    // insufficient material
  RESULT_NO_POSITION = 7  // a FEN failed to set up
};

class Game {
 public:
  static constexpr int MAX_HASHKEYS = 100;

  // No result detection runs here; result 0 with empty texts.
  Game(const Board& board, const Clock& white_clock, const Clock& black_clock);

  // A new position: the history and redo list are emptied, the clocks get
  // their initial settings, the game stops. The board must be valid and
  // legal (fatal assertion otherwise).
  void set_board(const Board& board);
  // From FEN; on failure the game is left as it was, false is returned,
  // and `why` (when given) names the fault.
  bool set_board(const std::string& fen, const char** why = nullptr, bool chess960 = false);
  bool set_board(const char* fen) { return set_board(std::string(fen)); }

  // Starts the clock of the side to move.
  void start();

  // The only way a move enters the game. The move must be valid and legal
  // (fatal assertion otherwise).
  void make_move(Move mov, MoveAttributes attr = MoveAttributes());
  // False when there is nothing to take back.
  bool undo_move();
  // The replayed move, or Move() when nothing was taken back.
  Move redo_move();

  Board get_board() const { return current_board; }
  // The live position without a copy (the search's root).
  const Board& get_current_board() const { return current_board; }
  int get_side() const { return current_board.get_side(); }

  Clock get_clock(int side) const;
  // The setting every new position starts with (the time control).
  Clock get_initial_clock(int side) const { return initial_clocks[side & 1]; }
  // Sets the clock of the side to move.
  void set_clock(const Clock& clock);
  void set_clock(int side, const Clock& clock);
  // Also becomes the setting every new position starts with.
  void set_clocks(const Clock& white_clock, const Clock& black_clock);

  // Mate, stalemate and dead positions end the game by themselves; the
  // 50-move rule and the threefold repetition only let a player claim
  // the draw, and play may go on: they are the claim, not the result.
  int get_result() const { return result; }
  // RESULT_FIFTY_MOVES or RESULT_REPETITION when the position allows that
  // claim (result open), else RESULT_OPEN; its "1/2-1/2" and comment.
  int get_claim() const { return claim; }
  std::string get_claim_comment() const;
  std::string get_result_str() const { return result_str; }
  std::string get_result_comment() const { return result_comment; }
  bool is_running() const { return running; }

  // How many history entries hold the same position as board (side to
  // move, pieces, castling rights, en-passant square; move counters are
  // ignored). 2 means board is on its third occurrence.
  int repetitions(const Board& board) const;

  // Moves of the side to move back to and including its last book move
  // (1 = its previous move came from the book); with no book move, the
  // number of its moves in the game.
  int last_bookmove() const;

  // Oldest first; the first entry holds the start position.
  const std::vector<GameEntry>& get_history() const { return history; }
  // Number of moves that redo_move can replay.
  size_t get_redo_size() const { return redo_list.size(); }

  // Keys of the earlier positions that can still repeat, newest first:
  // get_hashkey(0) is the position before the last move.
  int get_nr_hashkeys() const { return nr_hashkeys; }
  uint64_t get_hashkey(int i) const { return hashkeys[i]; }
  const uint64_t* get_hashkeys() const { return hashkeys; }

  // The game's PGN tags other than the position's (SetUp, FEN), in their
  // order. A new position (set_board) starts with the Date of today alone.
  std::string get_tag(const std::string& name) const;
  void set_tag(const std::string& name, const std::string& value);
  const std::vector<std::pair<std::string, std::string>>& get_tags() const { return tags; }
  // All tags at once, as a loaded game brings them.
  void set_tags(const std::vector<std::pair<std::string, std::string>>& list);
  // A result the players or the interface told ("1-0", "0-1", "1/2-1/2")
  // with its reason: written while the board shows none of its own.
  void set_told_result(const std::string& token, const std::string& comment);
  // The comment after the last move, or before the first when there is no
  // move yet.
  void set_comment(const std::string& text);
  const std::string& get_start_comment() const { return start_comment; }

  // Debugging dump of every history entry.
  void print(FILE* stream) const;
  // The game as PGN: the seven tags (unknown ones "unknown", an unknown
  // date "????.??.??"), SetUp and FEN for a set-up position, the other
  // tags, and the moves numbered from the start position, with comments.
  void write_pgn(FILE* stream) const;

 private:
  void update_result();
  void update_hashkeys();
  void set_result(int code);

  Clock initial_clocks[2];
  Board current_board;
  Clock clocks[2];
  Clock position_clocks[2];
  std::vector<GameEntry> history;
  // Most recently taken back LAST (the back is the "front" of the list).
  std::vector<GameEntry> redo_list;
  bool running = false;
  uint64_t hashkeys[MAX_HASHKEYS];
  int nr_hashkeys = 0;
  int result = RESULT_OPEN;
  int claim = RESULT_OPEN;
  std::string result_str;
  std::string result_comment;
  std::vector<std::pair<std::string, std::string>> tags;
  std::string told_comment;
  std::string start_comment;
};

#endif
