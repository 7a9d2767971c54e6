// The command shell: input sources, the command table, the main loop, and
// ownership of the game, the search, the hash tables and the book.
#ifndef TARNWICK_SHELL_SHELL_H
#define TARNWICK_SHELL_SHELL_H

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class Board;
class Game;
class Search;
class HashTable;
class PawnHashTable;
class EvaluationCache;
class Book;
class Move;
enum SearchMode : int;  // search/search.h
struct SearchLimits;
class Reporter;
class Engine;

class Shell {
 public:
  // One input source: a command file or standard input.
  struct source_t {
    std::string name;  // file name, or "(stdin)"
    int lineno = 0;    // reads made from this source
    FILE* fp = nullptr;
  };

  typedef void (Shell::*handler_t)();

  // What a line read during the engine's own search does to that search.
  enum DuringSearch : unsigned char {
    WAITS,      // runs after the move, in its turn; the search goes on
    PASSES,     // the same, but changes nothing the move depends on
    ANSWERS,    // its fixed reply is given at once; nothing else happens
    ABANDONS,   // the search ends without a move ("force", "new")
    ENDS,       // the program ends without a move ("quit")
    MOVES_NOW,  // the search ends and its best move is played ("?")
  };

  // One row of the command table. A null handler is a command known by name
  // only ("Error (command not implemented): ...").
  struct command_t {
    const char* name;
    handler_t handler;
    bool ignore;  // accepted silently; changed by "ignore" and "obey"
    const char* help;
    DuringSearch during_search = WAITS;
  };

  static constexpr int NUM_COMMANDS = 67;
  static command_t commands[NUM_COMMANDS];

  Shell();
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // nullptr selects the default name "Tarnwick <version>".
  void set_myname(const char* name);
  void set_xboard(bool on);
  // nullptr disables the book ("Opening book disabled.").
  void set_book(const char* filename);
  // Table sizes in bytes; a size below one entry disables the table.
  void set_hashsize(long long bytes);
  void set_pawnhashsize(int bytes);
  void set_evalcachesize(int bytes);
  // Search threads, 1 to Search::MAX_THREADS. A pondering or analysing
  // search keeps the count it started with; the new one is kept for the
  // next search, and then true is returned.
  bool set_search_threads(unsigned n);
  // The count the next search starts with.
  unsigned get_search_threads() const;

  // Reads `fp` next; the current source resumes at its end. The shell
  // closes the stream when it is exhausted.
  void source_file(FILE* fp, const char* name);

  // The longest command line, without its newline.
  static constexpr size_t MAX_LINE = 1022;

  // The next line of input (with its newline, if it had one), or false at
  // the end of all input.
  bool get_line(const char* prompt, std::string& line, bool* too_long = nullptr);
  // One line up to and including its newline; false at end of file.
  // `prompt` may be nullptr. A line of more than MAX_LINE characters sets
  // *too_long and comes back cut (it is read to its end all the same); a
  // NUL byte ends the text.
  static bool get_line_fgets(FILE* fp, const char* prompt, std::string& line,
                             bool* too_long = nullptr);

  // A line already read from standard input (to tell the protocol); it is
  // the first that get_line returns from there.
  void set_first_line(const std::string& line, bool too_long) {
    first_line = line;
    first_line_too_long = too_long;
    has_first_line = true;
  }
  // Runs the start-up files alone, without reading standard input.
  void run_startup_files();

  // What input read during the engine's own search asks of that search.
  enum Interrupt { KEEP_THINKING = 0, MOVE_NOW, ABANDON, END_PROGRAM };
  // Reads, without waiting, the lines standard input holds while the engine
  // thinks on its own move; true when one of them ends the search
  // (`interrupt` tells how). Those with a fixed reply are answered at once.
  bool poll_input();
  // The verdict of the lines read ahead so far, by the command table's
  // during_search column; MOVE_NOW removes its "?".
  Interrupt scan_read_ahead(bool take_move_now);
  // Lines read ahead at most; past them the rest waits in the pipe.
  static constexpr size_t MAX_READ_AHEAD = 4096;

  // The main loop; returns when `quit` is set or input ends.
  void main();
  // Reads one line and executes it.
  void input();
  // The prompt for the next read.
  std::string make_prompt() const;

  // The common argument check: false (after the message "Error: Command
  // requires N argument(s).") when fewer than n words follow the command.
  bool check_args(int n);

  // Move flow (shell_play.cc).
  void handle_move(const std::string& word);  // a one-word line
  void user_move(Move move);
  void engine_move();
  void print_result();

  // Search control used by the main loop and the handlers; they do nothing
  // while no search exists.
  void stop_background_search();
  void start_background_search(SearchMode mode, int side);

