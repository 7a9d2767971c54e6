// Tuner of the evaluation weights (src/eval/weights.h) by logistic
// regression of game results on the static evaluation, in the manner of
// the Texel tuning method:
//
//   tarnwick-tune [-p passes] [-o first_ply] FILE.pgn...
//
// 1. Every position of every game with a result (1-0, 0-1, 1/2-1/2), from
//    ply first_ply (default 8) on, is read; positions in check or with a
//    static score of 1000 or more either way are left out, and so are
//    positions that are not quiet: those where a search of the
//    captures finds a better score than the static evaluation, whose value
//    an exchange in progress would decide.
// 2. The expected result of a position is sigmoid(eval) = 1 / (1 + 10^(-k *
//    eval / 400)), eval in centipawns from white's view; the error is the
//    mean of (result - sigmoid(eval))^2 over all positions, result 1, 0.5
//    or 0 for white. k is first fitted to the default weights.
// 3. Then each weight in turn is moved by a step up or down while that
//    lowers the error (a local search over the integers), for the given
//    number of passes (default 4) with steps 8, 4, 2, 1 and then 1. A weight
//    keeps its sign and stays within three times its default (plus 4): a
//    few thousand games fit a free weight to their noise.
// The error before and after and the new weights, as C++ initialisers, go
// to standard output; paste the ones worth keeping into weights.h and
// verify them by a match. With TUNE_DEBUG set in the environment it also
// prints some positions with their result and score and the error for a
// few values of k (TUNE_ALL: every position).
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
#include "eval/weights.h"
#include "game/pgn.h"
#include "init.h"

namespace {

struct Sample {
  Board board;
  float result;  // for white
};

const int INF = 100000;

int static_eval(Evaluator& ev, const Board& b) { return ev.eval(b, -INF, INF, -1); }

// Captures only, best first by the captured piece; depth- and node-limited
// (the caller gives up on the position past the limit), since only the
// comparison with the static score matters.
long qnodes;
int quiescence(Evaluator& ev, const Board& b, int alpha, int beta, int depth) {
  qnodes++;
  int stand = static_eval(ev, b);
  if (stand >= beta || depth == 0) return stand;
  if (stand > alpha) alpha = stand;
  Movelist list;
  b.generate_captures(list);
  std::vector<Move> moves(list.moves, list.moves + list.size());
  std::sort(moves.begin(), moves.end(), [](Move x, Move y) {
    return x.cap_ptype() < y.cap_ptype() ? false : x.cap_ptype() > y.cap_ptype();
  });
  for (Move m : moves) {
    Board c = b;
    c.make_move(m);
    if (!c.is_legal()) continue;
    int score = -quiescence(ev, c, -beta, -alpha, depth - 1);
    if (score >= beta || qnodes > 5000) return score;
    if (score > alpha) alpha = score;
  }
  return alpha;
}

bool read_games(const char* path, int first_ply, Evaluator& ev, std::vector<Sample>& out,
                int& games) {
  FILE* fp = fopen(path, "r");
  if (fp == nullptr) {
    fprintf(stderr, "tarnwick-tune: cannot open %s\n", path);
    return false;
  }
  for (;;) {
    PGN pgn;  // a reader keeps the moves and tags of the games before
    bool ok = pgn.parse(fp);
    std::string tag = pgn.get_tag("Result");
    if (!ok && feof(fp)) break;
    float result;
    if (tag == "1-0") result = 1;
    else if (tag == "0-1") result = 0;
    else if (tag == "1/2-1/2") result = 0.5f;
    else continue;
    if (!ok) continue;  // a game that did not read to its end
    games++;
    Board b = pgn.get_opening();
    std::vector<Move> moves = pgn.get_moves();
    for (size_t ply = 0; ply < moves.size(); ply++) {
      if ((int)ply >= first_ply && !b.in_check()) {
        // Positions already decided say nothing about the weights.
        int s = static_eval(ev, b);
        qnodes = 0;
        if (std::abs(s) < 1000 && quiescence(ev, b, -INF, INF, 6) == s && qnodes <= 5000)
          out.push_back({b, result});
      }
      b.make_move(moves[ply]);
    }
  }
  fclose(fp);
  return true;
}

double sigmoid(double k, double eval) { return 1 / (1 + std::pow(10.0, -k * eval / 400)); }

double error(const std::vector<Sample>& samples, Evaluator& ev, double k) {
  double sum = 0;
  for (const Sample& s : samples) {
    int e = static_eval(ev, s.board);
    if (s.board.get_side() == BLACK) e = -e;
    double d = s.result - sigmoid(k, e);
    sum += d * d;
  }
  return sum / samples.size();
}

// The k of least error for the current weights, by golden-section search.
double fit_k(const std::vector<Sample>& samples, Evaluator& ev) {
  double lo = 0.01, hi = 3;
  const double g = (std::sqrt(5.0) - 1) / 2;
  double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
  double ea = error(samples, ev, a), eb = error(samples, ev, b);
  for (int i = 0; i < 30; i++) {
    if (ea < eb) {
      hi = b, b = a, eb = ea, a = hi - g * (hi - lo), ea = error(samples, ev, a);
    } else {
      lo = a, a = b, ea = eb, b = lo + g * (hi - lo), eb = error(samples, ev, b);
    }
  }
  return (lo + hi) / 2;
}

void print_weights(const EvalWeights& w) {
  const int* v = reinterpret_cast<const int*>(&w);
  for (int i = 0; i < eval_weight_info_count; i++) {
    const EvalWeightInfo& info = eval_weight_info[i];
    if (info.count == 1) {
      printf("  int %s = %d;\n", info.name, v[info.offset]);
    } else {
      printf("  int %s[%d] = {", info.name, info.count);
      for (int j = 0; j < info.count; j++) printf("%s%d", j ? ", " : "", v[info.offset + j]);
      printf("};\n");
    }
  }
}

// Weights that only scale others or guard an index: left alone.
bool fixed(int index) {
  const EvalWeights d;
  const int* base = reinterpret_cast<const int*>(&d);
  const int* p = base + index;
  return p == &d.passed[0] || p == &d.passed_endgame[0] || p == &d.passed_scale[0] ||
         p == &d.attack_limit;
}

}  // namespace

