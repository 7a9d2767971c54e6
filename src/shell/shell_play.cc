// Move flow, engine control and the xboard protocol commands of the shell.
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
// Moves from the user, the interface, the book and the search

void Shell::handle_move(const std::string& word) {
  // Step 1: nothing can be played in a finished game; a dead position
  // has moves, and an interface may play on there.
  if (game->get_result() != RESULT_OPEN && game->get_result() != RESULT_MATERIAL) {
    atomic_printf("Illegal move (game over): %s\n", word.c_str());
    return;
  }
  // Step 2: the engine's side is not the user's to move.
  if (game->get_side() == engine_side) {
    atomic_printf("Illegal move (it's my turn): %s\n", word.c_str());
    return;
  }
  // Step 3: coordinate text or any SAN form of a legal move.
  Board board = game->get_board();
  Move move = board.parse_move(word);
  if (move == Move()) {
    // A running background search goes on: nothing changed.
    atomic_printf("Illegal move: %s\n", word.c_str());
    return;
  }
  stop_background_search();
  user_move(move);
}

void Shell::user_move(Move move) {
  Board board = game->get_board();
  if (!move.is_valid(board)) BUG("user_move() called with invalid move: %s", move.str().c_str());
  if (!move.is_legal(board)) BUG("user_move() called with illegal move: %s", move.str().c_str());
  std::string san = move.san(board);

  game->make_move(move, MoveAttributes(false, false));

  if (!xboard) {
    printf("\n");
    game->get_board().print(stdout, move);
    printf("\nYour move was: %s\n\n", san.c_str());
  }
  DBG(1, "user move: %s", san.c_str());
  DBG(1, "result = %d", game->get_result());
  // A claimable draw is claimed on the engine's turn, not here.
  if (game->get_result() != RESULT_OPEN) {
    print_result();
    announced = here();
  }
}

void Shell::engine_move() {
  // Search::start insists that no background search exists; every
  // command that hands the move to the engine stops it, but a missed
  // path must not end the program.
  stop_background_search();

  if (!xboard) printf("Thinking...\n");

  // Step 2: charge the engine only from the moment it is asked, so time
  // spent in force mode or before "go" is not counted against it; the
  // interface's clocks count from here.
  apply_pending_times();
  int side = game->get_side();
  Clock clock = game->get_clock(side);
  if (clock.is_running()) {
    clock.restart();
    game->set_clock(side, clock);
  }
  game->start();
  note_players(side);

  // Step 3-5: the engine's turn, the book first, then a synchronous search.
  Board board = game->get_board();
  const SearchLimits limits = search_limits(MODE_TIMED, engine_side);
  Turn turn;
  const bool bookmove = engine->book_turn(book, *game, limits, turn);
  Move move = turn.move;  // the book gives only a legal move
  if (!bookmove) {
    DBG(1, "starting search...");
    interrupt = KEEP_THINKING;
    own_search = true;
    move_sent = false;
    search->set_move_ready_callback(&Shell::move_ready, this);
    turn = engine->think(nullptr, *game, limits);
    search->set_move_ready_callback(nullptr, nullptr);
    own_search = false;
    DBG(1, "search terminated");
    // "force" and "new" take the move back before it was made; "quit"
    // and the end of input end the program without it, once the lines
    // read before them have run.
    if (interrupt == ABANDON || interrupt == END_PROGRAM) {
      interrupt = KEEP_THINKING;
      return;
    }
    interrupt = KEEP_THINKING;
    move = turn.move;
    if (!move.is_valid(board)) BUG("search returned invalid move: %s", move.str().c_str());
    if (!move.is_legal(board)) BUG("search returned illegal move: %s", move.str().c_str());
  }

  // Step 6-10: play it and tell.
  std::string san = move.san(board);
  game->make_move(move, MoveAttributes(true, bookmove));
  lag_reference = (long)game->get_history().size();
  if (xboard) {
    if (!move_sent) atomic_printf("move %s\n", xboard_move(board, move).c_str());
    move_sent = false;
  } else {
    printf("\n");
    game->get_board().print(stdout, move);
    printf("\nMy move is: %s\n\n", san.c_str());
  }
  DBG(1, "engine move: %s", san.c_str());
  DBG(1, "result = %d", game->get_result());
  // The move that makes a draw claimable is followed by the claim.
  if (game->get_result() != RESULT_OPEN) {
    print_result();
    announced = here();
  } else if (game->get_claim() != RESULT_OPEN) {
    atomic_printf("1/2-1/2 {%s}\n", game->get_claim_comment().c_str());
    announced = here();
  }
}

