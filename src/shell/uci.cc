// The UCI session: handshake, options, positions and searches. The search
// runs on the background thread of pondering and analysis, so that stop,
// ponderhit, isready and quit are read while it thinks; the search thread
// itself sends the best move of a search that ends by its own limits.
#include "shell/uci.h"

#include <strings.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <mutex>
#include <vector>

#include "board/board.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "game/book.h"
#include "game/clock.h"
#include "game/game.h"
#include "search/hash.h"
#include "search/search.h"
#include "shell/report.h"
#include "shell/shell.h"
#include "shell/turn.h"
#include "util/util.h"

namespace {

const char AUTHOR[] = "The Tarnwick developers";
const int MAX_TABLE_MIB = 2047;  // the table sizes are ints of bytes
const int MAX_HASH_MIB = 65536;  // the main table's size is 64-bit

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isspace((unsigned char)line[i])) i++;
    size_t start = i;
    while (i < line.size() && !isspace((unsigned char)line[i])) i++;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Where the n-th word (from 0) of the line begins, as split() counts them.
size_t word_offset(const std::string& line, size_t n) {
  size_t i = 0;
  for (size_t k = 0;; k++) {
    while (i < line.size() && isspace((unsigned char)line[i])) i++;
    if (k == n || i >= line.size()) return i;
    while (i < line.size() && !isspace((unsigned char)line[i])) i++;
  }
}

// A whole word of decimal digits, optionally signed, within [lo, hi].
bool read_number(const std::string& word, long long lo, long long hi, long long& value) {
  return parse_int(word.c_str(), lo, hi, value);
}

std::string join(const std::vector<std::string>& words, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < words.size(); i++) {
    if (!s.empty()) s += ' ';
    s += words[i];
  }
  return s;
}

// The longest line read: a "position" of a long game runs to thousands of
// characters.
constexpr size_t MAX_UCI_LINE = 1 << 20;

int mib_of(const char* size) {
  int bytes = 0;
  if (!parse_size(size, bytes) || bytes <= 0) return 0;
  return bytes / (1024 * 1024);
}

// The limits of one "go".
struct GoLimits {
  long long time[2] = {0, 0};  // wtime, btime in ms
  bool has_time[2] = {false, false};
  long long inc[2] = {0, 0};
  long long movestogo = 0;
  long long depth = 0;
  long long nodes = 0;
  long long mate = 0;
  long long movetime = -1;
  bool infinite = false;
  bool ponder = false;
  // A limit was named, whether or not its value was taken.
  bool asked = false;
  std::vector<Move> searchmoves;

  // Anything that ends the search by itself.
  bool limited(int side) const {
    return has_time[side] || movetime >= 0 || depth > 0 || nodes > 0 || mate > 0;
  }
};

class Session {
 public:
  Session(Shell& shell_, FILE* in_) : shell(shell_), in(in_) {}
  void run();

 private:
  void handshake();
  void setoption(const std::string& line, const std::vector<std::string>& words);
  void position(const std::vector<std::string>& words);
  void go(const std::vector<std::string>& words);
  void start(const GoLimits& limits, bool ponder);
  // Ends a running search; sends its best move unless `silent`.
  void stop(bool silent = false);
  void ponderhit();
  // The search's move and expected reply, read before the session's lock
  // is taken: the search thread holds its own lock while it hands over a
  // move, so the two locks are always taken in that order.
  struct Answer {
    Move best, reply;
  };
  Answer answer() const;
  void send_bestmove(const Answer& a);
  static void finished(void* self);
  static void move_ready(void* self, Move best, Move reply);
  void clear_tables();

  Shell& shell;
  FILE* in;
  std::mutex mutex;
  // A "go" is open: a best move is owed.
  bool searching = false;
  // Infinite or pondering: the best move waits for stop or ponderhit.
  bool waiting = false;
  bool pondering = false;
  // The open "go" has no legal move to give.
  bool no_move = false;
  GoLimits limits;
  Game scratch{Board(), Clock(), Clock()};
  bool own_book = true;
  bool ponder_option = false;
  bool debug = false;
  // Positions are Chess960 ones: castling fields by rook file, castling
  // moves as the king taking its rook. Takes effect at the next position.
  bool chess960 = false;
  // The Threads option (0: never set); the search is given it as it starts,
  // when no search thread runs.
  unsigned threads_option = 0;
  // Milliseconds a move kept in hand for the interface, on top of the
  // margin the clock keeps anyway.
};

