#include "shell/shell.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <memory>

#include "board/board.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "game/book.h"
#include "game/game.h"
#include "search/hash.h"
#include "search/search.h"
#include "shell/report.h"
#include "shell/turn.h"
#include "util/config.h"
#include "util/util.h"

// The command table. Rows whose handler is nullptr are known by name only;
// a handler is entered here once it is written.
Shell::command_t Shell::commands[Shell::NUM_COMMANDS] = {
    {"xboard", &Shell::cmd_xboard, false, ""},
    {"protover", &Shell::cmd_protover, false, ""},
    {"accepted", &Shell::cmd_accepted, false, ""},
    {"rejected", &Shell::cmd_rejected, false, ""},
    {"new", &Shell::cmd_new, false, "Start a new game", ABANDONS},
    {"variant", &Shell::cmd_variant, false, ""},
    {"quit", &Shell::cmd_quit, false, "Quit", ENDS},
    {"random", nullptr, true, ""},
    {"force", &Shell::cmd_force, false, "Let engine make no moves at all", ABANDONS},
    {"go", &Shell::cmd_go, false, "Switch sides, let computer make next move"},
    {"playother", nullptr, false, "", ANSWERS},
    {"white", nullptr, false, "", ANSWERS},
    {"black", nullptr, false, "", ANSWERS},
    {"level", &Shell::cmd_level, false, ""},
    {"st", &Shell::cmd_st, false, ""},
    {"sd", &Shell::cmd_sd, false, ""},
    {"time", &Shell::cmd_time, false, ""},
    {"otim", &Shell::cmd_otim, false, ""},
    {"usermove", nullptr, false, "", ANSWERS},
    {"?", &Shell::cmd_movenow, false, "", MOVES_NOW},
    {"ping", &Shell::cmd_ping, false, ""},
    {"draw", nullptr, false, "", ANSWERS},
    {"result", nullptr, true, ""},
    {"setboard", &Shell::cmd_setboard, false, ""},
    {"edit", nullptr, false, "", ANSWERS},
    {"hint", nullptr, false, "", ANSWERS},
    {"bk", &Shell::cmd_bk, false, ""},
    {"undo", &Shell::cmd_undo, false, ""},
    {"remove", &Shell::cmd_remove, false, ""},
    {"hard", &Shell::cmd_hard, false, "Turn on pondering (thinking on opponent's time)", PASSES},
    {"easy", &Shell::cmd_easy, false, "Turn off pondering", PASSES},
    {"post", &Shell::cmd_post, false, "Show thinking output", PASSES},
    {"nopost", &Shell::cmd_nopost, false, "Hide thinking output", PASSES},
    {"analyze", &Shell::cmd_analyze, false, "Enter analysis mode"},
    {"exit", &Shell::cmd_exit, false, "Leave analysis mode"},
    {"name", nullptr, true, ""},
    {"rating", nullptr, false, "", ANSWERS},
    {"ics", nullptr, false, "", ANSWERS},
    {"computer", nullptr, true, ""},
    {"pause", nullptr, false, "", ANSWERS},
    {"resume", nullptr, false, "", ANSWERS},
    {".", &Shell::cmd_status, false, "", PASSES},
    {"verbose", &Shell::cmd_verbose, false, ""},
    {"debug", &Shell::cmd_debug, false, ""},
    {"ignore", &Shell::cmd_ignore, false, ""},
    {"obey", &Shell::cmd_obey, false, ""},
    {"help", &Shell::cmd_help, false, ""},
    {"source", &Shell::cmd_source, false, ""},
    {"echo", &Shell::cmd_echo, false, ""},
    {"show", &Shell::cmd_show, false, ""},
    {"solve", &Shell::cmd_solve, false, ""},
    {"bench", &Shell::cmd_bench, false, ""},
    {"book", &Shell::cmd_book, false, ""},
    {"hash", &Shell::cmd_hash, false, ""},
    {"pawnhash", &Shell::cmd_pawnhash, false, ""},
    {"evalcache", &Shell::cmd_evalcache, false, ""},
    {"set", &Shell::cmd_set, false, ""},
    {"get", &Shell::cmd_get, false, ""},
    {"playboth", &Shell::cmd_playboth, false, ""},
    {"loadgame", &Shell::cmd_loadgame, false, ""},
    {"savegame", &Shell::cmd_savegame, false, ""},
    {"redo", &Shell::cmd_redo, false, ""},
    {"cores", &Shell::cmd_cores, false, "", PASSES},
    {"threads", &Shell::cmd_threads, false, "Show or set the number of search threads", PASSES},
    {"option", &Shell::cmd_option, false, ""},
    {"memory", &Shell::cmd_memory, false, ""},
    {"new960", &Shell::cmd_new960, false, "Start a Chess960 game: start position N, or at random"},
};

