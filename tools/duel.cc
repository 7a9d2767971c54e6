// Plays a match between two engines (xboard or UCI), many games at once, from paired
// openings, and prints the result with its Elo difference, the likelihood
// of superiority and a sequential probability ratio test, so a change can
// be measured in minutes:
//
//   tarnwick-duel -a 'build/tarnwick --nobook' -b 'old/build/tarnwick --nobook'
//                 -n 400 -c 6 -tc 10+0.1
//
// Each engine gets its own clock here; a move past the clock (plus a small
// tolerance), an illegal move, a crash or a false claim loses the game and
// counts as a fault of that engine. The runner itself ends games by the
// rules (mate, stalemate, threefold repetition, 50 moves, no mate possible)
// and, when asked, by agreed scores. Run without arguments for the options.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "duel/core.h"
#include "duel/process.h"
#include "game/pgn.h"

namespace {

using namespace duel;

// Set by the signal handler, by a crossed SPRT bound and by an engine that never starts. Workers
// look at it between games and games look at it while waiting; a game stopped this way keeps
// white_points2 at -1 and is not scored.
std::atomic<bool> stop_requested{false};
std::mutex out_mutex;

// The lock covers the flush as well, so lines from games running at once do not mix. record()
// calls this with the match mutex held, so code holding out_mutex must not go on to take that one.
void say(const char* fmt, ...) {
  std::lock_guard<std::mutex> lock(out_mutex);
  va_list ap;
  va_start(ap, fmt);
  vprintf(fmt, ap);
  va_end(ap);
  fflush(stdout);
}

// ---------------------------------------------------------------------------
// Settings

struct EngineSpec {
  std::string cmd;
  std::string dir;
  std::string name;
  std::vector<std::string> init;
  bool uci = false;
};

// eng[0] is engine A and eng[1] engine B for the whole match, whatever colours they have in a
// game. A zero in resign_moves, draw_moves or max_plies turns that adjudication off.
struct Settings {
  EngineSpec eng[2];
  int games = 100;
  int concurrency = 1;
  TimeControl tc;
  std::string openings;
  unsigned shuffle_seed = 0;
  std::string pgn;
  std::string logdir;
  double tolerance_ms = 50;
  double startup_ms = 10000;
  bool sprt = true;
  // The normal approximation is poor for a handful of games.
  int sprt_min_games = 20;
  double elo0 = 0, elo1 = 5, alpha = 0.05, beta = 0.05;
  int resign_cp = 0, resign_moves = 0;
  int draw_from = 0, draw_cp = 0, draw_moves = 0;
  int max_plies = 0;
};

// ---------------------------------------------------------------------------
// An engine of a game

class Engine : public Process {
 public:
  // Hides the base class's start(), so that the stop flag is registered before the process exists.
  bool start(const EngineSpec& setup, const std::string& logfile) {
    interrupt_on(&stop_requested);
    return Process::start(setup.cmd, setup.dir, logfile);
  }

  // Features from the handshake.
  bool uci = false;
  // Until a feature line says otherwise, moves go out in coordinate notation without the
  // "usermove" prefix, which is what an engine that sends no features gets.
  bool san = false;
  bool usermove = false;
  bool ping = false;
  std::string myname;
};

// xboard, protover 2, and the features up to done=1; an engine that sends
// no feature at all within two seconds is taken as an old one.
bool handshake(Engine& e, double startup_ms) {
  e.send("xboard");
  e.send("protover 2");
  // The deadline moves in stages: two seconds for the first feature line, startup_ms from that
  // line on, and at least a minute more after each done=0.
  double deadline = now_ms() + 2000;
  bool any = false;
  std::string line;
  for (;;) {
    Read r = e.read_line(line, deadline);
    if (r == Read::CLOSED) return false;
    // Silence means an old engine and is accepted, unless the wait ended because the match is
    // stopping. An engine that began its features but never sent done=1 has failed.
    if (r == Read::TIMEOUT) return !any && !stop_requested;
    if (line.rfind("feature ", 0) != 0) continue;
    if (!any) deadline = now_ms() + startup_ms;
    any = true;
    std::string v;
    // feature_value() gives an empty string for a feature the line does not name, so a value from
    // an earlier line is kept.
    if ((v = feature_value(line, "san")) != "") e.san = v == "1";
    if ((v = feature_value(line, "usermove")) != "") e.usermove = v == "1";
    if ((v = feature_value(line, "ping")) != "") e.ping = v == "1";
    if ((v = feature_value(line, "myname")) != "") e.myname = v;
    // Accept everything offered: the runner sends nothing that depends on
    // a feature beyond these.
    std::string rest = line.substr(8);
    size_t p = 0;
    // Walks the name=value pairs and accepts each by name. A quoted value is skipped up to its
    // closing quote, so myname="A B" san=1 gives "accepted myname" and "accepted san", and B is
    // not taken for a name. A missing closing quote ends the walk.
    while (p < rest.size()) {
      size_t eq = rest.find('=', p);
      if (eq == std::string::npos) break;
      e.send("accepted " + rest.substr(p, eq - p));
      size_t next = eq + 1;
      if (next < rest.size() && rest[next] == '"') next = rest.find('"', next + 1);
      next = rest.find(' ', next == std::string::npos ? rest.size() : next);
      if (next == std::string::npos) break;
      p = next + 1;
      while (p < rest.size() && rest[p] == ' ') p++;
    }
    v = feature_value(line, "done");
    if (v == "1") return true;
    if (v == "0") deadline = now_ms() + std::max(startup_ms, 60000.0);
  }
}

// "uci" up to "uciok", the options, then "ucinewgame" and "isready" up to
// "readyok".
bool uci_handshake(Engine& e, const std::vector<std::string>& init, double startup_ms) {
  std::string line;
  // Each wait has a full startup_ms of its own, counted from the call. Other lines are skipped,
  // except that an "id name" passing by is kept; a closed pipe and a timeout both count as
  // failure.
  auto wait_for = [&](const char* word) {
    const double deadline = now_ms() + startup_ms;
    for (;;) {
      Read r = e.read_line(line, deadline);
      if (r != Read::LINE) return false;
      if (line == word || starts_with(line, (std::string(word) + " ").c_str())) return true;
      if (starts_with(line, "id name ")) e.myname = line.substr(8);
    }
  };
  e.send("uci");
  if (!wait_for("uciok")) return false;
  // The options go out before "isready", so "readyok" also tells that the engine has worked
  // through them and the clock will not pay for it.
  for (const std::string& cmd : init) e.send(cmd);
  e.send("ucinewgame");
  e.send("isready");
  return wait_for("readyok");
}

// ---------------------------------------------------------------------------
// One game

// Why a game ended: by the rules, by an engine's fault, or by agreement.
enum class Fault { NONE, TIME, ILLEGAL, CRASH, CLAIM, START };

// The comment holds score, depth and time of a move played by an engine; it stays empty for
// opening moves.
struct PlayedMove {
  std::string san;
  std::string comment;
};

// Filled in by the one GamePlay that holds it and read by the match once that game is over. Sides
// here are colours; a_white is what maps them back to engines A and B.
struct GameRecord {
  int index = 0;
  int opening = 0;
  bool a_white = true;
  // White's points ×2 (0, 1, 2), or -1 when aborted.
  int white_points2 = -1;
  std::string result = "*";
  std::string reason;
  std::string termination = "normal";
  Fault fault = Fault::NONE;
  int fault_side = -1;                    // WHITE or BLACK
  bool handshake_ok[2] = {false, false};  // by colour
  int plies = 0;
  std::string start_fen;
  bool from_start = true;
  std::vector<PlayedMove> moves;
  // The first opening_plies entries of moves come from the opening. Adjudication leaves them out
  // of its count, and the PGN marks where they end.
  int opening_plies = 0;
};

struct Opening {
  Board start;
  std::vector<Move> moves;
};

// Runs one game from the two process starts to the result. The settings, the opening and the
// record are held by reference and must outlive the object; the arrays are indexed by colour.
class GamePlay {
 public:
  GamePlay(const Settings& s, const Opening& op, GameRecord& record)
      : set(s), opening(op), rec(record), ref(op.start) {}
  // Both engines are asked to quit before either is waited for, so they shut down side by side.
  ~GamePlay() {
    for (Engine& e : eng) e.ask_quit();
    for (Engine& e : eng) e.stop();
  }