void Session::handshake() {
  uci_printf("id name %s\n", shell.get_myname().c_str());
  uci_printf("id author %s\n", AUTHOR);
  uci_printf("option name Hash type spin default %d min 1 max %d\n", mib_of(DEFAULT_HASHSIZE),
             MAX_HASH_MIB);
  uci_printf("option name Clear Hash type button\n");
  uci_printf("option name Ponder type check default false\n");
  uci_printf("option name OwnBook type check default true\n");
  uci_printf("option name BookFile type string default %s\n", DEFAULT_BOOK);
  uci_printf("option name Pawn Hash type spin default %d min 0 max %d\n",
             mib_of(DEFAULT_PAWNHASHSIZE), MAX_TABLE_MIB);
  uci_printf("option name Eval Cache type spin default %d min 0 max %d\n",
             mib_of(DEFAULT_EVALCACHESIZE), MAX_TABLE_MIB);
  uci_printf("option name Threads type spin default 1 min 1 max %u\n", Search::MAX_THREADS);
  uci_printf("option name Move Overhead type spin default %d min 0 max %d\n",
             Clock::DEFAULT_MOVE_OVERHEAD, Clock::MAX_MOVE_OVERHEAD);
  uci_printf("option name MultiPV type spin default 1 min 1 max %u\n", Search::MAX_LINES);
  uci_printf("option name UCI_LimitStrength type check default false\n");
  uci_printf("option name UCI_Elo type spin default %d min %d max %d\n", Search::MAX_ELO,
             Search::MIN_ELO, Search::MAX_ELO);
  uci_printf("option name Skill Level type spin default 20 min 0 max 20\n");
  uci_printf("option name UCI_Chess960 type check default false\n");
  uci_printf("uciok\n");
}

void Session::clear_tables() {
  if (shell.hashtable) shell.hashtable->clear();
  if (shell.pawnhashtable) shell.pawnhashtable->clear();
  if (shell.evalcache) shell.evalcache->clear();
}