Shell::Shell() : book_file(DEFAULT_BOOK) {
  set_myname(nullptr);
  game = new Game(Board(), Clock(5), Clock(5));
  search = new Search();
  strength_elo = Search::MAX_ELO;
  reporter = new Reporter();
  reporter->set_xboard(xboard);
  search->set_observer(reporter);
  engine = new Engine(*search);
  search->set_input_poll([](void* self) { return static_cast<Shell*>(self)->poll_input(); }, this);
}

Shell::~Shell() {
  delete engine;
  delete search;
  delete reporter;
  delete book;
  delete game;
}

void Shell::set_myname(const char* name) {
  if (name != nullptr) myname = name;
  else myname = std::string(PRODUCT_NAME) + " " + VERSION_STRING;
}

void Shell::set_xboard(bool on) {
  xboard = on;
  reporter->set_xboard(on);
  if (on) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    printf("\n");
  }
}

void Shell::set_book(const char* filename) {
  // The search may read the book; it must not vanish under a running one.
  stop_background_search();
  delete book;
  book = nullptr;
  own_book = filename != nullptr;
  if (filename != nullptr) book_file = filename;
  if (filename != nullptr) {
    try {
      book = new Book(filename);
      printf("Opening book: %s\n", filename);
    } catch (const BookException& e) {
      // An interface reads standard output as protocol; the reason goes
      // where its user (or its debug log) sees it.
      if (!xboard) printf("%s", e.get_msg().c_str());
      else fprintf(stderr, "%s", e.get_msg().c_str());
      printf("Failed to open opening book.\n");
    }
  } else {
    printf("Opening book disabled.\n");
  }
  search->set_book(book);
}

// Replaces `table` by one of `bytes` bytes, or by none when not one entry
// fits, and says which: its size, that it is disabled, or that memory ran
// out. The old table goes first, so that its memory can serve the new one.
template <class Table, class... Args>
static void resize_table(std::unique_ptr<Table>& table, long long bytes, const char* name,
                         const char* a_name, Args... args) {
  table.reset();
  size_t entries = bytes > 0 ? Table::entries_for((size_t)bytes) : 0;
  if (entries == 0) {
    printf("%s disabled.\n", name);
    return;
  }
  table = std::make_unique<Table>(entries, args...);
  if (table->valid()) {
    print_info(*table, stdout);
    return;
  }
  table.reset();
  printf("Error: not enough memory for %s of %lld bytes.\n", a_name, bytes);
  printf("%s disabled.\n", name);
}

void Shell::set_hashsize(long long bytes) {
  stop_background_search();
  // A new size keeps the replacement scheme chosen.
  const int scheme = hashtable ? hashtable->get_replacement_scheme() : HashTable::DEFAULT_SCHEME;
  resize_table(hashtable, bytes, "Hash table", "a hash table", scheme);
  hash_bytes = hashtable ? bytes : 0;
  search->set_hashtable(hashtable.get());
}

void Shell::set_pawnhashsize(int bytes) {
  stop_background_search();
  resize_table(pawnhashtable, bytes, "Pawn hash table", "a pawn hash table");
  pawnhash_bytes = pawnhashtable ? bytes : 0;
  search->set_pawnhashtable(pawnhashtable.get());
}