  void play() {
    // engine[WHITE] is the one playing white in this game.
    const int a_colour = rec.a_white ? WHITE : BLACK;
    setup[a_colour] = &set.eng[0];
    setup[!a_colour] = &set.eng[1];
    for (int c = 0; c < 2; c++) {
      std::string logfile;
      if (!set.logdir.empty())
        logfile = set.logdir + "/game" + std::to_string(rec.index + 1) + "-" +
                  (c == a_colour ? "A" : "B") + ".log";
      // Both processes are started before the first handshake, so the second can load while the
      // first is being talked to.
      if (!eng[c].start(*setup[c], logfile)) return forfeit(c, Fault::START, "cannot start");
    }
    for (int c = 0; c < 2; c++) {
      eng[c].uci = setup[c]->uci;
      if (!(eng[c].uci ? uci_handshake(eng[c], setup[c]->init, set.startup_ms)
                       : handshake(eng[c], set.startup_ms))) {
        // A handshake cut short by the stop flag is nobody's fault: the record stays aborted.
        if (stop_requested) return;
        return forfeit(c, Fault::START, "no handshake");
      }
      rec.handshake_ok[c] = true;
    }
    for (int c = 0; c < 2; c++) {
      Engine& e = eng[c];
      if (e.uci) continue;
      e.send("new");
      // Force mode keeps the engine from answering the opening moves that follow; it lasts until
      // the "go" in loop(). The user's commands come after "new", since by the protocol that
      // command drops a depth limit set with "sd".
      e.send("force");
      e.send("post");
      e.send("easy");
      e.send(level_command(set.tc));
      for (const std::string& cmd : setup[c]->init) e.send(cmd);
      if (opening.start.get_fen() != Board(INITIAL_FEN).get_fen())
        e.send("setboard " + opening.start.get_fen());
    }
    rec.from_start = opening.start.get_fen() == Board(INITIAL_FEN).get_fen();
    rec.start_fen = opening.start.get_fen();
    for (Move m : opening.moves) {
      // If the opening itself ends the game, the rest of it is dropped and the check at the top of
      // loop() gives the result.
      if (ref.end() != duel::End::NONE) break;
      const Board& b = ref.get_board();
      // The text has to be made before ref.make_move(), as standard notation depends on the
      // position the move is played from.
      rec.moves.push_back({m.san(b), ""});
      for (int c = 0; c < 2; c++)
        if (!eng[c].uci) eng[c].send(move_text(eng[c], m, b));
      uci_moves += " " + m.str();
      ref.make_move(m);
      rec.opening_plies++;
    }
    // The periods of a MOVES/SECS control end at move 40, 80, ... of the
    // game, counting the opening's moves, as the engines count them.
    int made[2] = {0, 0};
    // This board just tracks whose turn it is, so that an opening starting with Black to move is
    // counted correctly.
    Board b = opening.start;
    for (int i = 0; i < rec.opening_plies; i++) {
      made[b.get_side()]++;
      b.switch_sides();
    }
    for (int c = 0; c < 2; c++) {
      clock_ms[c] = set.tc.base_ms;
      // With 40/20 and a 12-ply opening each side has made 6 moves, which leaves 34 to the first
      // refill. A side with exactly 40 made starts a new period of 40.
      moves_left[c] = set.tc.moves > 0 ? set.tc.moves - made[c] % set.tc.moves : 0;
    }
    loop();
  }

 private:
  // b is the position before m. Passing the one after it would give wrong text to an engine that
  // wants standard notation.
  std::string move_text(const Engine& e, Move m, const Board& b) const {
    std::string t = e.san ? m.san(b) : m.str();
    return e.usermove ? "usermove " + t : t;
  }