// "setoption name <id> [value <x>]"; the name may have blanks and, as the
// protocol has it, any case.
void Session::setoption(const std::string& line, const std::vector<std::string>& words) {
  size_t value_at = words.size();
  for (size_t i = 2; i < words.size(); i++)
    if (words[i] == "value") {
      value_at = i;
      break;
    }
  if (words.size() < 3 || words[1] != "name" || value_at == 2) {
    uci_printf("info string Usage: setoption name <id> [value <x>]\n");
    return;
  }
  std::string name = join(words, 2, value_at);
  bool has_value = value_at < words.size();
  std::string value = has_value ? join(words, value_at + 1, words.size()) : "";
  // A string option takes the rest of the line as sent, after "value" and
  // one blank: a path may hold runs of blanks. Only the carriage return a
  // Windows interface may add is dropped.
  std::string verbatim;
  if (has_value && !value.empty()) {
    size_t at = word_offset(line, value_at) + 5;
    if (at < line.size()) verbatim = line.substr(at + 1);
    if (!verbatim.empty() && verbatim.back() == '\r') verbatim.pop_back();
  }
  auto is = [&](const char* n) { return strcasecmp(name.c_str(), n) == 0; };
  auto need_value = [&]() {
    if (!has_value || value.empty()) {
      uci_printf("info string Option %s needs a value\n", name.c_str());
      return false;
    }
    return true;
  };
  auto table_mib = [&](long long lo, long long& mib, int hi = MAX_TABLE_MIB) {
    if (!need_value()) return false;
    if (!read_number(value, lo, hi, mib)) {
      uci_printf(
          "info string Bad value for option %s: %s (a whole number of MiB from %lld to %d)\n",
          name.c_str(), value.c_str(), lo, hi);
      return false;
    }
    return true;
  };
  auto check = [&](bool& flag) {
    if (!need_value()) return;
    if (value == "true") flag = true;
    else if (value == "false") flag = false;
    else
      uci_printf("info string Bad value for option %s: %s (true or false)\n", name.c_str(),
                 value.c_str());
  };

  // Tables and the book are not changed under a running search.
  long long mib;
  if (is("Hash")) {
    if (!table_mib(1, mib, MAX_HASH_MIB)) return;
    stop();
    shell.set_hashsize(mib * 1024 * 1024);
    if (shell.hashtable == nullptr)
      uci_printf("info string Not enough memory for a hash table of %lld MiB\n", mib);
  } else if (is("Pawn Hash")) {
    if (!table_mib(0, mib)) return;
    stop();
    shell.set_pawnhashsize((int)(mib * 1024 * 1024));
    if (mib > 0 && shell.pawnhashtable == nullptr)
      uci_printf("info string Not enough memory for a pawn hash table of %lld MiB\n", mib);
  } else if (is("Eval Cache")) {
    if (!table_mib(0, mib)) return;
    stop();
    shell.set_evalcachesize((int)(mib * 1024 * 1024));
    if (mib > 0 && shell.evalcache == nullptr)
      uci_printf("info string Not enough memory for an evaluation cache of %lld MiB\n", mib);
  } else if (is("Threads")) {
    if (!need_value()) return;
    long long n;
    if (!read_number(value, 1, Search::MAX_THREADS, n)) {
      uci_printf("info string Bad value for option %s: %s (a whole number from 1 to %u)\n",
                 name.c_str(), value.c_str(), Search::MAX_THREADS);
      return;
    }
    threads_option = (unsigned)n;
  } else if (is("Move Overhead")) {
    if (!need_value()) return;
    long long ms;
    if (!read_number(value, 0, Clock::MAX_MOVE_OVERHEAD, ms)) {
      uci_printf(
          "info string Bad value for option %s: %s (a whole number of milliseconds from 0 to "
          "%d)\n",
          name.c_str(), value.c_str(), Clock::MAX_MOVE_OVERHEAD);
      return;
    }
    Clock::set_move_overhead((int)ms);
  } else if (is("MultiPV") || is("UCI_Elo") || is("Skill Level")) {
    if (!need_value()) return;
    long long n;
    const long long lo = is("MultiPV") ? 1 : is("UCI_Elo") ? Search::MIN_ELO : 0;
    const long long hi = is("MultiPV") ? Search::MAX_LINES : is("UCI_Elo") ? Search::MAX_ELO : 20;
    if (!read_number(value, lo, hi, n)) {
      uci_printf("info string Bad value for option %s: %s (a whole number from %lld to %lld)\n",
                 name.c_str(), value.c_str(), lo, hi);
      return;
    }
    // A search under way keeps the settings it began with.
    if (is("MultiPV")) shell.search->set_multipv((unsigned)n);
    else if (is("UCI_Elo")) shell.strength_elo = (int)n;
    else shell.skill_level = (int)n;
    shell.apply_strength();
  } else if (is("UCI_LimitStrength")) {
    check(shell.limit_strength);
    shell.apply_strength();
  } else if (is("Clear Hash")) {
    stop();
    clear_tables();
  } else if (is("Ponder")) {
    check(ponder_option);
  } else if (is("OwnBook")) {
    check(own_book);
  } else if (is("UCI_Chess960")) {
    check(chess960);
  } else if (is("BookFile")) {
    stop();
    // "<empty>" is how some interfaces send an empty string.
    if (!has_value || value.empty() || value == "<empty>") {
      shell.set_book(nullptr);
      return;
    }
    // The book in use stays until the new one has opened.
    Book* old = shell.book;
    shell.book = nullptr;
    shell.set_book(verbatim.c_str());
    if (shell.book == nullptr) {
      shell.book = old;
      shell.search->set_book(old);
      uci_printf("info string Cannot open book file %s (book unchanged)\n", verbatim.c_str());
      return;
    }
    delete old;
  } else {
    uci_printf("info string Unknown option: %s\n", name.c_str());
  }
}

