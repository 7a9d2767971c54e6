// The xboard protocol commands of the shell: the handshake, the variants,
// the clocks and the settings an interface shows.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "board/board.h"
#include "board/move.h"
#include "game/book.h"
#include "game/clock.h"
#include "game/game.h"
#include "search/search.h"
#include "shell/report.h"
#include "shell/shell.h"
#include "shell/turn.h"
#include "util/util.h"

namespace {

// The clocks keep centiseconds in 32 bits; larger settings are refused
// rather than left to wrap around.
constexpr long long MAX_CLOCK_SECONDS = INT32_MAX / 100;

}  // namespace

// ---------------------------------------------------------------------------
// Protocol

void Shell::cmd_xboard() { set_xboard(true); }

void Shell::cmd_protover() {
  if (!check_args(1)) return;
  // The settings first: the interface takes them until "done=1".
  std::string line = option_features();
  line += "feature memory=1\n";
  line += "feature";
  line += " myname=\"" + myname + "\"";
  line += " variants=\"normal,fischerandom\"";
  line += " ping=1 setboard=1 time=1 sigint=0 colors=0";
  line += " analyze=1";
  line += " name=1";
  line += " smp=1";
  line += " done=1\n";
  atomic_printf("%s", line.c_str());
}

void Shell::cmd_accepted() {
  if (!xboard) printf("yeah!\n");
}

// The features the engine does without: their refusal changes nothing
// worth telling ("name", "smp", "memory" and the options only add to play).
static bool optional_feature(const std::string& name) {
  return name == "name" || name == "smp" || name == "memory" || name == "option" ||
         name == "myname";
}

// A refused feature is a note in the engine output, not a dialog that
// stops the user at every game.
void Shell::cmd_rejected() {
  if (!check_args(1)) return;
  if (optional_feature(tokens[1])) return;
  atomic_printf("Feature `%s' was rejected, expect problems\n", tokens[1].c_str());
}

// The variants announced are the ones accepted. Fischer random starts from
// the usual position until the interface's setboard gives its own.
void Shell::cmd_variant() {
  if (!check_args(1)) return;
  if (tokens[1] == "normal") return;
  if (tokens[1] == "fischerandom") {
    stop_background_search();
    chess960 = true;
    if (!game->set_board(INITIAL_FEN, nullptr, true)) BUG("Failed to set up a Chess960 position");
    return;
  }
  atomic_printf("Error (variant not supported): %s\n", tokens[1].c_str());
}

// "new960 [N]": a new game from Chess960 start position N, or a random one.
void Shell::cmd_new960() {
  long long n = -1;
  if (tokens.size() > 2 || (tokens.size() == 2 && !parse_int(tokens[1].c_str(), 0, 959, n))) {
    atomic_printf("Usage: new960 [N], N a start position from 0 to 959\n");
    return;
  }
  if (n < 0) n = (long long)(std::random_device{}() % 960);
  cmd_new();
  chess960 = true;
  if (!game->set_board(chess960_fen((int)n), nullptr, true))
    BUG("Failed to set up Chess960 position %lld", n);
  if (!xboard) printf("Chess960 start position %lld\n", n);
}

std::string Shell::xboard_move(const Board& board, Move move) const {
  if (chess960 && move.is_castle()) return move.san(board, SAN_NO_CHECK);
  return move.str();
}

void Shell::cmd_level() {
  if (!check_args(3)) return;
  const char* mps_word = tokens[1].c_str();
  const char* base_word = tokens[2].c_str();
  const char* inc_word = tokens[3].c_str();
  Clock clock;
  if (!Clock::from_level(mps_word, base_word, inc_word, clock)) {
    atomic_printf("Illegal argument to command `level': %s %s %s\n", mps_word, base_word, inc_word);
    return;
  }
  // One clock for both sides.
  game->set_clocks(clock, clock);
  lag_reference = -1;
}

void Shell::cmd_st() {
  if (!check_args(1)) return;
  long long ms, cs = 0;
  if (parse_seconds(tokens[1].c_str(), MAX_CLOCK_SECONDS * 1000, ms)) cs = ms / 10;
  if (cs <= 0) {
    atomic_printf("Illegal time value.\n");
    return;
  }
  Clock clock = Clock::per_move((int32_t)cs);
  game->set_clocks(clock, clock);
  lag_reference = -1;
}

