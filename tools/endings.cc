// Plays won endings out between two UCI engines, the winner against a
// defender, and checks that the winner mates without ever coming back to a
// position of the game:
//
//   tarnwick-endings -w 'build/tarnwick --nobook' -nodes 100000 FEN...
//   tarnwick-endings -w 'build/tarnwick --nobook' -d /usr/games/stockfish -movetime 300 FEN...
//
// The side with more than its king is the winner. A game fails on a repeated
// position, a draw by the rules, a lost piece that leaves no mate, an
// illegal or missing move, or no mate within the ply limit. Each game is
// printed with its moves; the exit status is 0 when every one was mated.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "duel/core.h"
#include "duel/process.h"

namespace {

using duel::now_ms;

struct Settings {
  std::string winner, defender;
  long nodes = 0, movetime = 0;
  int max_plies = 200;
  int hash_mb = 16;
};

// One game; true when the winner mated. `report` gets the verdict.
bool play(const Settings& set, const std::string& fen, std::string& report) {
  Board start;
  const char* fault = nullptr;
  if (!start.parse_fen(fen, &fault)) {
    report = std::string("bad FEN (") + fault + ")";
    return false;
  }
  // The side with more than its king wins; the other has the king alone.
  const bool bare[2] = {start.bare_king(WHITE), start.bare_king(BLACK)};
  if (bare[WHITE] == bare[BLACK]) {
    report = "not an ending against a lone king";
    return false;
  }
  const int winner = bare[WHITE] ? BLACK : WHITE;
  duel::Process eng[2];  // by colour
  std::string line;
  for (int c = 0; c < 2; c++) {
    if (!eng[c].start(c == winner ? set.winner : set.defender)) {
      report = "cannot start an engine";
      return false;
    }
    eng[c].send("uci");
    eng[c].send("setoption name Hash value " + std::to_string(set.hash_mb));
    eng[c].send("ucinewgame");
    eng[c].send("isready");
    if (!eng[c].wait_for("readyok", line, now_ms() + 30000)) {
      report = std::string(c == winner ? "winner" : "defender") + ": no handshake";
      return false;
    }
  }
  duel::Referee ref(start);
  std::string moves, sans;
  // The verdict with the moves that led to it.
  auto verdict = [&sans](const std::string& text) {
    return sans.empty() ? text : text + ":" + sans;
  };
  int winner_moves = 0;
  const std::string go = set.nodes > 0 ? "go nodes " + std::to_string(set.nodes)
                                       : "go movetime " + std::to_string(set.movetime);
  for (int ply = 0;; ply++) {
    duel::End end = ref.end();
    if (end != duel::End::NONE) {
      const bool mated = end == (winner == WHITE ? duel::End::WHITE_MATES : duel::End::BLACK_MATES);
      report = verdict(mated ? "mate in " + std::to_string(winner_moves) : duel::end_text(end));
      return mated;
    }
    if (ply >= set.max_plies) {
      report = verdict("no mate in " + std::to_string(ply) + " plies");
      return false;
    }
    const Board& b = ref.get_board();
    const int side = b.get_side();
    const std::string who = side == winner ? "winner" : "defender";
    duel::Process& e = eng[side];
    e.send("position fen " + fen + (moves.empty() ? "" : " moves" + moves));
    e.send(go);
    // Far more than any move needs: only a hung engine waits this long.
    const double limit = 60000 + 10.0 * set.movetime;
    if (!e.wait_for("bestmove", line, now_ms() + limit)) {
      report = verdict(who + " sent no move");
      return false;
    }
    const size_t from = line.find_first_not_of(' ', 8);
    const std::string text =
        from == std::string::npos ? "" : line.substr(from, line.find(' ', from) - from);
    Move m = ref.parse(text);
    if (m == Move()) {
      report = verdict(who + " played an illegal move " + (text.empty() ? "(none)" : text));
      return false;
    }
    if (side == WHITE) sans += " " + std::to_string(b.get_moveno()) + ".";
    else if (sans.empty()) sans += " " + std::to_string(b.get_moveno()) + "...";
    sans += " " + m.san(b);
    if (side == winner) winner_moves++;
    moves += " " + m.str();
    ref.make_move(m);
    if (ref.repetitions() > 1) {
      report = verdict("repeated the position " + ref.get_board().get_fen());
      return false;
    }
  }
}

void usage() {
  fprintf(stderr,
          "Usage: tarnwick-endings -w CMD [-d CMD] (-nodes N | -movetime MS) [options] FEN...\n"
          "Plays each position out, the side with more than a king (the winner) against the\n"
          "lone king (the defender), both UCI engines, and checks that the winner mates\n"
          "without repeating a position.\n"
          "  -w CMD        the winner's command line (run by /bin/sh; quote it)\n"
          "  -d CMD        the defender's (default: the winner's)\n"
          "  -nodes N      nodes per move (\"go nodes N\")\n"
          "  -movetime MS  milliseconds per move (\"go movetime MS\")\n"
          "  -plies N      the most plies before the mate (default 200)\n"
          "  -hash MB      each engine's Hash option (default 16)\n");
}

bool number(const char* text, long lo, long hi, long& value) {
  char* end = nullptr;
  errno = 0;
  long v = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
  value = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  Settings set;
  std::vector<std::string> fens;
  for (int i = 1; i < argc; i++) {
    const std::string o = argv[i];
    const bool has_value = i + 1 < argc;
    long v = 0;
    if (o == "-w" && has_value) {
      set.winner = argv[++i];
    } else if (o == "-d" && has_value) {
      set.defender = argv[++i];
    } else if (o == "-nodes" && has_value && number(argv[i + 1], 1, 1000000000, v)) {
      set.nodes = v;
      i++;
    } else if (o == "-movetime" && has_value && number(argv[i + 1], 1, 3600000, v)) {
      set.movetime = v;
      i++;
    } else if (o == "-plies" && has_value && number(argv[i + 1], 1, 10000, v)) {
      set.max_plies = (int)v;
      i++;
    } else if (o == "-hash" && has_value && number(argv[i + 1], 1, 65536, v)) {
      set.hash_mb = (int)v;
      i++;
    } else if (!o.empty() && o[0] != '-') {
      fens.push_back(o);
    } else {
      fprintf(stderr, "tarnwick-endings: bad option or value: %s\n", o.c_str());
      usage();
      return 2;
    }
  }
  if (set.winner.empty() || fens.empty() || (set.nodes > 0) == (set.movetime > 0)) {
    usage();
    return 2;
  }
  if (set.defender.empty()) set.defender = set.winner;
  Bitboard::init();
  Board::init();

  int mated = 0, failed = 0;
  for (const std::string& fen : fens) {
    std::string report;
    const bool ok = play(set, fen, report);
    (ok ? mated : failed)++;
    printf("%s %s: %s\n", ok ? "ok  " : "FAIL", fen.c_str(), report.c_str());
    fflush(stdout);
  }
  printf("endings: %d mated, %d failed\n", mated, failed);
  return failed == 0 ? 0 : 1;
}