// "position [startpos | fen <fen>] [moves <m1> ...]". A bad FEN leaves the
// position as it was; the moves are played up to the first illegal one.
void Session::position(const std::vector<std::string>& words) {
  size_t moves_at = words.size();
  for (size_t i = 1; i < words.size(); i++)
    if (words[i] == "moves") {
      moves_at = i;
      break;
    }
  // Set up aside, so that a bad FEN changes nothing; the same game each
  // time, so that its record keeps its room from one move list to the next.
  Game& game = scratch;
  if (words.size() >= 2 && words[1] == "startpos" && (moves_at == 2 || words.size() == 2)) {
    if (!game.set_board(INITIAL_FEN, nullptr, chess960)) return;
  } else if (words.size() >= 3 && words[1] == "fen") {
    std::string fen = join(words, 2, moves_at);
    if (!game.set_board(fen, nullptr, chess960)) {
      uci_printf("info string Illegal FEN in position: %s (position unchanged)\n", fen.c_str());
      return;
    }
  } else {
    uci_printf(
        "info string Usage: position [startpos | fen <fen>] [moves <m1> ...] (position "
        "unchanged)\n");
    return;
  }
  for (size_t i = moves_at + 1; i < words.size(); i++) {
    Move move = game.get_current_board().parse_move(words[i]);
    if (move == Move()) {
      uci_printf("info string Illegal move in position: %s (the moves before it are played)\n",
                 words[i].c_str());
      break;
    }
    game.make_move(move);
  }
  stop();
  *shell.game = game;
}

void Session::go(const std::vector<std::string>& words) {
  GoLimits l;
  for (size_t i = 1; i < words.size(); i++) {
    const std::string& w = words[i];
    if (w == "infinite") {
      l.infinite = true;
      continue;
    }
    if (w == "ponder") {
      l.ponder = true;
      continue;
    }
    if (w == "searchmoves") {
      // The moves run up to the next word of the command.
      static const char* const keywords[] = {"searchmoves", "ponder", "wtime",     "btime",
                                             "winc",        "binc",   "movestogo", "depth",
                                             "nodes",       "mate",   "movetime",  "infinite"};
      Board board = shell.game->get_board();
      for (; i + 1 < words.size(); i++) {
        const std::string& text = words[i + 1];
        bool keyword = false;
        for (const char* k : keywords) keyword = keyword || text == k;
        if (keyword) break;
        Move m = board.parse_move(text);
        if (m == Move()) uci_printf("info string Illegal move in searchmoves: %s\n", text.c_str());
        else l.searchmoves.push_back(m);
      }
      continue;
    }
    long long* field = nullptr;
    long long lo = 0;
    if (w == "wtime") field = &l.time[WHITE], lo = LLONG_MIN;
    else if (w == "btime") field = &l.time[BLACK], lo = LLONG_MIN;
    else if (w == "winc") field = &l.inc[WHITE], lo = LLONG_MIN;
    else if (w == "binc") field = &l.inc[BLACK], lo = LLONG_MIN;
    else if (w == "movestogo") field = &l.movestogo;
    else if (w == "depth") field = &l.depth, lo = 1;
    else if (w == "nodes") field = &l.nodes, lo = 1;
    else if (w == "mate") field = &l.mate, lo = 1;
    else if (w == "movetime") field = &l.movetime;
    if (field == nullptr) {
      uci_printf("info string Unknown word in go: %s\n", w.c_str());
      continue;
    }
    l.asked = true;
    long long v;
    if (i + 1 >= words.size() || !read_number(words[i + 1], lo, LLONG_MAX, v)) {
      uci_printf("info string Bad value for go %s: %s\n", w.c_str(),
                 i + 1 < words.size() ? words[i + 1].c_str() : "");
      if (i + 1 < words.size()) i++;
      continue;
    }
    *field = v;
    if (field == &l.time[WHITE]) l.has_time[WHITE] = true;
    if (field == &l.time[BLACK]) l.has_time[BLACK] = true;
    i++;
  }
  // A go that names limits but none that holds for the side to move
  // (depth 0, only the other side's clock) is no analysis: the interface
  // waits for a move, which a search of one ply gives at once. Without any
  // limit the search runs until stop, as "infinite".
  int side = shell.game->get_side();
  if (!l.infinite && l.asked && !l.limited(side)) {
    uci_printf("info string No limit in go for %s to move: searching 1 ply\n",
               side == WHITE ? "white" : "black");
    l.depth = 1;
  }
  if (!l.limited(side)) l.infinite = true;

  stop();
  limits = l;
  start(l, l.ponder);
}