void Shell::set_evalcachesize(int bytes) {
  stop_background_search();
  resize_table(evalcache, bytes, "Evaluation cache", "an evaluation cache");
  evalcache_bytes = evalcache ? bytes : 0;
  search->set_evalcache(evalcache.get());
}

void Shell::stop_background_search() {
  if (search == nullptr) return;
  search->stop_thread();
  background_search = false;
  if (pending_threads != 0) search->set_threads(pending_threads);
  pending_threads = 0;
}

SearchLimits Shell::search_limits(SearchMode mode, int side) const {
  SearchLimits l;
  l.mode = mode;
  l.myside = side;
  l.depth = depth_limit;
  l.nodes = node_limit;
  l.time_flags = time_flags;
  return l;
}

void Shell::start_background_search(SearchMode mode, int side) {
  background_search = true;
  search->start_thread(*game, search_limits(mode, side));
}

// The count is not changed under a running search thread, which may read it
// at any time; it waits for the stop.
bool Shell::set_search_threads(unsigned n) {
  if (background_search) {
    pending_threads = n;
    return true;
  }
  search->set_threads(n);
  return false;
}

unsigned Shell::get_search_threads() const {
  return pending_threads != 0 ? pending_threads : search->get_threads();
}

// Game state the loop and the prompt need.
static int game_result(const Shell& shell) { return shell.game->get_result(); }
static int game_side(const Shell& shell) { return shell.game->get_side(); }
static int game_moveno(const Shell& shell) { return shell.game->get_current_board().get_moveno(); }
static bool game_running(const Shell& shell) { return shell.game->is_running(); }

void Shell::source_file(FILE* fp, const char* name) {
  ASSERT(fp != NULL);
  source_stack.push_back(current_source);
  current_source = source_t{name, 0, fp};
}

bool Shell::get_line_fgets(FILE* fp, const char* prompt, std::string& line, bool* too_long) {
  ASSERT(fp != NULL);
  if (prompt != nullptr) {
    printf("%s", prompt);
    fflush(stdout);
  }
  std::string text;
  bool cut = false;
  if (!read_line(fp, MAX_LINE, text, cut)) return false;
  if (too_long != nullptr) *too_long = cut;
  line = text.c_str();  // a NUL byte read from the input ends the text there
  return true;
}

bool Shell::get_line(const char* prompt, std::string& line, bool* too_long) {
  for (;;) {
    if (current_source.fp == nullptr) return false;
    if (has_first_line && current_source.fp == stdin) {
      has_first_line = false;
      if (too_long != nullptr) *too_long = first_line_too_long;
      line = first_line.c_str();  // as get_line_fgets: a NUL byte ends the text
      current_source.lineno++;
      return true;
    }
    if (current_source.fp == stdin && !read_ahead.empty()) {
      line = read_ahead.front().text;
      if (too_long != nullptr) *too_long = read_ahead.front().too_long;
      read_ahead.pop_front();
      current_source.lineno++;
      return true;
    }
    if (current_source.fp == stdin && read_ahead_eof) return false;
    bool ok;
    if (!xboard && fileno(current_source.fp) == 0 && is_terminal(current_source.fp))
      ok = get_line_fgets(current_source.fp, prompt, line, too_long);
    else ok = get_line_fgets(current_source.fp, nullptr, line, too_long);
    current_source.lineno++;
    if (ok) return true;
    // A read error ends a source like its end, but not silently.
    if (ferror(current_source.fp))
      fprintf(stderr, "Cannot read %s: %s\n", current_source.name.c_str(), strerror(errno));
    if (source_stack.empty()) return false;
    fclose(current_source.fp);
    current_source = source_stack.back();
    source_stack.pop_back();
  }
}

std::string Shell::make_prompt() const {
  const char* bold = use_color ? "\033[1m" : "";
  const char* reset = use_color ? "\033[0m" : "";
  if (game_result(*this) != 0) return strprintf("%s(game over):%s ", bold, reset);
  std::string p = bold;
  if (analyze) p += "(analyze mode) ";
  else if (ponder && !force && game_running(*this)) p += "(pondering) ";
  p += strprintf("%s (%d): ", game_side(*this) == 0 ? "White" : "Black", game_moveno(*this));
  p += reset;
  if (analyze || (ponder && post)) p += "\n";
  return p;
}