  // Fills in the result and tells the xboard engines while they are still running. UCI has no
  // command for this.
  void finish(int white_points2, const std::string& reason, const char* termination = "normal") {
    rec.white_points2 = white_points2;
    rec.result = white_points2 == 2 ? "1-0" : white_points2 == 0 ? "0-1" : "1/2-1/2";
    rec.reason = reason;
    rec.termination = termination;
    rec.plies = (int)rec.moves.size();
    for (int c = 0; c < 2; c++)
      if (!eng[c].uci) eng[c].send("result " + rec.result + " {" + reason + "}");
  }

  // Side c loses by its own fault.
  void forfeit(int c, Fault f, const std::string& detail) {
    rec.fault = f;
    rec.fault_side = c;
    std::string who = c == WHITE ? "White" : "Black";
    // Running out of time against a bare king is a draw, worth 1 of 2 points, yet the fault noted
    // above still counts against the side that overstepped.
    if (f == Fault::TIME && ref.get_board().bare_king(!c))
      return finish(1, who + " forfeits on time; the other side cannot mate", "time forfeit");
    finish(c == WHITE ? 0 : 2, who + " " + detail,
           f == Fault::TIME                         ? "time forfeit"
           : f == Fault::CRASH || f == Fault::START ? "abandoned"
                                                    : "rules infraction");
  }

  // "position ... moves ..." and "go" with both clocks.
  void uci_go(Engine& e, int c) {
    // UCI engines are sent the starting position and the whole move list on each turn, so they
    // need no separate word of the opponent's move.
    const std::string fen = opening.start.get_fen();
    const bool from_start = fen == Board(INITIAL_FEN).get_fen();
    e.send(std::string("position ") + (from_start ? "startpos" : "fen " + fen) +
           (uci_moves.empty() ? "" : " moves" + uci_moves));
    if (set.tc.kind == TcKind::FIXED) {
      e.send("go movetime " + std::to_string((long)set.tc.base_ms));
      return;
    }
    std::string go = "go wtime " + std::to_string((long)std::max(0.0, clock_ms[WHITE])) +
                     " btime " + std::to_string((long)std::max(0.0, clock_ms[BLACK]));
    if (set.tc.inc_ms > 0)
      go += " winc " + std::to_string((long)set.tc.inc_ms) + " binc " +
            std::to_string((long)set.tc.inc_ms);
    // The count includes the move about to be made, as it is lowered only after that move has
    // arrived.
    if (set.tc.kind == TcKind::MOVES) go += " movestogo " + std::to_string(moves_left[c]);
    e.send(go);
  }

  bool check_end() {
    duel::End e = ref.end();
    if (e == duel::End::NONE) return false;
    // Whatever end is not a mate counts as a draw.
    finish(e == duel::End::WHITE_MATES   ? 2
           : e == duel::End::BLACK_MATES ? 0
                                         : 1,
           duel::end_text(e));
    return true;
  }

  // A claim by side c: its own loss is a resignation; anything else must be
  // what the rules say of the position, or it is a false claim.
  void claim(int c, int white_points2, const std::string& line) {
    // Points are White's, doubled: White announcing 0-1 gives 0, its own loss, and so resigns.
    // Announcing 1-0 without the position to show for it would be a false claim.
    const int own_loss = c == WHITE ? 0 : 2;
    if (white_points2 == own_loss)
      return finish(own_loss, std::string(c == WHITE ? "White" : "Black") + " resigns");
    duel::End e = ref.end();
    // The game is over by the rules, so the referee's result is recorded, which need not be the
    // one claimed.
    if (e != duel::End::NONE) return (void)check_end();
    forfeit(c, Fault::CLAIM, "makes a false claim: " + line);
  }

  // Score adjudication, from the scores both engines reported for their
  // last moves (white's view).
  bool adjudicate() {
    // The runs count plies, one score from each engine in turn, hence the factor of two: -resign
    // 400 3 needs six scores in a row, three from each side. Opening moves carry no score and do
    // not count.
    const int plies = (int)rec.moves.size() - rec.opening_plies;
    if (set.resign_moves > 0 && plies >= 2 * set.resign_moves) {
      if (win_run[WHITE] >= 2 * set.resign_moves)
        return finish(2, "Adjudication: both engines see White winning", "adjudication"), true;
      if (win_run[BLACK] >= 2 * set.resign_moves)
        return finish(0, "Adjudication: both engines see Black winning", "adjudication"), true;
    }
    if (set.draw_moves > 0 && ref.get_board().get_moveno() >= set.draw_from &&
        draw_run >= 2 * set.draw_moves)
      return finish(1, "Adjudication: both engines see a draw", "adjudication"), true;
    if (set.max_plies > 0 && (int)rec.moves.size() >= set.max_plies)
      return finish(1, "Adjudication: game too long", "adjudication"), true;
    return false;
  }

  // A move without a score breaks all the runs, so agreement has to be unbroken.
  void note_score(int c, bool have, int score) {
    if (!have) {
      win_run[0] = win_run[1] = draw_run = 0;
      return;
    }
    // Engines report from their own side: +300 from Black is -300 for White, and with resign_cp at
    // 200 that extends Black's run and clears White's.
    const int white_view = c == WHITE ? score : -score;
    if (set.resign_moves > 0) {
      const int winner = white_view >= set.resign_cp    ? WHITE
                         : white_view <= -set.resign_cp ? BLACK
                                                        : -1;
      win_run[WHITE] = winner == WHITE ? win_run[WHITE] + 1 : 0;
      win_run[BLACK] = winner == BLACK ? win_run[BLACK] + 1 : 0;
    }
    draw_run = std::abs(white_view) <= set.draw_cp ? draw_run + 1 : 0;
  }