void Session::start(const GoLimits& l, bool ponder) {
  Game game = *shell.game;
  int side = game.get_side();
  bool infinite = l.infinite || ponder;

  std::lock_guard<std::mutex> lock(mutex);
  searching = true;
  waiting = infinite;
  pondering = ponder;
  no_move = !game.get_current_board().has_legal_move();
  if (no_move) {
    if (!waiting) send_bestmove(Answer{});
    return;
  }

  // The engine's own clock modes: movestogo a control of moves, an
  // increment incremental, neither sudden death, movetime exact. The clock
  // runs from the "go".
  Clock clock;
  if (l.movetime >= 0) {
    clock = Clock::exact_centiseconds((uint32_t)std::min<long long>(l.movetime / 10, INT32_MAX));
  } else if (l.has_time[side]) {
    long long t = std::max<long long>(std::min<long long>(l.time[side] / 10, INT32_MAX), INT32_MIN);
    long long inc = std::max<long long>(std::min<long long>(l.inc[side] / 10, INT32_MAX), 0);
    int moves = (int)std::min<long long>(l.movestogo, INT_MAX);
    clock = Clock::with_centiseconds(moves, (int32_t)t, (int32_t)inc);
  }

  SearchLimits search_limits;
  search_limits.mode = ponder ? MODE_PONDER : infinite ? MODE_ANALYSIS : MODE_TIMED;
  search_limits.myside = side;
  search_limits.clock = clock;
  search_limits.clock->start();
  search_limits.depth = (int)std::min<long long>(l.depth, MAXDEPTH);
  search_limits.mate = (int)std::min<long long>(l.mate, MAXDEPTH);
  search_limits.nodes = (uint64_t)l.nodes;
  search_limits.searchmoves = l.searchmoves;
  search_limits.one_ply_for_forced_move = true;

  // The engine's turn: the book answers a move to play; analysis and
  // pondering search.
  Turn turn;
  if (shell.engine->book_turn(own_book ? shell.book : nullptr, game, search_limits, turn)) {
    uci_printf("bestmove %s\n", game.get_current_board().move_text(turn.move).c_str());
    searching = false;
    return;
  }

  Search& search = *shell.search;
  search.set_finished_callback(&Session::finished, this);
  search.set_move_ready_callback(&Session::move_ready, this);
  if (threads_option != 0) search.set_threads(threads_option);
  if (debug) {
    static const char* const clock_modes[] = {"none", "conventional", "incremental", "sudden death",
                                              "exact"};
    static const char* const modes[] = {"timed", "analysis", "ponder"};
    std::string figures =
        clock.get_mode() == Clock::EXACT
            ? strprintf("%u cs a move", clock.get_limit())
            : strprintf("%d cs left, %u cs increment, %u moves", (int)clock.get_remaining(),
                        clock.get_increment(), clock.get_remaining_moves());
    const int depth = l.depth == 0 && l.mate == 0 ? 0 : search_limits.depth_limit();
    uci_printf(
        "info string search: %s, clock %s (%s), depth limit %d, node limit %lld, move overhead "
        "%d ms (margin %d cs)\n",
        modes[search_limits.mode], clock_modes[clock.get_mode()], figures.c_str(), depth, l.nodes,
        Clock::get_move_overhead(), (int)clock.margin());
  }
  shell.engine->think_in_background(game, search_limits);
}

Session::Answer Session::answer() const {
  Turn turn = shell.engine->answer();
  return Answer{turn.move, turn.ponder};
}

void Session::send_bestmove(const Answer& a) {
  searching = false;
  if (no_move) {
    uci_printf("bestmove 0000\n");
    return;
  }
  // Both moves in the root's notation: a game's castling rooks never move.
  const Board& root = shell.game->get_current_board();
  if (a.reply != Move())
    uci_printf("bestmove %s ponder %s\n", root.move_text(a.best).c_str(),
               root.move_text(a.reply).c_str());
  else uci_printf("bestmove %s\n", root.move_text(a.best).c_str());
}

// On the search thread, once a timed search has chosen its move and before
// it joins its helpers: the move goes out at once.
void Session::move_ready(void* self, Move best, Move reply) {
  Session& s = *static_cast<Session*>(self);
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.searching || s.waiting || s.no_move) return;
  s.send_bestmove(Answer{best, reply});
}