void Shell::cmd_sd() {
  if (!check_args(1)) return;
  long long value;
  if (!parse_int(tokens[1].c_str(), 0, LLONG_MAX, value)) {
    atomic_printf("Illegal argument to command 'sd': %s\n", tokens[1].c_str());
    return;
  }
  // A depth beyond the deepest search is the deepest search; the reply
  // names the limit that is set.
  unsigned depth = (unsigned)std::min<long long>(value, MAXDEPTH - 1);
  if (depth != 0) atomic_printf("Search depth limited to %u ply.\n", depth);
  else atomic_printf("Unlimited search depth.\n");
  depth_limit = (int)depth;
}

// "time" and "otim" give the remaining time of the engine's and of the
// opponent's clock in centiseconds; they are kept until the engine is next
// asked to move, when its colour is known (xboard sends "force", "time",
// "otim", "go"). A running background search keeps its own copy of the game.
static void set_remaining(const std::string& argument, int& remaining, const char* command) {
  const char* word = argument.c_str();
  int value;
  if (!parse_int(word, 0, INT32_MAX, value)) {
    atomic_printf("Illegal argument to command '%s': %s\n", command, word);
    return;
  }
  remaining = value;
}

void Shell::cmd_time() {
  if (!check_args(1)) return;
  set_remaining(tokens[1], pending_time, "time");
}

void Shell::cmd_otim() {
  if (!check_args(1)) return;
  set_remaining(tokens[1], pending_otim, "otim");
}

void Shell::apply_pending_times() {
  if (engine_side != WHITE && engine_side != BLACK) return;
  if (pending_time >= 0) {
    Clock clock = game->get_clock(engine_side);
    Clock::Mode mode = clock.get_mode();
    bool timed =
        mode == Clock::CONVENTIONAL || mode == Clock::INCREMENTAL || mode == Clock::SUDDEN_DEATH;
    // Only one opponent move since our own: then our clock holds what
    // we counted for our move, and the interface's shows the rest.
    if (timed && lag_reference >= 0 && (long)game->get_history().size() == lag_reference + 1)
      lag_estimate = Clock::next_lag(lag_estimate, clock.get_remaining(), pending_time);
    clock.set_remaining(pending_time);
    clock.set_lag(lag_estimate);
    game->set_clock(engine_side, clock);
  }
  if (pending_otim >= 0) {
    Clock clock = game->get_clock(engine_side ^ 1);
    clock.set_remaining(pending_otim);
    game->set_clock(engine_side ^ 1, clock);
  }
  pending_time = pending_otim = -1;
}

void Shell::cmd_ping() {
  if (!check_args(1)) return;
  atomic_printf("pong %s\n", tokens[1].c_str());
}

void Shell::cmd_setboard() {
  stop_background_search();
  // Four fields at least (the counters may be left out), six at most.
  if (!check_args(4)) return;
  std::string fen = tokens[1];
  for (size_t i = 2; i <= 6 && i < tokens.size(); i++) fen += " " + tokens[i];
  const char* why = nullptr;
  lag_reference = -1;
  if (game->set_board(fen, &why, chess960)) {
    // A game that goes on needs no word; a decided one its result.
    if (game->get_result() != RESULT_OPEN) {
      print_result();
      announced = here();
    }
  } else if (xboard) {
    atomic_printf("tellusererror Illegal position: %s\n", why);
  } else {
    atomic_printf("Error (illegal position, %s): %s\n", why, fen.c_str());
  }
}

// "?" moves at once during the engine's own search (the search reads it
// there); at any other time there is nothing to hurry.
void Shell::cmd_movenow() {}

// "." asks the analysis for a status line; the protocol sends it only then.
void Shell::cmd_status() {
  if (!analyze) return;
  const Board board = game->get_board();
  atomic_printf("%s", format_status_line(search->status(), &board).c_str());
}

void Shell::cmd_bk() {
  Board board = game->get_board();
  if (book == nullptr || !book->print(board)) atomic_printf(" Nothing found in book\n");
  atomic_printf("\n");
}

// ---------------------------------------------------------------------------
// Settings an xboard interface shows in its engine settings dialog

namespace {

// The largest table an option or "memory" asks for, in MiB: sizes are kept
// in an int of bytes.
constexpr int MAX_TABLE_MIB = 2047;

int mib_of(long long bytes) { return bytes <= 0 ? 0 : (int)((bytes + (1 << 20) - 1) >> 20); }

int bytes_of(long long mib) {
  long long bytes = mib << 20;
  return bytes > INT_MAX ? INT_MAX : (int)bytes;
}

}  // namespace

