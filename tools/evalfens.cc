// The quiet positions of games with the static evaluation and its parts,
// one line each, for comparing the evaluation with another engine's
// scores (tools/calibrate.py):
//
//   tarnwick-evalfens [-o first_ply] [-e every] [-q | -s PLAYER] FILE.pgn...
//   tarnwick-evalfens [-q] -f FILE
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
//
// Two other scores take the static one's place, so that what the search
// makes of the evaluation can be compared too (the parts stay static):
//   -q         the search of the captures (node-limited), for every
//              position not in check, quiet or not;
//   -s PLAYER  the score PLAYER (a White or Black tag, exactly) gave in
//              the game, from the comment after its move ("+0.15/12 0.3",
//              as xboard and the duel runner write them), for the
//              positions PLAYER moved from (every `every`-th of them,
//              counted from first_ply on), in check or not; positions
//              without a score, or with a mate or one of 10 pawns or more,
//              are left out.
// With -f the positions are FENs, one a line (anything after a tab left
// out, so an output of this program will do), each printed whatever it
// is: the same positions scored by another build.
#include <algorithm>
#include <cmath>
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

// The score in a move's comment, "+0.15/12 0.3": pawns from the mover's
// view, then the depth; false for none and for 10 pawns or more (a mate).
bool comment_score(const std::string& comment, int* cp) {
  double pawns;
  int depth;
  if (sscanf(comment.c_str(), "%lf/%d", &pawns, &depth) != 2 || !(std::abs(pawns) < 10))
    return false;
  *cp = (int)std::lround(pawns * 100);
  return true;
}

// `own` from the side to move's view.
void print_position(Evaluator& ev, const Board& b, int own) {
  const int sign = b.get_side() == WHITE ? 1 : -1;
  const int score = sign * own;
  const int white = b.get_material(WHITE), black = b.get_material(BLACK);
  ev.setup(b);
  printf("%s\t%d\t%d\t%d\t%d\t%d", b.get_fen().c_str(), ev.get_phase(), ev.get_taper(), score,
         Evaluator::material_balance(white, black), Evaluator::draw_scale(b));
  for (const Evaluator::Plugin* p = Evaluator::plugins; p->name != nullptr; p++)
    printf("\t%d", (ev.*(p->func))(WHITE) - (ev.*(p->func))(BLACK));
  printf("\t%d\n", ev.score_control(WHITE) - ev.score_control(BLACK));
}

enum class Source { STATIC, CAPTURES, GAME };

bool read_games(const char* path, int first_ply, int every, Source source,
                const std::string& player, Evaluator& ev) {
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
    const std::vector<std::string>& comments = pgn.get_comments();
    // The colour whose moves carry the scores wanted, for -s.
    const int mover = source != Source::GAME           ? -1
                      : pgn.get_tag("White") == player ? WHITE
                      : pgn.get_tag("Black") == player ? BLACK
                                                       : -1;
    if (source == Source::GAME && mover < 0) continue;
    int scored = 0;  // of the player's positions with a score, for -s
    for (size_t ply = 0; ply < moves.size(); ply++) {
      int cp;
      if (source == Source::GAME) {
        // The comment after a move scores the position it was played from.
        // Every `every`-th of these, not of the plies: the player moves
        // every other ply.
        if ((int)ply >= first_ply && b.get_side() == mover && ply + 1 < comments.size() &&
            comment_score(comments[ply + 1], &cp) && scored++ % every == 0)
          print_position(ev, b, cp);
      } else if ((int)ply >= first_ply && ((int)ply - first_ply) % every == 0 && !b.in_check()) {
        const int s = source == Source::STATIC ? static_eval(ev, b) : 0;
        qnodes = 0;
        const int q = quiescence(ev, b, -INF, INF, 6);
        if (source == Source::CAPTURES && std::abs(q) < 1000) print_position(ev, b, q);
        else if (source == Source::STATIC && std::abs(s) < 1000 && q == s && qnodes <= 5000)
          print_position(ev, b, s);
      }
      b.make_move(moves[ply]);
    }
  }
  fclose(fp);
  return true;
}

bool read_fens(const char* path, Source source, Evaluator& ev) {
  FILE* fp = fopen(path, "r");
  if (fp == nullptr) {
    fprintf(stderr, "tarnwick-evalfens: cannot open %s\n", path);
    return false;
  }
  char line[512];
  int number = 0;
  bool ok = true;
  while (fgets(line, sizeof line, fp) != nullptr) {
    number++;
    line[strcspn(line, "\t\r\n")] = 0;
    if (!*line) continue;
    Board b;
    const char* why = nullptr;
    if (!b.parse_fen(line, &why)) {
      fprintf(stderr, "tarnwick-evalfens: %s:%d: %s\n", path, number, why ? why : "not a FEN");
      ok = false;
      break;
    }
    qnodes = 0;
    print_position(ev, b,
                   source == Source::CAPTURES && !b.in_check() ? quiescence(ev, b, -INF, INF, 6)
                                                               : static_eval(ev, b));
  }
  fclose(fp);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int first_ply = 16, every = 4, arg = 1;
  Source source = Source::STATIC;
  std::string player;
  const char* fens = nullptr;
  bool bad = false;
  while (arg + 1 < argc && argv[arg][0] == '-') {
    if (!strcmp(argv[arg], "-q")) {
      bad |= source != Source::STATIC;
      source = Source::CAPTURES;
      arg++;
      continue;
    }
    if (!strcmp(argv[arg], "-o")) first_ply = atoi(argv[arg + 1]);
    else if (!strcmp(argv[arg], "-e")) every = atoi(argv[arg + 1]);
    else if (!strcmp(argv[arg], "-f")) fens = argv[arg + 1];
    else if (!strcmp(argv[arg], "-s")) {
      bad |= source != Source::STATIC || !*argv[arg + 1];
      source = Source::GAME;
      player = argv[arg + 1];
    } else break;
    arg += 2;
  }
  bad |= fens != nullptr && (source == Source::GAME || arg < argc);
  if (bad || (arg >= argc && fens == nullptr) || first_ply < 0 || every < 1) {
    fprintf(stderr,
            "Usage: %s [-o first_ply] [-e every] [-q | -s PLAYER] FILE.pgn...\n"
            "       %s [-q] -f FILE\n",
            argv[0], argv[0]);
    return 1;
  }
  init();
  Evaluator::control_threads = 1;
  Evaluator ev;
  if (fens != nullptr) return read_fens(fens, source, ev) ? 0 : 1;
  for (; arg < argc; arg++)
    if (!read_games(argv[arg], first_ply, every, source, player, ev)) return 1;
  return 0;
}