// On the search thread, as a background search ends.
void Session::finished(void* self) {
  Session& s = *static_cast<Session*>(self);
  Answer a = s.answer();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.searching && !s.waiting) s.send_bestmove(a);
}

void Session::stop(bool silent) {
  shell.search->stop_thread();
  Answer a = answer();
  std::lock_guard<std::mutex> lock(mutex);
  if (searching) {
    if (silent) searching = false;
    else send_bestmove(a);
  }
}

// The opponent played the expected move: the pondering search gives way to
// a search of the same position on the engine's clock, which starts now.
// The table keeps what the pondering found.
void Session::ponderhit() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!searching || !pondering) return;
  }
  shell.search->stop_thread();
  GoLimits l = limits;
  l.ponder = false;
  if (!l.limited(shell.game->get_side())) l.infinite = true;
  start(l, false);
}

void Session::run() {
  handshake();
  std::string line;
  bool too_long;
  while (read_line(in, MAX_UCI_LINE, line, too_long)) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (too_long) {
      uci_printf("info string Line too long, ignored\n");
      continue;
    }
    std::vector<std::string> words = split(line);
    if (words.empty()) continue;
    const std::string& cmd = words[0];
    if (cmd == "uci") {
      handshake();
    } else if (cmd == "isready") {
      uci_printf("readyok\n");
    } else if (cmd == "debug") {
      if (words.size() == 2 && (words[1] == "on" || words[1] == "off")) debug = words[1] == "on";
      else uci_printf("info string Usage: debug on|off\n");
    } else if (cmd == "setoption") {
      setoption(line, words);
    } else if (cmd == "register") {
      // No registration is needed.
    } else if (cmd == "ucinewgame") {
      // The open search's move is owed first, as for every command that
      // ends it.
      stop();
      shell.game->set_board(INITIAL_FEN);
      shell.new_game_seed();
      clear_tables();
    } else if (cmd == "position") {
      position(words);
    } else if (cmd == "go") {
      go(words);
    } else if (cmd == "stop") {
      stop();
    } else if (cmd == "ponderhit") {
      ponderhit();
    } else if (cmd == "quit") {
      break;
    } else {
      uci_printf("info string Unknown command: %s\n", cmd.c_str());
    }
  }
  // The search thread must not outlive the session.
  stop(true);
  shell.search->set_finished_callback(nullptr, nullptr);
  shell.search->set_move_ready_callback(nullptr, nullptr);
}

}  // namespace

bool read_first_line(std::string& line, bool& too_long) {
  // Byte by byte below stdio, so that nothing after the first line is taken
  // from the input before the protocol is known.
  auto next_byte = [] {
    unsigned char c;
    for (;;) {
      ssize_t n = read(STDIN_FILENO, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      return n == 1 ? static_cast<int>(c) : EOF;
    }
  };
  return read_line_from(next_byte, Shell::MAX_LINE, line, too_long);
}

bool is_uci_handshake(const std::string& line) {
  return split(line) == std::vector<std::string>{"uci"};
}

bool redirect_stdout_for_uci() {
  fflush(stdout);
  int fd = dup(STDOUT_FILENO);
  if (fd < 0) return false;
  FILE* out = fdopen(fd, "w");
  if (out == nullptr || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return false;
  setvbuf(out, nullptr, _IOLBF, 0);
  set_uci_stream(out);
  return true;
}

void run_uci(Shell& shell, FILE* in) {
  // A byte a read() made a long "position" line cost a millisecond. Here
  // the session reads every line itself (the search never polls the
  // input), so standard input can be buffered; nothing has been read
  // through it yet (the first line was read below stdio).
  // The buffer is given: the C library keeps a stream's one-byte buffer
  // when asked for a buffer of its own.
  static char buffer[1 << 16];
  if (in == stdin) setvbuf(stdin, buffer, _IOFBF, sizeof buffer);
  // "go" before any "position" searches the start position.
  shell.game->set_board(INITIAL_FEN);
  shell.reporter->set_protocol(Protocol::UCI);
  Session session(shell, in);
  session.run();
}