  // One round of the outer loop is one move: prompt the side to move, read until it moves or the
  // game ends, charge its clock, pass the move on, then test for an end. An early return without
  // finish() leaves the game aborted.
  void loop() {
    bool started[2] = {false, false};
    if (check_end()) return;
    for (;;) {
      if (stop_requested) return;
      const Board& b = ref.get_board();
      const int c = b.get_side();
      Engine& e = eng[c];
      if (e.uci) {
        uci_go(e, c);
      } else {
        if (set.tc.kind != TcKind::FIXED) {
          // xboard counts in centiseconds, so the millisecond clocks are divided by ten. The times
          // go out before the move, because the move is what sets the engine thinking.
          e.send("time " + std::to_string((long)std::max(0.0, clock_ms[c] / 10)));
          e.send("otim " + std::to_string((long)std::max(0.0, clock_ms[!c] / 10)));
        }
        // The first "go" takes the engine out of force mode, and by then it has all earlier moves.
        // Later on, receiving the opponent's move is enough to make it think.
        if (!started[c]) {
          e.send("go");
          started[c] = true;
        } else {
          e.send(move_text(e, last_move, last_board));
        }
      }
      const double t0 = now_ms();
      const double budget = set.tc.kind == TcKind::FIXED ? set.tc.base_ms : clock_ms[c];
      // The tolerance is added to the wait and not to the clock, so the engine never sees it.
      double deadline = t0 + budget + set.tolerance_ms;
      std::string pending_claim;
      bool have_score = false;
      int score = 0, depth = 0;
      Move move;
      std::string move_str;
      for (;;) {
        // The side not to move may resign or claim at any time; its other
        // output is read and dropped so its pipe never fills.
        std::string line;
        while (eng[!c].fd() >= 0) {
          pollfd p{eng[!c].fd(), POLLIN, 0};
          // Lines already buffered are used up before the pipe is looked at, so a resignation
          // printed just before exiting counts as one and not as a crash. The poll waits for
          // nothing.
          if (eng[!c].pop_line(line)) {
            int cl = claim_of(line, !c);
            if (cl >= 0) return claim(!c, cl, line);
            if (starts_with(line, "Illegal move"))
              return forfeit(!c, Fault::ILLEGAL, "rejects a legal move: " + line);
            continue;
          }
          if (eng[!c].closed()) break;
          if (poll(&p, 1, 0) <= 0 || !eng[!c].fill()) break;
        }
        if (eng[!c].closed() && !eng[!c].pop_line(line))
          return forfeit(!c, Fault::CRASH, "crashed");
        // The wait is cut into slices of 50 ms, so that the other engine's output and the stop
        // flag are looked at while this one thinks.
        Read r = e.read_line(line, std::min(deadline, now_ms() + 50));
        if (stop_requested) return;
        if (r == Read::CLOSED) return forfeit(c, Fault::CRASH, "crashed");
        // Lines that were waiting at the deadline are still read, for a
        // short while only: an engine that talks without end still loses.
        if (r == Read::TIMEOUT || (r == Read::LINE && now_ms() >= deadline + 100)) {
          // Tested before the time loss: an engine that claimed and then sent no move loses for
          // the claim, even if its clock has run out too.
          if (now_ms() >= deadline && !pending_claim.empty())
            return forfeit(c, Fault::CLAIM, "makes a false claim: " + pending_claim);
          if (now_ms() >= deadline) return forfeit(c, Fault::TIME, "loses on time");
          continue;
        }
        int d, s;
        if (e.uci) {
          // Each new score replaces the last, so the one kept is the final report before the move.
          if (uci_info_score(line, d, s)) {
            have_score = true;
            score = s;
            depth = d;
          } else if (starts_with(line, "bestmove ")) {
            move_str = line.substr(9);
            // Cuts off what follows the move: "e2e4 ponder e7e5" becomes "e2e4".
            move_str = move_str.substr(0, move_str.find(' '));
            move = ref.parse(move_str);
            if (move == Move())
              return forfeit(c, Fault::ILLEGAL, "plays an illegal move: " + move_str);
            break;
          }
          continue;
        }
        if (thinking_score(line, d, s)) {
          have_score = true;
          score = s;
          depth = d;
          continue;
        }
        if (starts_with(line, "move ")) {
          move_str = line.substr(5);
          while (!move_str.empty() && move_str.back() == ' ') move_str.pop_back();
          move = ref.parse(move_str);
          if (move == Move())
            return forfeit(c, Fault::ILLEGAL, "plays an illegal move: " + move_str);
          break;
        }
        int cl = claim_of(line, c);
        if (cl >= 0) {
          const int own_loss = c == WHITE ? 0 : 2;
          if (cl == own_loss || ref.end() != duel::End::NONE) return claim(c, cl, line);
          // Some engines claim before the move that makes the claim true:
          // the claim is judged after that move, if it comes soon.
          if (pending_claim.empty()) {
            pending_claim = line;
            // The one-second limit can shorten the time left but never adds to it.
            deadline = std::min(deadline, now_ms() + 1000);
          }
          continue;
        }
        if (starts_with(line, "Illegal move"))
          return forfeit(c, Fault::ILLEGAL, "rejects a legal move: " + line);
      }
      // Runs from just after the prompt was sent to the reading of the move, so pipe delays are
      // charged to the engine.
      const double used = now_ms() - t0;
      if (set.tc.kind != TcKind::FIXED) {
        // A move read within the tolerance leaves an empty clock, not a
        // negative one.
        clock_ms[c] = std::max(0.0, clock_ms[c] - used);
        // The increment is added after the move, and a refill is added to what is left: in 40/20,
        // finishing move 40 with 3 s gives 23 s. With a fixed time per move the clocks are not
        // touched.
        clock_ms[c] += set.tc.inc_ms;
        if (set.tc.kind == TcKind::MOVES && --moves_left[c] == 0) {
          moves_left[c] = set.tc.moves;
          clock_ms[c] += set.tc.base_ms;
        }
      }
      // The score stays as the engine gave it, from its own side: 35 at depth 12 after 1.2 s reads
      // "+0.35/12 1.20s".
      char comment[96];
      if (have_score)
        snprintf(comment, sizeof comment, "%+.2f/%d %.2fs", score / 100.0, depth, used / 1000);
      else snprintf(comment, sizeof comment, "%.2fs", used / 1000);
      rec.moves.push_back({move.san(b), comment});
      note_score(c, have_score, score);
      // Saved before make_move() because the opponent gets this move at its next prompt, and its
      // text needs the position it was played from.
      last_board = b;
      last_move = move;
      // An engine still in force mode takes the move now; the other gets it
      // after its clock on its turn.
      if (!started[!c] && !eng[!c].uci) eng[!c].send(move_text(eng[!c], move, b));
      uci_moves += " " + move.str();
      ref.make_move(move);
      // The order matters: if the move has made an earlier claim true, the game ends here by the
      // rules. A claim still pending after this test was false, and adjudication comes last.
      if (check_end()) return;
      if (!pending_claim.empty())
        return forfeit(c, Fault::CLAIM, "makes a false claim: " + pending_claim);
      if (adjudicate()) return;
    }
  }