std::string Shell::option_features() const {
  std::string s;
  s += strprintf("feature option=\"Hash -spin %d 0 %d\"\n", mib_of(hash_bytes), MAX_TABLE_MIB);
  s += strprintf("feature option=\"Pawn Hash -spin %d 0 %d\"\n", mib_of(pawnhash_bytes),
                 MAX_TABLE_MIB);
  s += strprintf("feature option=\"Eval Cache -spin %d 0 %d\"\n", mib_of(evalcache_bytes),
                 MAX_TABLE_MIB);
  s += strprintf("feature option=\"BookFile -file %s\"\n", book_file.c_str());
  s += strprintf("feature option=\"OwnBook -check %d\"\n", own_book ? 1 : 0);
  s += strprintf("feature option=\"Move Overhead -spin %d 0 %d\"\n", Clock::get_move_overhead(),
                 Clock::MAX_MOVE_OVERHEAD);
  s += strprintf("feature option=\"MultiPV -spin %u 1 %u\"\n", search->get_multipv(),
                 Search::MAX_LINES);
  s += strprintf("feature option=\"Skill Level -spin %d 0 20\"\n", skill_level);
  s += strprintf("feature option=\"UCI_LimitStrength -check %d\"\n", limit_strength ? 1 : 0);
  s += strprintf("feature option=\"UCI_Elo -spin %d %d %d\"\n", strength_elo, Search::MIN_ELO,
                 Search::MAX_ELO);
  return s;
}

// "option NAME=VALUE": the interface sets one of the settings that
// option_features announces. A name may hold blanks; the value is all
// after the first "=".
void Shell::cmd_option() {
  if (!check_args(1)) return;
  std::string text = tokens[1];
  for (size_t i = 2; i < tokens.size(); i++) text += " " + tokens[i];
  size_t eq = text.find('=');
  std::string name = text.substr(0, eq);
  std::string value = eq == std::string::npos ? "" : text.substr(eq + 1);
  auto bad_value = [&] {
    atomic_printf("Error (bad value for option %s): %s\n", name.c_str(), value.c_str());
  };
  int n;
  if (name == "Hash" || name == "Pawn Hash" || name == "Eval Cache") {
    if (!parse_int(value.c_str(), 0, MAX_TABLE_MIB, n)) return bad_value();
    if (name == "Hash") set_hashsize(bytes_of(n));
    else if (name == "Pawn Hash") set_pawnhashsize(bytes_of(n));
    else set_evalcachesize(bytes_of(n));
  } else if (name == "Move Overhead") {
    if (!parse_int(value.c_str(), 0, Clock::MAX_MOVE_OVERHEAD, n)) return bad_value();
    Clock::set_move_overhead(n);
  } else if (name == "OwnBook") {
    if (value != "0" && value != "1") return bad_value();
    if ((value == "1") != own_book) set_book(value == "1" ? book_file.c_str() : nullptr);
  } else if (name == "MultiPV") {
    if (!parse_int(value.c_str(), 1, (int)Search::MAX_LINES, n)) return bad_value();
    search->set_multipv((unsigned)n);
  } else if (name == "Skill Level") {
    if (!parse_int(value.c_str(), 0, 20, n)) return bad_value();
    skill_level = n;
    apply_strength();
  } else if (name == "UCI_LimitStrength") {
    if (value != "0" && value != "1") return bad_value();
    limit_strength = value == "1";
    apply_strength();
  } else if (name == "UCI_Elo") {
    if (!parse_int(value.c_str(), Search::MIN_ELO, Search::MAX_ELO, n)) return bad_value();
    strength_elo = n;
    apply_strength();
  } else if (name == "BookFile") {
    if (value.empty()) return bad_value();
    // The file is kept for when the book is switched on.
    if (own_book) set_book(value.c_str());
    else book_file = value;
  } else {
    atomic_printf("Error (unknown option): %s\n", name.c_str());
  }
}

// "memory N": the interface's budget in MiB for all the tables, shared as
// the default sizes are: eight tenths for the transposition table, a tenth
// each for the pawn hash table and the evaluation cache.
void Shell::cmd_memory() {
  if (!check_args(1)) return;
  long long mib;
  if (!parse_int(tokens[1].c_str(), 0, 3LL * MAX_TABLE_MIB, mib)) {
    atomic_printf("Illegal argument to command 'memory': %s\n", tokens[1].c_str());
    return;
  }
  long long total = mib << 20;
  long long main = total * 8 / 10, pawn = total / 10, eval = total - main - pawn;
  auto clamp = [](long long b) { return b > INT_MAX ? INT_MAX : (int)b; };
  set_hashsize(clamp(main));
  set_pawnhashsize(clamp(pawn));
  set_evalcachesize(clamp(eval));
}