  // Handlers of the command table, by command word.
  void cmd_xboard();
  void cmd_protover();
  void cmd_accepted();
  void cmd_rejected();
  void cmd_new();
  void cmd_variant();
  void cmd_new960();
  // A move as the interface reads it: Chess960 castling as O-O or O-O-O
  // for xboard, else coordinates.
  std::string xboard_move(const Board& board, Move move) const;
  void cmd_quit();
  void cmd_force();
  void cmd_go();
  void cmd_level();
  void cmd_st();
  void cmd_sd();
  void cmd_time();
  void cmd_otim();
  void cmd_ping();
  void cmd_setboard();
  void cmd_bk();
  void cmd_movenow();
  void cmd_status();
  void cmd_undo();
  void cmd_remove();
  void cmd_hard();
  void cmd_easy();
  void cmd_post();
  void cmd_nopost();
  void cmd_analyze();
  void cmd_exit();
  void cmd_verbose();
  void cmd_debug();
  void cmd_ignore();
  void cmd_obey();
  void cmd_help();
  void cmd_source();
  void cmd_echo();
  void cmd_show();
  void cmd_solve();
  void cmd_bench();
  void cmd_book();
  void cmd_hash();
  void cmd_pawnhash();
  void cmd_evalcache();
  void cmd_set();
  void cmd_get();
  void cmd_playboth();
  void cmd_loadgame();
  void cmd_savegame();
  void cmd_redo();
  void cmd_cores();
  void cmd_threads();
  void cmd_option();
  void cmd_memory();
  // The "feature option=..." lines of the settings an interface shows.
  std::string option_features() const;

  bool get_xboard() const { return xboard; }
  const std::string& get_myname() const { return myname; }

  // Modes (read by the search and the handlers).
  bool xboard = false;
  // The game is Chess960 ("variant fischerandom" or "new960"); "new" ends it.
  bool chess960 = false;
  bool force = false;
  bool ponder = false;
  bool post = false;
  bool analyze = false;
  bool playboth = false;

  source_t current_source;
  std::vector<source_t> source_stack;  // the last element resumes first

  std::string myname;
  // The opponent's name as the interface told it ("name"), empty when none.
  std::string opponent_name;
  // Enters the engine's name, and the opponent's when known, as the players
  // of the game, the engine playing `side` (nothing for -1); called as the
  // engine takes its move.
  void note_players(int side);
  // What a silently accepted command tells about the game: the opponent's
  // name ("name") and the result ("result").
  void note_told();

  // The table sizes last set (bytes), and the book file with whether it is
  // used: what the interface's settings dialog shows.
  long long hash_bytes = 0;
  int pawnhash_bytes = 0;
  int evalcache_bytes = 0;
  std::string book_file;
  bool own_book = false;

  // The playing strength the interface set: a skill level (20: full), or
  // with limit_strength an Elo; the search is given the level they make.
  int skill_level = 20;
  bool limit_strength = false;
  int strength_elo = 0;  // Search::MAX_ELO, set by the constructor
  void apply_strength();
  // Each new game picks its weaker moves from a seed of its own.
  uint64_t games_begun = 0;
  void new_game_seed();

  // Owned; any of the tables and the book may be nullptr (disabled).
  Game* game = nullptr;
  Book* book = nullptr;
  std::unique_ptr<HashTable> hashtable;
  std::unique_ptr<PawnHashTable> pawnhashtable;
  std::unique_ptr<EvaluationCache> evalcache;
  Search* search = nullptr;
  // Writes what the search tells, in the protocol's form.
  Reporter* reporter = nullptr;
  // The turns of every protocol, on `search`.
  Engine* engine = nullptr;

  int engine_side = -1;  // 0 white, 1 black, -1 none
  // What the commands set for the searches to come ("sd", "set
  // searchparam time"); each search starts from these with limits of its
  // own. No command sets a node limit: tests and fuzzing do.
  int depth_limit = 0;  // 0: none
  unsigned time_flags = 0;
  uint64_t node_limit = 0;
  SearchLimits search_limits(SearchMode mode, int side) const;
  // Standard input read during the engine's own search, oldest first, and
  // whether its end was reached then; the next reads take these first.
  // Lines read from standard input during the engine's search, with
  // whether each was too long (such a line is refused whole later).
  struct ReadAhead {
    std::string text;
    bool too_long;
  };
  std::deque<ReadAhead> read_ahead;
  bool read_ahead_eof = false;
  Interrupt interrupt = KEEP_THINKING;
  bool own_search = false;  // engine_move's search runs (not solve's)
  // engine_move's move went out as soon as the search chose it, before
  // the search's helper threads were joined.
  bool move_sent = false;
  static void move_ready(void* self, Move best, Move reply);
  // A position of the game: its key and the number of moves before it.
  struct Spot {
    uint64_t key = 0;
    long plies = -1;
    bool operator==(const Spot& o) const { return key == o.key && plies == o.plies; }
  };
  Spot here() const;
  // Where the engine last announced a draw (a claim, or a dead position's
  // result), and where the interface said "go" after that: there it plays on.
  Spot announced, play_on;
  // On the engine's turn in a drawn position: claims it once, then true
  // (the engine waits) until "go" says play on.
  bool draw_stops_engine();
  // The interface's "time" and "otim" (centiseconds, -1: none since the
  // last move): they belong to the engine and to its opponent, whichever
  // colours those turn out to play, so they are stored when the engine is
  // next asked to move.
  int pending_time = -1;
  int pending_otim = -1;
  // Latency the interface's clock showed beyond ours, and the game length
  // after our last move, when the engine's clock was settled by that move
  // alone (-1: no such move to compare with).
  int lag_estimate = 0;
  long lag_reference = -1;
  void apply_pending_times();
  // A background search was started and has not been stopped since; the
  // thread count asked for meanwhile (0: none).
  bool background_search = false;
  unsigned pending_threads = 0;
  bool quit = false;
  std::vector<std::string> tokens;  // words of the current line
  std::string first_line;
  bool first_line_too_long = false;
  bool has_first_line = false;
};

#endif