int main(int argc, char** argv) {
  int passes = 4, first_ply = 8, arg = 1;
  while (arg + 1 < argc && argv[arg][0] == '-') {
    if (!strcmp(argv[arg], "-p")) passes = atoi(argv[arg + 1]);
    else if (!strcmp(argv[arg], "-o")) first_ply = atoi(argv[arg + 1]);
    else break;
    arg += 2;
  }
  if (arg >= argc || passes < 0 || first_ply < 0) {
    fprintf(stderr, "Usage: %s [-p passes] [-o first_ply] FILE.pgn...\n", argv[0]);
    return 1;
  }
  init();
  // One evaluation at a time: a team for square control would only spin.
  Evaluator::control_threads = 1;

  EvalWeights w;  // the defaults
  Evaluator ev;
  ev.set_weights(&w);
  std::vector<Sample> samples;
  int games = 0;
  for (; arg < argc; arg++)
    if (!read_games(argv[arg], first_ply, ev, samples, games)) return 1;
  if (samples.empty()) {
    fprintf(stderr, "tarnwick-tune: no positions\n");
    return 1;
  }
  printf("%d games, %zu quiet positions\n", games, samples.size());
  if (getenv("TUNE_DEBUG"))
    for (size_t i = 0; i < samples.size(); i += getenv("TUNE_ALL") ? 1 : samples.size() / 20)
      printf("%s %.1f %d\n", samples[i].board.get_fen().c_str(), samples[i].result,
             static_eval(ev, samples[i].board));

  if (getenv("TUNE_DEBUG"))
    for (double kk : {0.01, 0.03, 0.1, 0.3, 0.6, 1.0, 1.5})
      printf("k %.2f error %.6f\n", kk, error(samples, ev, kk));
  const double k = fit_k(samples, ev);
  const double before = error(samples, ev, k);
  printf("k = %.4f, error with the default weights: %.6f\n", k, before);
  fflush(stdout);

  int* v = reinterpret_cast<int*>(&w);
  const int n = (int)(sizeof(EvalWeights) / sizeof(int));
  double best = before;
  std::vector<int> lo(n), hi(n);
  for (int i = 0; i < n; i++) {
    lo[i] = v[i] >= 0 ? 0 : 3 * v[i] - 4;
    hi[i] = v[i] >= 0 ? 3 * v[i] + 4 : 0;
  }
  const int steps[] = {8, 4, 2, 1};
  for (int pass = 0; pass < passes; pass++) {
    const int step = steps[std::min(pass, 3)];
    int changed = 0;
    for (int i = 0; i < n; i++) {
      if (fixed(i)) continue;
      for (int dir : {1, -1}) {
        bool improved = false;
        for (;;) {
          if (v[i] + dir * step < lo[i] || v[i] + dir * step > hi[i]) break;
          v[i] += dir * step;
          double e = error(samples, ev, k);
          if (e < best) {
            best = e;
            improved = true;
            changed++;
          } else {
            v[i] -= dir * step;
            break;
          }
        }
        if (improved) break;
      }
    }
    printf("pass %d (step %d): error %.6f, %d changes\n", pass + 1, step, best, changed);
    fflush(stdout);
  }
  printf("error before %.6f, after %.6f\n", before, best);
  print_weights(w);
  return 0;
}
