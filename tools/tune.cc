// Tuner of the evaluation weights (src/eval/weights.h) by logistic
// regression of game results on the static evaluation, in the manner of
// the Texel tuning method:
//
//   tarnwick-tune [-p passes] [-o first_ply] [-g rounds] [-t threads] [-l lambda]
//                 [-w name,...] FILE.pgn...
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
// With -g the local search gives way to gradient descent, which copes with
// a million positions: the score is taken as linear in the weights around
// the current set (each weight's effect on each position measured by
// moving it a few units), the error of that linear form is minimised by
// Adam over real-valued weights, the result rounded and measured with the
// real evaluation, and that is done `rounds` times. Each weight keeps its
// sign and stays within four times its default plus 60 (the material
// ones: within 200 either way); the pawns' material is held and k moves instead, so
// the scale stays in pawns. -t sets the threads for the measuring (default
// 6). With -l below 1 a position's target is lambda * result + (1 -
// lambda) * sigmoid(the game's search score), where a move's comment
// carries one ("+0.45/7 ...", as the duel runner writes them).
// With -w only the named weights (as weights.h names them) move, the rest
// held: a new term fitted beside a set already fitted, at a fraction of
// the cost.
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
#include <thread>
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
  float search;  // the game's search score, centipawns for white; NAN when none
};