void Shell::main() {
  // Step 1: standard input is the bottom source, below any start-up files.
  source_t in{"(stdin)", 0, stdin};
  if (!source_stack.empty()) source_stack.front() = in;
  else current_source = in;
  // Unbuffered, so that what poll() reports as waiting is all there is:
  // the lines read during a search are not hidden in a stdio buffer.
  setvbuf(stdin, nullptr, _IONBF, 0);

  cmd_new();

  if (!xboard && current_source.fp == stdin)
    printf("\nType \"help\" for a list of available commands.\n\n");

  quit = false;
  while (!quit) {
    // A dead position has ended the game, but an interface that plays on
    // (with "go" or a move) gets the engine's moves there too.
    bool playable = game_result(*this) == 0 || game_result(*this) == RESULT_MATERIAL;
    if (playable && (playboth || (!force && game_side(*this) == engine_side))) {
      if (playboth) engine_side = game_side(*this);
      // "force", "new" or "quit" read during the last search come first,
      // and a draw claimed here waits for the interface's answer.
      if (scan_read_ahead(false) != KEEP_THINKING || draw_stops_engine()) {
        input();
        continue;
      }
      engine_move();
      continue;
    }
    if (game_result(*this) == 0) {
      if (!playboth && !force) {
        if (ponder && game_running(*this)) {
          DBG(1, "starting background search...");
          start_background_search(MODE_PONDER, engine_side);
          input();
          continue;
        }
      }
      if (analyze) {
        DBG(1, "starting background search...");
        start_background_search(MODE_ANALYSIS, -1);
      }
    }
    input();
  }
  stop_background_search();
}

void Shell::run_startup_files() {
  if (source_stack.empty()) return;
  // Below the files lies no input: the loop ends with the last of them.
  source_stack.front() = source_t{"(none)", 0, nullptr};
  quit = false;
  while (!quit) input();
  quit = false;
}

static bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first word of a line, as input() splits it.
static std::string first_word(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && is_separator(line[i])) i++;
  size_t start = i;
  while (i < line.size() && !is_separator(line[i])) i++;
  return line.substr(start, i - start);
}

static const Shell::command_t* find_row(const std::string& word) {
  for (const Shell::command_t& c : Shell::commands)
    if (word == c.name) return &c;
  return nullptr;
}

Shell::Interrupt Shell::scan_read_ahead(bool take_move_now) {
  bool waiting = false;  // a line that needs the move before it
  for (auto it = read_ahead.begin(); it != read_ahead.end(); ++it) {
    // A line too long is an error to be told after the move.
    std::string word = it->too_long ? "\n" : first_word(it->text);
    if (word.empty() || word[0] == '#') continue;
    const command_t* c = find_row(word);
    if (c != nullptr && c->ignore) continue;
    if (c == nullptr || c->during_search == WAITS) {
      waiting = true;
      continue;
    }
    // The interface's "force", "new", "quit" and "?" are obeyed wherever
    // they stand: the lines before them wait, but must not hide them.
    switch (c->during_search) {
      case MOVES_NOW:
        if (take_move_now) read_ahead.erase(it);
        return MOVE_NOW;
      case ABANDONS: return ABANDON;
      case ENDS: return END_PROGRAM;
      case WAITS:
      case PASSES:
      case ANSWERS: break;
    }
  }
  // The end of the input ends the search, unless a line read before it
  // still needs the move (a command file piped in: "go", "savegame").
  return read_ahead_eof && !waiting ? END_PROGRAM : KEEP_THINKING;
}