  const Settings& set;
  const Opening& opening;
  GameRecord& rec;
  duel::Referee ref;
  // Indexed by colour, unlike set.eng, which is indexed by A and B; setup links the two.
  Engine eng[2];
  const EngineSpec* setup[2] = {nullptr, nullptr};
  double clock_ms[2] = {0, 0};
  int moves_left[2] = {0, 0};
  Board last_board;
  Move last_move;
  std::string uci_moves;  // every move so far, for "position"
  int win_run[2] = {0, 0};
  int draw_run = 0;
};

// ---------------------------------------------------------------------------
// The match

struct Faults {
  // Indexed by the value of Fault. Slot 0 is NONE and stays out of the total, so a new kind of
  // fault needs a longer array and another term below.
  int n[6] = {0, 0, 0, 0, 0, 0};
  int total() const { return n[1] + n[2] + n[3] + n[4] + n[5]; }
};

// Plays the games on several threads. next hands out the game numbers, each worker writes to its
// own record, and everything shared is updated in record() under the mutex.
class Match {
 public:
  Match(const Settings& s, std::vector<Opening> ops) : set(s), openings(std::move(ops)) {
    // Sized once and not changed again: workers hold references into this vector while others are
    // running, and growing it would leave those dangling.
    records.resize((size_t)set.games);
    // An odd number of games is rounded up, so 5 games have 3 pairs; the last stays incomplete and
    // is left out of the pair counts.
    pair_points.assign((size_t)(set.games + 1) / 2, std::vector<int>());
  }

  int run() {
    pgn = fopen(set.pgn.c_str(), "w");
    if (!pgn) {
      fprintf(stderr, "tarnwick-duel: cannot write %s: %s\n", set.pgn.c_str(), strerror(errno));
      return 2;
    }
    start_ms = now_ms();
    std::vector<std::thread> workers;
    for (int i = 0; i < set.concurrency; i++) workers.emplace_back([this] { work(); });
    // All workers must be done before the file they write to is closed and before summary() reads
    // the totals without a lock.
    for (std::thread& t : workers) t.join();
    fclose(pgn);
    if (start_failed) return 2;
    summary();
    return 0;
  }

 private:
  void work() {
    for (;;) {
      if (stop_requested) return;
      // The atomic step gives each number to just one worker. It may run past set.games, once per
      // worker, which does no harm.
      int i = next.fetch_add(1);
      if (i >= set.games) return;
      GameRecord& rec = records[(size_t)i];
      rec.index = i;
      // Games 2k and 2k+1 share an opening with colours reversed. With 3 openings, games 0 and 1
      // take the first, and games 6 and 7 come back to it.
      rec.opening = (i / 2) % (int)openings.size();
      rec.a_white = i % 2 == 0;
      {
        // The inner block ends the game object, and with it both engine processes, before the
        // result is recorded and the next pair of processes starts.
        GamePlay g(set, openings[(size_t)rec.opening], rec);
        g.play();
      }
      if (rec.white_points2 < 0) continue;  // aborted
      record(rec);
    }
  }

  void record(const GameRecord& rec) {
    std::lock_guard<std::mutex> lock(mutex);
    // White's doubled points seen from engine A: if A had Black and White scored 2, A scored 0.
    const int a_points2 = rec.a_white ? rec.white_points2 : 2 - rec.white_points2;
    if (a_points2 == 2) total.w++;
    else if (a_points2 == 0) total.l++;
    else total.d++;
    if (rec.fault != Fault::NONE) {
      // Turns the colour at fault into an engine: A is to blame when White failed and A had White,
      // or Black failed and A had Black.
      const bool a_fault = (rec.fault_side == WHITE) == rec.a_white;
      faults[a_fault ? 0 : 1].n[(int)rec.fault]++;
    }
    for (int c = 0; c < 2; c++)
      if (rec.handshake_ok[c]) ever_started[(c == WHITE) == rec.a_white ? 0 : 1] = true;
    if (rec.fault == Fault::START) {
      const int who = (rec.fault_side == WHITE) == rec.a_white ? 0 : 1;
      // An engine that has never started is a wrong command line, not a
      // result: stop rather than score a match of forfeits.
      if (!ever_started[who]) {
        if (!stop_requested)
          say("tarnwick-duel: %s does not start or answer \"protover 2\" (%s in %s): stopping\n",
              name(who), set.eng[who].cmd.c_str(),
              set.eng[who].dir.empty() ? "." : set.eng[who].dir.c_str());
        // run() then returns 2 without a summary, so the forfeit already added to the total is not
        // shown.
        start_failed = true;
        stop_requested = true;
        return;
      }
    }
    std::vector<int>& pp = pair_points[(size_t)rec.index / 2];
    pp.push_back(a_points2);
    // The two games may finish in either order, as only their sum is used: a win and a draw give 2
    // + 1 = 3, the slot for 1.5 points.
    if (pp.size() == 2) penta.c[pp[0] + pp[1]]++;
    write_pgn(rec);
    done++;
    const duel::EloEstimate e = duel::elo_estimate(total);
    const double l = current_llr();
    say("Game %d/%d %s vs %s (opening %d): %s {%s}  %s: %d-%d-%d %.1f%% Elo %s +/- %s LLR %.2f, "
        "%.0f s\n",
        rec.index + 1, set.games, rec.a_white ? name(0) : name(1), rec.a_white ? name(1) : name(0),
        rec.opening + 1, rec.result.c_str(), rec.reason.c_str(), name(0), total.w, total.l, total.d,
        100 * total.score(), elo_text(e.elo).c_str(), elo_text(e.margin, false).c_str(), l,
        (now_ms() - start_ms) / 1000);
    // The minimum is counted in games, not pairs. Games still running when a bound is crossed are
    // aborted and not scored, so the match ends with fewer games than asked for.
    if (set.sprt && total.n() >= set.sprt_min_games &&
        (l >= duel::sprt_upper(set.alpha, set.beta) ||
         l <= duel::sprt_lower(set.alpha, set.beta))) {
      if (!stop_requested) say("SPRT bound crossed: stopping\n");
      stop_requested = true;
    }
  }