// The score in a move's comment as the duel runner writes it, "+0.45/7
// 0.02s": pawns from the mover's view, then the depth; false for none, a
// mate or a score beyond 10 pawns.
bool comment_score(const std::string& comment, float& cp) {
  double pawns;
  int depth;
  if (sscanf(comment.c_str(), "%lf/%d", &pawns, &depth) != 2 || std::abs(pawns) > 10) return false;
  cp = (float)(pawns * 100);
  return true;
}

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
    const std::vector<std::string>& comments = pgn.get_comments();
    for (size_t ply = 0; ply < moves.size(); ply++) {
      if ((int)ply >= first_ply && !b.in_check()) {
        // Positions already decided say nothing about the weights.
        int s = static_eval(ev, b);
        qnodes = 0;
        if (std::abs(s) < 1000 && quiescence(ev, b, -INF, INF, 6) == s && qnodes <= 5000) {
          // The comment after a move scores the position it was played from.
          float search = NAN;
          if (ply + 1 < comments.size() && comment_score(comments[ply + 1], search) &&
              b.get_side() == BLACK)
            search = -search;
          out.push_back({b, result, search});
        }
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

// The weights named by -w, by index; empty for all.
std::vector<char> chosen;

// Marks the weights of a comma-separated list of names; false for a name
// that is not one.
bool choose(const char* list) {
  chosen.assign(sizeof(EvalWeights) / sizeof(int), 0);
  std::string names = list;
  size_t at = 0;
  for (;;) {
    const size_t end = names.find(',', at);
    const std::string name = names.substr(at, end == std::string::npos ? end : end - at);
    int found = -1;
    for (int i = 0; i < eval_weight_info_count; i++)
      if (name == eval_weight_info[i].name) found = i;
    if (found < 0) {
      fprintf(stderr, "tarnwick-tune: no weight named '%s'\n", name.c_str());
      return false;
    }
    for (int j = 0; j < eval_weight_info[found].count; j++)
      chosen[eval_weight_info[found].offset + j] = 1;
    if (end == std::string::npos) return true;
    at = end + 1;
  }
}

// Weights that only scale others or guard an index, and those -w leaves
// out: left alone.
bool fixed(int index) {
  const EvalWeights d;
  const int* base = reinterpret_cast<const int*>(&d);
  const int* p = base + index;
  if (!chosen.empty() && !chosen[index]) return true;
  return p == &d.passed[0] || p == &d.passed_endgame[0] || p == &d.passed_scale[0] ||
         p == &d.attack_limit || p == &d.piece[PAWN] || p == &d.piece_endgame[PAWN];
}

// The weights the tuner moves: those that only scale others or guard an
// index stay.
std::vector<int> free_weights() {
  std::vector<int> out;
  const int n = (int)(sizeof(EvalWeights) / sizeof(int));
  for (int i = 0; i < n; i++)
    if (!fixed(i)) out.push_back(i);
  return out;
}

bool signed_free(int index) {
  const EvalWeights d;
  const int* base = reinterpret_cast<const int*>(&d);
  const int* p = base + index;
  return (p >= &d.piece[0] && p < &d.piece[5]) ||
         (p >= &d.piece_endgame[0] && p < &d.piece_endgame[5]);
}

// The score of every sample as linear in the free weights around w: the
// score at w (white's view) and, per position, the weights that move it
// with the change per unit, measured with a step of STEP units.
struct Linear {
  std::vector<float> base;
  std::vector<uint32_t> start;  // samples.size() + 1 offsets into index/slope
  std::vector<uint16_t> index;  // into the free weights
  std::vector<float> slope;
};

Linear linearize(const std::vector<Sample>& samples, const EvalWeights& w,
                 const std::vector<int>& free, int threads) {
  const int STEP = 4;
  const size_t n = samples.size();
  std::vector<Linear> parts(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++) {
    pool.emplace_back([&, t] {
      EvalWeights mine = w;
      Evaluator ev;
      ev.set_weights(&mine);
      int* v = reinterpret_cast<int*>(&mine);
      Linear& part = parts[t];
      const size_t lo = n * t / threads, hi = n * (t + 1) / threads;
      for (size_t s = lo; s < hi; s++) {
        const Board& b = samples[s].board;
        const int sign = b.get_side() == BLACK ? -1 : 1;
        const int e0 = sign * static_eval(ev, b);
        part.base.push_back((float)e0);
        part.start.push_back((uint32_t)part.index.size());
        for (size_t f = 0; f < free.size(); f++) {
          v[free[f]] += STEP;
          const int e = sign * static_eval(ev, b);
          v[free[f]] -= STEP;
          if (e != e0) {
            part.index.push_back((uint16_t)f);
            part.slope.push_back((float)(e - e0) / STEP);
          }
        }
      }
    });
  }
  for (std::thread& th : pool) th.join();
  Linear all;
  for (const Linear& part : parts) {
    const uint32_t offset = (uint32_t)all.index.size();
    all.base.insert(all.base.end(), part.base.begin(), part.base.end());
    for (uint32_t x : part.start) all.start.push_back(x + offset);
    all.index.insert(all.index.end(), part.index.begin(), part.index.end());
    all.slope.insert(all.slope.end(), part.slope.begin(), part.slope.end());
  }
  all.start.push_back((uint32_t)all.index.size());
  return all;
}

// Adam on the linear form's error, from the weights at which it was made;
// the result is clipped to [lo, hi] after every step. k moves with the
// weights (the pawns' material is held, so the scale stays in pawns).
std::vector<double> descend(const std::vector<Sample>& samples, const Linear& lin, double& k,
                            const std::vector<double>& x0, const std::vector<double>& lo,
                            const std::vector<double>& hi, int iterations) {
  const size_t m = x0.size(), n = samples.size();
  std::vector<double> x = x0, g(m + 1), mom(m + 1, 0), var(m + 1, 0);
  const double b1 = 0.9, b2 = 0.999, ln10 = std::log(10.0);
  for (int it = 1; it <= iterations; it++) {
    std::fill(g.begin(), g.end(), 0.0);
    double err = 0;
    const double c = k * ln10 / 400;
    for (size_t s = 0; s < n; s++) {
      double e = lin.base[s];
      for (uint32_t j = lin.start[s]; j < lin.start[s + 1]; j++)
        e += lin.slope[j] * (x[lin.index[j]] - x0[lin.index[j]]);
      const double p = 1 / (1 + std::pow(10.0, -k * e / 400));
      const double d = samples[s].result - p;
      err += d * d;
      const double dp = -2 * d * p * (1 - p);
      const double de = dp * c;
      for (uint32_t j = lin.start[s]; j < lin.start[s + 1]; j++)
        g[lin.index[j]] += de * lin.slope[j];
      g[m] += dp * ln10 * e / 400;
    }
    for (size_t i = 0; i <= m; i++) {
      const double gi = g[i] / n;
      mom[i] = b1 * mom[i] + (1 - b1) * gi;
      var[i] = b2 * var[i] + (1 - b2) * gi * gi;
      const double mh = mom[i] / (1 - std::pow(b1, it)), vh = var[i] / (1 - std::pow(b2, it));
      const double step = mh / (std::sqrt(vh) + 1e-12);
      if (i < m) x[i] = std::clamp(x[i] - step, lo[i], hi[i]);
      else k = std::clamp(k - 0.002 * step, 0.05, 3.0);
    }
    if (it % 100 == 0 || it == iterations) {
      printf("  step %d: linear error %.6f, k %.4f\n", it, err / n, k);
      fflush(stdout);
    }
  }
  return x;
}

// A whole number or a real from the command line; anything else (letters,
// trailing junk, nothing) gives -1, which every option refuses.
int number(const char* text) {
  char* end;
  long v = strtol(text, &end, 10);
  return *text != 0 && *end == 0 && v >= 0 && v <= 1000000 ? (int)v : -1;
}
double real(const char* text) {
  char* end;
  double v = strtod(text, &end);
  return *text != 0 && *end == 0 ? v : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int passes = 4, first_ply = 8, rounds = 0, threads = 6, arg = 1;
  double lambda = 1;
  while (arg + 1 < argc && argv[arg][0] == '-') {
    if (!strcmp(argv[arg], "-p")) passes = number(argv[arg + 1]);
    else if (!strcmp(argv[arg], "-o")) first_ply = number(argv[arg + 1]);
    else if (!strcmp(argv[arg], "-g")) rounds = number(argv[arg + 1]);
    else if (!strcmp(argv[arg], "-t")) threads = number(argv[arg + 1]);
    else if (!strcmp(argv[arg], "-l")) lambda = real(argv[arg + 1]);
    else if (!strcmp(argv[arg], "-w")) {
      if (!choose(argv[arg + 1])) return 1;
    } else break;
    arg += 2;
  }
  if (arg >= argc || passes < 0 || first_ply < 0 || rounds < 0 || threads < 1 || threads > 64 ||
      !(lambda >= 0 && lambda <= 1)) {
    fprintf(
        stderr,
        "Usage: %s [-p passes] [-o first_ply] [-g rounds] [-t threads] [-l lambda] [-w name,...] "
        "FILE.pgn...\n",
        argv[0]);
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
  double k = fit_k(samples, ev);
  if (lambda < 1) {
    // The target becomes lambda * result + (1 - lambda) * the search score's
    // expectation, with k as fitted to the results.
    size_t scored = 0;
    for (Sample& s : samples)
      if (!std::isnan(s.search)) {
        s.result = (float)(lambda * s.result + (1 - lambda) * sigmoid(k, s.search));
        scored++;
      }
    printf("%zu positions with a search score blended in (lambda %.2f)\n", scored, lambda);
    k = fit_k(samples, ev);
  }
  const double before = error(samples, ev, k);
  printf("k = %.4f, error with the default weights: %.6f\n", k, before);
  fflush(stdout);

  int* v = reinterpret_cast<int*>(&w);
  const int n = (int)(sizeof(EvalWeights) / sizeof(int));
  if (rounds > 0) {
    const std::vector<int> free = free_weights();
    std::vector<double> x(free.size()), lo(free.size()), hi(free.size());
    for (size_t f = 0; f < free.size(); f++) {
      const int d = v[free[f]];
      x[f] = d;
      if (signed_free(free[f])) lo[f] = -200, hi[f] = 200;
      else lo[f] = d >= 0 ? 0 : 4 * d - 60, hi[f] = d >= 0 ? 4 * d + 60 : 0;
    }
    double best = before;
    for (int round = 1; round <= rounds; round++) {
      const Linear lin = linearize(samples, w, free, threads);
      printf("round %d: %.1f weights per position\n", round,
             (double)lin.index.size() / samples.size());
      x = descend(samples, lin, k, x, lo, hi, 400);
      EvalWeights trial = w;
      int* tv = reinterpret_cast<int*>(&trial);
      for (size_t f = 0; f < free.size(); f++) tv[free[f]] = (int)std::lround(x[f]);
      ev.set_weights(&trial);
      const double e = error(samples, ev, k);
      printf("round %d: error %.6f\n", round, e);
      fflush(stdout);
      if (e >= best) break;  // the linear form no longer leads downhill
      best = e;
      w = trial;
      for (size_t f = 0; f < free.size(); f++) x[f] = v[free[f]];
    }
    ev.set_weights(&w);
    printf("error before %.6f, after %.6f (k %.4f)\n", before, best, k);
    print_weights(w);
    return 0;
  }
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