bool Shell::poll_input() {
  // Only the interface on standard input is read ahead; a command file is
  // read in order, between the moves.
  if (!own_search || playboth || current_source.fp != stdin) return false;
  for (;;) {
    Interrupt verdict = scan_read_ahead(true);
    if (verdict != KEEP_THINKING) {
      interrupt = verdict;
      return true;
    }
    // An interface that floods us is read no further until the move.
    if (read_ahead_eof || read_ahead.size() >= MAX_READ_AHEAD) return false;
    pollfd fd{fileno(stdin), POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) return false;
    std::string line;
    bool too_long = false;
    if (!get_line_fgets(stdin, nullptr, line, &too_long)) {
      read_ahead_eof = true;
      continue;
    }
    // A command with a fixed reply gets it now, not after the move.
    std::string word = too_long ? std::string() : first_word(line);
    const command_t* c = find_row(word);
    if (c != nullptr && !c->ignore && c->during_search == ANSWERS && c->handler == nullptr) {
      current_source.lineno++;
      atomic_printf("Error (command not implemented): %s\n", word.c_str());
      continue;
    }
    read_ahead.push_back(ReadAhead{line, too_long});
  }
}

void Shell::input() {
  tokens.clear();
  if (xboard) DBG(3, "waiting for input...");

  std::string prompt = make_prompt();
  std::string line;
  bool too_long = false;
  if (!get_line(prompt.c_str(), line, &too_long)) {
    quit = true;
    return;
  }
  // A line cut in pieces could run a piece as a command of its own.
  if (too_long) {
    atomic_printf("Error (line too long, more than %d characters): %.40s...\n", (int)MAX_LINE,
                  line.c_str());
    return;
  }
  if (!line.empty() && line.back() == '\n') line.pop_back();
  DBG(1, "%s:%d: line=\"%s\"", current_source.name.c_str(), current_source.lineno, line.c_str());

  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_separator(line[i])) i++;
    size_t start = i;
    while (i < line.size() && !is_separator(line[i])) i++;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }

  if (tokens.empty()) return;
  if (tokens[0][0] == '#') return;

  for (command_t& c : commands) {
    if (tokens[0] != c.name) continue;
    if (c.ignore) {
      note_told();
      return;
    }
    if (c.handler == nullptr) printf("Error (command not implemented): %s\n", tokens[0].c_str());
    else (this->*c.handler)();
    return;
  }
  if (tokens.size() > 1) {
    printf("Error (unknown command): %s\n", tokens[0].c_str());
    return;
  }
  handle_move(tokens[0]);
}

bool Shell::check_args(int n) {
  if ((int)tokens.size() - 1 >= n) return true;
  printf("Error: Command requires %d argument%s.\n", n, n > 1 ? "s" : "");
  return false;
}

void Shell::cmd_quit() { quit = true; }

void Shell::note_players(int side) {
  if (side != WHITE && side != BLACK) return;
  game->set_tag(side == WHITE ? "White" : "Black", myname);
  const std::string& other = playboth ? myname : opponent_name;
  if (!other.empty()) game->set_tag(side == WHITE ? "Black" : "White", other);
}

void Shell::note_told() {
  // The words after the command, joined by single blanks.
  auto rest = [this](size_t from) {
    std::string text;
    for (size_t i = from; i < tokens.size(); i++) text += (text.empty() ? "" : " ") + tokens[i];
    return text;
  };
  if (tokens[0] == "name" && tokens.size() > 1) {
    // Entered as a player when the engine next moves: then its colour is sure.
    opponent_name = rest(1);
  } else if (tokens[0] == "result" && tokens.size() > 1) {
    const std::string& r = tokens[1];
    if (r != "1-0" && r != "0-1" && r != "1/2-1/2") return;
    std::string comment = rest(2);
    if (!comment.empty() && comment.front() == '{') comment.erase(0, 1);
    if (!comment.empty() && comment.back() == '}') comment.pop_back();
    game->set_told_result(r, comment);
  }
}

Shell::Spot Shell::here() const {
  return Spot{game->get_current_board().get_hashkey(), (long)game->get_history().size()};
}

bool Shell::draw_stops_engine() {
  int claim = game->get_claim();
  if (game->get_result() != RESULT_MATERIAL && claim == RESULT_OPEN) return false;
  Spot spot = here();
  if (!(announced == spot)) {
    if (claim != RESULT_OPEN) atomic_printf("1/2-1/2 {%s}\n", game->get_claim_comment().c_str());
    else print_result();
    announced = spot;
  }
  return !(play_on == spot);
}