  // "+inf" while one side has scored nothing.
  static std::string elo_text(double x, bool sign = true) {
    if (!std::isfinite(x)) return !sign ? "inf" : x > 0 ? "+inf" : "-inf";
    char buf[32];
    snprintf(buf, sizeof buf, sign ? "%+.1f" : "%.1f", x);
    return buf;
  }

  // Whole pairs go by the pentanomial counts, which know the openings were
  // shared; until the first pair is complete, single games.
  double current_llr() const {
    if (penta.pairs() > 0) return duel::llr(penta, set.elo0, set.elo1);
    return duel::llr(total, set.elo0, set.elo1);
  }

  const char* name(int i) const { return set.eng[i].name.c_str(); }

  // Called with the mutex held, which keeps games whole in the file and covers the static buffer
  // behind gmtime(). Games appear in the order they finish; the Round tag carries the game number.
  void write_pgn(const GameRecord& r) {
    char date[16];
    time_t t = time(nullptr);
    strftime(date, sizeof date, "%Y.%m.%d", gmtime(&t));
    fprintf(pgn, "[Event \"tarnwick-duel\"]\n[Site \"?\"]\n[Date \"%s\"]\n[Round \"%d\"]\n", date,
            r.index + 1);
    fprintf(pgn, "[White \"%s\"]\n[Black \"%s\"]\n[Result \"%s\"]\n", r.a_white ? name(0) : name(1),
            r.a_white ? name(1) : name(0), r.result.c_str());
    if (!r.from_start) fprintf(pgn, "[SetUp \"1\"]\n[FEN \"%s\"]\n", r.start_fen.c_str());
    fprintf(pgn, "[TimeControl \"%s\"]\n[PlyCount \"%d\"]\n[Termination \"%s\"]\n\n",
            set.tc.text.c_str(), r.plies, r.termination.c_str());
    // Rebuilt from the FEN just for the side to move and the first move number, which an opening
    // from a set-up position may have different from White and 1.
    Board b;
    b.parse_fen(r.start_fen);
    int side = b.get_side(), moveno = b.get_moveno();
    std::string line;
    auto emit = [&](const std::string& tok) {
      // The extra 1 is the space before the token, so lines are broken between tokens at 79
      // characters.
      if (line.size() + tok.size() + 1 > 79) {
        fprintf(pgn, "%s\n", line.c_str());
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += tok;
    };
    for (size_t i = 0; i < r.moves.size(); i++) {
      // White's moves get "12."; Black's gets "12..." only if it opens the game.
      if (side == WHITE) emit(std::to_string(moveno) + ".");
      else if (i == 0) emit(std::to_string(moveno) + "...");
      emit(r.moves[i].san);
      if ((int)i + 1 == r.opening_plies) emit("{opening " + std::to_string(r.opening + 1) + "}");
      if (!r.moves[i].comment.empty()) emit("{" + r.moves[i].comment + "}");
      if (side == BLACK) moveno++;
      side = !side;
    }
    emit("{" + r.reason + "}");
    emit(r.result);
    fprintf(pgn, "%s\n\n", line.c_str());
    // Flushed after each game, so a match that is killed leaves the finished ones on disk.
    fflush(pgn);
  }

  // Runs after the workers have ended, so it takes no lock and prints directly. It also runs after
  // a stop by signal, with the games scored so far.
  void summary() {
    const double wall = (now_ms() - start_ms) / 1000;
    const duel::EloEstimate e = duel::elo_estimate(total);
    printf("\n");
    printf("Match %s vs %s, %d of %d games, tc %s, %.1f s wall time\n", name(0), name(1), total.n(),
           set.games, set.tc.text.c_str(), wall);
    printf("Score of %s: %d-%d-%d (W-L-D) %.1f%%\n", name(0), total.w, total.l, total.d,
           100 * total.score());
    printf("Elo difference: %s +/- %s (95%%), LOS %.1f%%\n", elo_text(e.elo).c_str(),
           elo_text(e.margin, false).c_str(), 100 * duel::los(total));
    // The same estimate from whole pairs, where two games from one lopsided opening are not
    // treated as independent.
    const duel::EloEstimate ep = duel::elo_estimate(penta);
    printf("Pairs (%s's points 0, 0.5, 1, 1.5, 2): %d %d %d %d %d, Elo %s +/- %s\n", name(0),
           penta.c[0], penta.c[1], penta.c[2], penta.c[3], penta.c[4], elo_text(ep.elo).c_str(),
           elo_text(ep.margin, false).c_str());
    const double l = current_llr();
    const double lo = duel::sprt_lower(set.alpha, set.beta),
                 hi = duel::sprt_upper(set.alpha, set.beta);
    printf("SPRT elo0 %g elo1 %g alpha %g beta %g: LLR %.2f [%.2f, %.2f] %s\n", set.elo0, set.elo1,
           set.alpha, set.beta, l, lo, hi,
           total.n() < set.sprt_min_games ? "no verdict (too few games)"
           : l >= hi                      ? "H1 accepted"
           : l <= lo                      ? "H0 accepted"
                                          : "no verdict");
    for (int i = 0; i < 2; i++)
      printf(
          "Faults of %s: %d (time forfeits %d, illegal moves %d, crashes %d, false claims %d, no "
          "start %d)\n",
          name(i), faults[i].total(), faults[i].n[(int)Fault::TIME],
          faults[i].n[(int)Fault::ILLEGAL], faults[i].n[(int)Fault::CRASH],
          faults[i].n[(int)Fault::CLAIM], faults[i].n[(int)Fault::START]);
    printf("PGN: %s\n", set.pgn.c_str());
    fflush(stdout);
  }

  const Settings& set;
  std::vector<Opening> openings;
  std::vector<GameRecord> records;
  std::vector<std::vector<int>> pair_points;
  std::atomic<int> next{0};
  std::mutex mutex;
  duel::Wld total;
  duel::Penta penta;
  Faults faults[2];
  // Indexed by A and B and kept over the whole match: once an engine has managed a handshake,
  // later failures to start are scored as forfeits.
  bool ever_started[2] = {false, false};
  bool start_failed = false;
  int done = 0;
  FILE* pgn = nullptr;
  double start_ms = 0;
};

bool read_openings(const std::string& path, std::vector<Opening>& out) {
  FILE* fp = fopen(path.c_str(), "r");
  if (!fp) {
    fprintf(stderr, "tarnwick-duel: cannot open %s: %s\n", path.c_str(), strerror(errno));
    return false;
  }
  // A game that does not parse is skipped without a message; just a file that gives no opening at
  // all is an error.
  while (!feof(fp)) {
    PGN pgn;
    if (pgn.parse(fp)) out.push_back({pgn.get_opening(), pgn.get_moves()});
  }
  fclose(fp);
  if (out.empty()) fprintf(stderr, "tarnwick-duel: no openings in %s\n", path.c_str());
  return !out.empty();
}

void usage() {
  fputs(
      "Usage: tarnwick-duel -a CMD -b CMD [options]\n"
      "Plays engine A against engine B (xboard or UCI), each opening twice with colours reversed.\n"
      "  -a CMD, -b CMD      engine command lines (run by /bin/sh; quote them)\n"
      "  -ad DIR, -bd DIR    working directories (default: the directory of the program)\n"
      "  -ap P, -bp P        protocol: xboard (default) or uci\n"
      "  -ai CMDS, -bi CMDS  extra commands, separated by ';': xboard ones after \"new\" (e.g. 'sd "
      "4'),\n"
      "                      for uci after \"uciok\" (e.g. 'setoption name Hash value 16')\n"
      "  -an NAME, -bn NAME  names for the output (default: from the command)\n"
      "  -n GAMES            number of games (default 100)\n"
      "  -c N                games played at once (default 1)\n"
      "  -tc TC              SECS+INC (10+0.1), MOVES/SECS (40/20) or st=SECS (default 10+0.1)\n"
      "  -openings FILE      PGN of opening lines (default: the bundled 12-ply lines)\n"
      "  -shuffle SEED       play the openings in a random order from SEED (default: file order)\n"
      "  -pgn FILE           where the games go (default /tmp/tarnwick-duel-PID.pgn)\n"
      "  -log DIR            each engine's input and output, one file per game and engine\n"
      "  -sprt E0 E1 A B     SPRT hypotheses and error rates (default 0 5 0.05 0.05)\n"
      "  -sprtmin GAMES      no early stop before this many games (default 20)\n"
      "  -nosprt             play all games; the LLR is still printed\n"
      "  -tolerance MS       time over the clock before a move forfeits (default 50)\n"
      "  -resign CP MOVES    adjudicate a win when both engines' scores agree beyond CP for MOVES "
      "moves each\n"
      "  -draw MOVE CP MOVES adjudicate a draw from move MOVE when both scores stay within CP for "
      "MOVES moves each\n"
      "  -maxplies N         adjudicate a draw after N plies\n",
      stderr);
}

std::string default_name(const std::string& cmd) {
  std::string first = cmd.substr(0, cmd.find(' '));
  size_t slash = first.rfind('/');
  return slash == std::string::npos ? first : first.substr(slash + 1);
}

// Takes the command up to its first space: "/opt/x/engine -v" gives "/opt/x", and "/engine" gives
// "/" and not an empty string. A bare name gives an empty string, as there is no directory to read
// from it.
std::string program_dir(const std::string& cmd) {
  std::string first = cmd.substr(0, cmd.find(' '));
  size_t slash = first.rfind('/');
  if (slash == std::string::npos) return "";
  return first.substr(0, slash == 0 ? 1 : slash);
}

// Spaces around a part are trimmed and blank parts dropped: "sd 4; ;easy" gives "sd 4" and "easy".
std::vector<std::string> split_commands(const std::string& text) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p <= text.size()) {
    size_t e = text.find(';', p);
    std::string part = text.substr(p, e == std::string::npos ? std::string::npos : e - p);
    size_t a = part.find_first_not_of(' '), z = part.find_last_not_of(' ');
    if (a != std::string::npos) out.push_back(part.substr(a, z - a + 1));
    if (e == std::string::npos) break;
    p = e + 1;
  }
  return out;
}

