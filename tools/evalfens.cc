// The quiet positions of games with the static evaluation and its parts,
// one line each, for comparing the evaluation with another engine's
// scores (tools/calibrate.py):
//
//   tarnwick-evalfens [-o first_ply] [-e every] FILE.pgn...
//
// From ply first_ply (default 16) on, every `every`-th position (default
// 4) that is not in check, not decided (static score under 1000 either
// way) and quiet (a search of the captures finds nothing better than the
// static score) is printed as tab-separated fields, scores in centipawns
// from white's view:
//
//   FEN  phase  taper  score  material  scale  pawns knights ... control
//
// phase is 0 opening, 1 middlegame, 2 endgame; scale is how much of the
// score keeps, out of 64 (below 64 only for the balances that are hard to
// win, see Evaluator::draw_scale);
// then one field per plugin (white minus black), square control last.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/movelist.h"
#include "eval/eval.h"
#include "game/pgn.h"
#include "init.h"

namespace {

const int INF = 100000;

int static_eval(Evaluator& ev, const Board& b) { return ev.eval(b, -INF, INF, -1); }

// Captures only, node-limited: only whether a capture beats the static
// score matters.
long qnodes;
int quiescence(Evaluator& ev, const Board& b, int alpha, int beta, int depth) {
  qnodes++;
  int stand = static_eval(ev, b);
  if (stand >= beta || depth == 0) return stand;
  if (stand > alpha) alpha = stand;
  Movelist list;
  b.generate_captures(list);
  for (unsigned i = 0; i < list.size(); i++) {
    Board c = b;
    c.make_move(list.moves[i]);
    if (!c.is_legal()) continue;
    int score = -quiescence(ev, c, -beta, -alpha, depth - 1);
    if (score >= beta || qnodes > 5000) return score;
    if (score > alpha) alpha = score;
  }
  return alpha;
}

void print_position(Evaluator& ev, const Board& b) {
  const int sign = b.get_side() == WHITE ? 1 : -1;
  const int score = sign * static_eval(ev, b);
  const int white = b.get_material(WHITE), black = b.get_material(BLACK);
  ev.setup(b);
  printf("%s\t%d\t%d\t%d\t%d\t%d", b.get_fen().c_str(), ev.get_phase(), ev.get_taper(), score,
         Evaluator::material_balance(white, black), Evaluator::draw_scale(b));
  for (const Evaluator::Plugin* p = Evaluator::plugins; p->name != nullptr; p++)
    printf("\t%d", (ev.*(p->func))(WHITE) - (ev.*(p->func))(BLACK));
  printf("\t%d\n", ev.score_control(WHITE) - ev.score_control(BLACK));
}

bool read_games(const char* path, int first_ply, int every, Evaluator& ev) {
  FILE* fp = fopen(path, "r");
  if (fp == nullptr) {
    fprintf(stderr, "tarnwick-evalfens: cannot open %s\n", path);
    return false;
  }
  for (;;) {
    PGN pgn;
    bool ok = pgn.parse(fp);
    if (!ok && feof(fp)) break;
    if (!ok) continue;  // a game that did not read to its end
    Board b = pgn.get_opening();
    std::vector<Move> moves = pgn.get_moves();
    for (size_t ply = 0; ply < moves.size(); ply++) {
      if ((int)ply >= first_ply && ((int)ply - first_ply) % every == 0 && !b.in_check()) {
        int s = static_eval(ev, b);
        qnodes = 0;
        if (std::abs(s) < 1000 && quiescence(ev, b, -INF, INF, 6) == s && qnodes <= 5000)
          print_position(ev, b);
      }
      b.make_move(moves[ply]);
    }
  }
  fclose(fp);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int first_ply = 16, every = 4, arg = 1;
  while (arg + 1 < argc && argv[arg][0] == '-') {
    if (!strcmp(argv[arg], "-o")) first_ply = atoi(argv[arg + 1]);
    else if (!strcmp(argv[arg], "-e")) every = atoi(argv[arg + 1]);
    else break;
    arg += 2;
  }
  if (arg >= argc || first_ply < 0 || every < 1) {
    fprintf(stderr, "Usage: %s [-o first_ply] [-e every] FILE.pgn...\n", argv[0]);
    return 1;
  }
  init();
  Evaluator::control_threads = 1;
  Evaluator ev;
  for (; arg < argc; arg++)
    if (!read_games(argv[arg], first_ply, every, ev)) return 1;
  return 0;
}