// The search's move, sent before it joins its helpers; not when the input
// read during the search took the move back or ends the program.
void Shell::move_ready(void* self, Move best, Move /*reply*/) {
  Shell& s = *static_cast<Shell*>(self);
  if (!s.xboard || s.interrupt == ABANDON || s.interrupt == END_PROGRAM) return;
  const Board& board = s.game->get_board();
  if (!best.is_valid(board) || !best.is_legal(board)) return;  // engine_move reports it
  atomic_printf("move %s\n", s.xboard_move(board, best).c_str());
  s.move_sent = true;
}

void Shell::print_result() {
  atomic_printf("%s {%s}\n", game->get_result_str().c_str(), game->get_result_comment().c_str());
}

// ---------------------------------------------------------------------------
// Playing modes

void Shell::cmd_new() {
  stop_background_search();
  chess960 = false;
  if (!game->set_board(INITIAL_FEN)) BUG("Failed to set up standard opening position");
  // A new game: no depth limit (the protocol's "new" removes it), and no
  // clock reading of the last one.
  depth_limit = 0;
  new_game_seed();
  pending_time = pending_otim = -1;
  lag_reference = -1;
  if (!analyze) {
    force = false;
    engine_side = BLACK;
  }
}

void Shell::cmd_force() {
  stop_background_search();
  force = true;
  playboth = false;
  engine_side = -1;
}

// After the engine's draw claim, "go" (or "playboth") is the interface
// playing on: the engine moves there.
void Shell::cmd_go() {
  stop_background_search();
  force = false;
  playboth = false;
  engine_side = game->get_side();
  if (announced == here()) play_on = here();
}

void Shell::cmd_playboth() {
  stop_background_search();
  playboth = true;
  force = false;
  if (announced == here()) play_on = here();
}

void Shell::cmd_analyze() {
  cmd_force();
  cmd_post();
  analyze = true;
}

// Outside analysis there is nothing to leave: a pondering search goes on.
void Shell::cmd_exit() {
  if (!analyze) return;
  stop_background_search();
  analyze = false;
}

// Switching pondering on keeps a running search: the main loop starts the
// pondering search itself when the opponent is to move.
void Shell::cmd_hard() { ponder = true; }

void Shell::cmd_easy() {
  stop_background_search();
  ponder = false;
}

// The thinking switch is read by a running search at its next line.
void Shell::cmd_post() {
  post = true;
  reporter->set_showthinking(true);
}

void Shell::cmd_nopost() {
  post = false;
  reporter->set_showthinking(false);
}

// ---------------------------------------------------------------------------
// Walking through the game

void Shell::cmd_undo() {
  stop_background_search();
  if (tokens.size() == 2 && tokens[1] == "all") {
    while (game->undo_move()) {
    }
    return;
  }
  if (!game->undo_move() && !xboard) printf("No move to be undone.\n");
}

void Shell::cmd_remove() {
  stop_background_search();
  game->undo_move();
  game->undo_move();
}

void Shell::cmd_redo() {
  stop_background_search();
  Move last;
  if (tokens.size() == 2 && tokens[1] == "all") {
    for (Move m = game->redo_move(); m != Move(); m = game->redo_move()) last = m;
  } else {
    last = game->redo_move();
  }
  if (last != Move()) {
    if (xboard) return;
    game->get_board().print(stdout, last);
    if (game->get_result() != RESULT_OPEN) print_result();
  } else if (!xboard) {
    printf("No move to be redone.\n");
  }
}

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
static void set_remaining(Shell& shell, bool own, const char* command) {
  const char* word = shell.tokens[1].c_str();
  int value;
  if (!parse_int(word, 0, INT32_MAX, value)) {
    atomic_printf("Illegal argument to command '%s': %s\n", command, word);
    return;
  }
  (own ? shell.pending_time : shell.pending_otim) = value;
}

void Shell::cmd_time() {
  if (!check_args(1)) return;
  set_remaining(*this, true, "time");
}

void Shell::cmd_otim() {
  if (!check_args(1)) return;
  set_remaining(*this, false, "otim");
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
  if (analyze) atomic_printf("%s", format_status_line(search->status()).c_str());
}

void Shell::cmd_bk() {
  Board board = game->get_board();
  if (book == nullptr || !book->print(board)) atomic_printf(" Nothing found in book\n");
  atomic_printf("\n");
}