std::string self_dir() {
  char buf[4096];
  // readlink() does not terminate the text, so one byte is kept back for the zero added below.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  std::string s(buf);
  return s.substr(0, s.rfind('/'));
}

// Storing into the atomic flag is all that is done here, since printing or locking is not allowed
// in a signal handler.
void on_signal(int) { stop_requested = true; }

}  // namespace

int main(int argc, char** argv) {
  Bitboard::init();
  Board::init();
  Settings set;
  set.pgn = "/tmp/tarnwick-duel-" + std::to_string(getpid()) + ".pgn";
  std::string dirs[2];
  bool dir_given[2] = {false, false};
  // Checks that k arguments follow option i before they are read, so the ++i steps in the branches
  // stay inside argv.
  auto need = [&](int& i, int k) {
    if (i + k >= argc) {
      fprintf(stderr, "tarnwick-duel: %s needs %d argument%s\n", argv[i], k, k > 1 ? "s" : "");
      exit(2);
    }
  };
  // The whole text must be a number of at least lo. Callers that want an integer cast the result,
  // which cuts a fraction off: 2.5 games become 2.
  auto number = [&](const char* text, double lo) {
    char* end;
    double v = strtod(text, &end);
    if (*end || end == text || v < lo) {
      fprintf(stderr, "tarnwick-duel: bad number: %s\n", text);
      exit(2);
    }
    return v;
  };
  for (int i = 1; i < argc; i++) {
    std::string o = argv[i];
    // The second letter picks the engine, a for 0 and b for 1, and the rest picks the setting:
    // "-bd" is 1 and "d". With any other tail the option falls through to the comparisons below.
    int which = (o.size() >= 2 && (o[1] == 'a' || o[1] == 'b')) ? o[1] - 'a' : -1;
    std::string tail = which >= 0 ? o.substr(2) : "";
    if (which >= 0 && o[0] == '-' &&
        (tail.empty() || tail == "d" || tail == "i" || tail == "n" || tail == "p")) {
      need(i, 1);
      std::string v = argv[++i];
      if (tail == "p") {
        if (v != "uci" && v != "xboard") {
          fprintf(stderr, "tarnwick-duel: %s wants xboard or uci\n", o.c_str());
          return 2;
        }
        set.eng[which].uci = v == "uci";
      } else if (tail.empty()) set.eng[which].cmd = v;
      else if (tail == "d") dirs[which] = v, dir_given[which] = true;
      else if (tail == "i") set.eng[which].init = split_commands(v);
      else set.eng[which].name = v;
    } else if (o == "-n") {
      need(i, 1);
      set.games = (int)number(argv[++i], 1);
    } else if (o == "-c") {
      need(i, 1);
      set.concurrency = (int)number(argv[++i], 1);
    } else if (o == "-tc") {
      need(i, 1);
      if (!parse_tc(argv[++i], set.tc)) {
        fprintf(stderr, "tarnwick-duel: bad time control: %s (SECS+INC, MOVES/SECS or st=SECS)\n",
                argv[i]);
        return 2;
      }
    } else if (o == "-openings") {
      need(i, 1);
      set.openings = argv[++i];
    } else if (o == "-shuffle") {
      need(i, 1);
      set.shuffle_seed = (unsigned)number(argv[++i], 0);
    } else if (o == "-pgn") {
      need(i, 1);
      set.pgn = argv[++i];
    } else if (o == "-log") {
      need(i, 1);
      set.logdir = argv[++i];
    } else if (o == "-sprt") {
      need(i, 4);
      set.elo0 = number(argv[++i], -1e9);
      set.elo1 = number(argv[++i], -1e9);
      set.alpha = number(argv[++i], 1e-9);
      set.beta = number(argv[++i], 1e-9);
      // The lower bound of 1e-9 above has already ruled out zero and negative error rates, so just
      // the upper side and the order of the hypotheses are left.
      if (set.alpha >= 1 || set.beta >= 1 || set.elo1 <= set.elo0) {
        fprintf(stderr, "tarnwick-duel: -sprt wants elo0 < elo1 and 0 < alpha, beta < 1\n");
        return 2;
      }
    } else if (o == "-sprtmin") {
      need(i, 1);
      set.sprt_min_games = (int)number(argv[++i], 0);
    } else if (o == "-nosprt") {
      set.sprt = false;
    } else if (o == "-tolerance") {
      need(i, 1);
      set.tolerance_ms = number(argv[++i], 0);
    } else if (o == "-resign") {
      need(i, 2);
      set.resign_cp = (int)number(argv[++i], 1);
      set.resign_moves = (int)number(argv[++i], 1);
    } else if (o == "-draw") {
      need(i, 3);
      set.draw_from = (int)number(argv[++i], 0);
      set.draw_cp = (int)number(argv[++i], 0);
      set.draw_moves = (int)number(argv[++i], 1);
    } else if (o == "-maxplies") {
      need(i, 1);
      set.max_plies = (int)number(argv[++i], 1);
    } else {
      if (o != "-h" && o != "--help")
        fprintf(stderr, "tarnwick-duel: unknown option %s\n", o.c_str());
      usage();
      return 2;
    }
  }
  if (set.eng[0].cmd.empty() || set.eng[1].cmd.empty()) {
    usage();
    return 2;
  }
  for (int i = 0; i < 2; i++) {
    // The engine starts in another directory: a relative program path is
    // made absolute first.
    std::string& cmd = set.eng[i].cmd;
    const std::string first = cmd.substr(0, cmd.find(' '));
    // A name without a slash is left as it is for the shell to look up in PATH. This comes before
    // program_dir(), so a directory taken from the command is absolute too.
    if (first.find('/') != std::string::npos && first[0] != '/') {
      char cwd[4096];
      if (getcwd(cwd, sizeof cwd) != nullptr) cmd = std::string(cwd) + "/" + cmd;
    }
    set.eng[i].dir = dir_given[i] ? dirs[i] : program_dir(set.eng[i].cmd);
    if (set.eng[i].name.empty()) set.eng[i].name = default_name(set.eng[i].cmd);
  }
  // Equal names would make the score lines and PGN tags impossible to tell apart.
  if (set.eng[0].name == set.eng[1].name) {
    set.eng[0].name += "-A";
    set.eng[1].name += "-B";
  }
  if (set.openings.empty()) {
    set.openings = self_dir() + "/../data/openings/openings-12ply.pgn";
    // Two places relative to the program are tried, one level up and then two, to suit different
    // depths of build directory. If neither has the file, read_openings() reports the second.
    struct stat st;
    if (stat(set.openings.c_str(), &st) != 0)
      set.openings = self_dir() + "/../../data/openings/openings-12ply.pgn";
  }
  // The result is not looked at, because the directory may well exist already.
  if (!set.logdir.empty()) mkdir(set.logdir.c_str(), 0755);
  std::vector<Opening> openings;
  if (!read_openings(set.openings, openings)) return 2;
  // Seed 0 means file order, so "-shuffle 0" is the same as not giving the option. The same seed
  // repeats the same order.
  if (set.shuffle_seed != 0) {
    std::mt19937 rng(set.shuffle_seed);
    std::shuffle(openings.begin(), openings.end(), rng);
  }
  // Writing to an engine that has died must come back as an error and cost that engine its game;
  // by default the signal would end the whole match.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGINT, on_signal);
  signal(SIGTERM, on_signal);
  say("%s vs %s: %d games, %d at once, tc %s, %zu openings from %s\n", set.eng[0].name.c_str(),
      set.eng[1].name.c_str(), set.games, set.concurrency, set.tc.text.c_str(), openings.size(),
      set.openings.c_str());
  // The match keeps a reference to set, which therefore has to live until run() returns. The
  // openings are moved in and are empty here afterwards.
  Match match(set, std::move(openings));
  return match.run();
}
