// The match runner's rules and statistics (tools/duel.cc): when a game is
// over by the rules of chess, and what a series of results says about the
// strength difference. Header-only, so the tests can check them directly.
#ifndef TARNWICK_TOOLS_DUEL_CORE_H
#define TARNWICK_TOOLS_DUEL_CORE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/movelist.h"

namespace duel {

// ---------------------------------------------------------------------------
// Game end by the rules

enum class End { NONE, WHITE_MATES, BLACK_MATES, STALEMATE, FIFTY_MOVES, REPETITION, MATERIAL };

inline const char* end_text(End e) {
  switch (e) {
    case End::WHITE_MATES: return "White mates";
    case End::BLACK_MATES: return "Black mates";
    case End::STALEMATE: return "Stalemate";
    case End::FIFTY_MOVES: return "Draw by 50-move rule";
    case End::REPETITION: return "Draw by repetition";
    case End::MATERIAL: return "Draw by insufficient material";
    default: return "";
  }
}

// "1-0", "0-1", "1/2-1/2" or "*".
inline const char* end_result(End e) {
  switch (e) {
    case End::NONE: return "*";
    case End::WHITE_MATES: return "1-0";
    case End::BLACK_MATES: return "0-1";
    default: return "1/2-1/2";
  }
}

// No sequence of legal moves can end in mate: bare kings, a single minor
// piece, or bishops only, all on squares of one colour. Everything else
// (two knights, knight against bishop, bishops of both colours) allows a
// mate with help from the other side, so it is played on.
inline bool no_mate_possible(const Board& b) {
  for (int c = 0; c < 2; c++)
    if (b.get_pawns(c).popcnt() || b.get_rooks(c).popcnt() || b.get_queens(c).popcnt())
      return false;
  const int knights = b.get_knights(WHITE).popcnt() + b.get_knights(BLACK).popcnt();
  int light = 0, dark = 0;
  for (int sq = 0; sq < 64; sq++)
    if (b.get_bishops(WHITE).testbit(sq) || b.get_bishops(BLACK).testbit(sq))
      (((sq >> 3) + (sq & 7)) & 1 ? light : dark)++;
  if (knights == 0) return light == 0 || dark == 0;
  return knights == 1 && light + dark == 0;
}

// The legal moves of the position.
inline void legal_moves(const Board& b, Movelist& list) {
  list.clear();
  b.generate_moves(list, true);
  list.filter_illegal(b);
}

// Tracks the positions of one game and tells when the game is over.
class Referee {
 public:
  explicit Referee(const Board& start) : board(start) { record(); }

  const Board& get_board() const { return board; }
  // The move must be legal (see is_legal).
  void make_move(Move m) {
    board.make_move(m);
    record();
  }
  // The legal move of the position that the text names (coordinates or
  // SAN), or Move().
  Move parse(const std::string& text) const {
    Move m = board.parse_move_direct(text);
    if (m == Move()) m = board.parse_move(text);
    if (m == Move()) return m;
    for (unsigned i = 0; i < legal.size(); i++)
      if (legal[i] == m) return m;
    return Move();
  }
  End end() const {
    if (legal.size() == 0) {
      if (!board.in_check()) return End::STALEMATE;
      return board.get_side() == WHITE ? End::BLACK_MATES : End::WHITE_MATES;
    }
    if (board.get_halfmoves() >= 100) return End::FIFTY_MOVES;
    if (repetitions() >= 3) return End::REPETITION;
    if (no_mate_possible(board)) return End::MATERIAL;
    return End::NONE;
  }
  // How often the current position has occurred (1 = first time).
  int repetitions() const {
    int count = 0;
    const size_t n = keys.size();
    const size_t reach = std::min<size_t>(n, (size_t)board.get_halfmoves() + 1);
    for (size_t i = 0; i < reach; i += 2)
      if (keys[n - 1 - i] == keys[n - 1]) count++;
    return count;
  }

 private:
  void record() {
    legal_moves(board, legal);
    keys.push_back(board.repetition_key());
  }

  Board board;
  Movelist legal;
  std::vector<uint64_t> keys;
};

// ---------------------------------------------------------------------------
// Time controls and the engines' output

enum class TcKind { INCREMENT, MOVES, FIXED };

struct TimeControl {
  TcKind kind = TcKind::INCREMENT;
  double base_ms = 10000;
  double inc_ms = 100;
  int moves = 0;
  std::string text = "10+0.1";
};

// SECS+INC (10+0.1), MOVES/SECS (40/20) or st=SECS; false when the text is none of these.
inline bool parse_tc(const std::string& text, TimeControl& tc) {
  // A number that fills text from pos up to the end or to stop.
  auto number = [&text](size_t pos, char stop, double& out) {
    const char* p = text.c_str() + pos;
    char* end;
    out = strtod(p, &end);
    return end != p && (*end == stop || (*end == 0 && stop == 0)) && std::isfinite(out) &&
           *p != '-' && *p != '+';
  };
  tc.text = text;
  double a = 0, b = 0;
  if (text.rfind("st=", 0) == 0) {
    tc.kind = TcKind::FIXED;
    tc.inc_ms = 0;
    if (!number(3, 0, a) || a <= 0) return false;
    tc.base_ms = a * 1000;
    return true;
  }
  size_t slash = text.find('/');
  if (slash != std::string::npos) {
    tc.kind = TcKind::MOVES;
    tc.inc_ms = 0;
    if (!number(0, '/', a) || a != std::floor(a) || a < 1 || a > 1000) return false;
    if (!number(slash + 1, 0, b) || b <= 0) return false;
    tc.moves = (int)a;
    tc.base_ms = b * 1000;
    return true;
  }
  tc.kind = TcKind::INCREMENT;
  size_t plus = text.find('+');
  if (!number(0, plus == std::string::npos ? 0 : '+', a) || a <= 0) return false;
  if (plus != std::string::npos && !number(plus + 1, 0, b)) return false;
  tc.base_ms = a * 1000;
  tc.inc_ms = b * 1000;
  return true;
}

// "level" wants the base time as minutes or minutes:seconds.
inline std::string level_command(const TimeControl& tc) {
  char buf[96];
  const long secs = std::lround(tc.base_ms / 1000);
  if (tc.kind == TcKind::FIXED) {
    snprintf(buf, sizeof buf, "st %g", tc.base_ms / 1000);
  } else {
    snprintf(buf, sizeof buf, "level %d %ld:%02ld %g", tc.kind == TcKind::MOVES ? tc.moves : 0,
             secs / 60, secs % 60, tc.inc_ms / 1000);
  }
  return buf;
}

// The value of feature NAME in a "feature" line, or empty.
inline std::string feature_value(const std::string& line, const std::string& name) {
  size_t pos = 0;
  while ((pos = line.find(name + "=", pos)) != std::string::npos) {
    if (pos == 0 || line[pos - 1] == ' ') {
      size_t v = pos + name.size() + 1;
      if (v < line.size() && line[v] == '"') {
        size_t e = line.find('"', v + 1);
        return line.substr(v + 1, e == std::string::npos ? std::string::npos : e - v - 1);
      }
      size_t e = line.find(' ', v);
      return line.substr(v, e == std::string::npos ? std::string::npos : e - v);
    }
    pos++;
  }
  return "";
}

// A thinking line "depth score time nodes ...": the score, if it is one.
inline bool thinking_score(const std::string& line, int& depth, int& score) {
  const char* p = line.c_str();
  while (*p == ' ') p++;
  char* end;
  long d = strtol(p, &end, 10);
  if (end == p || *end != ' ') return false;
  p = end;
  long s = strtol(p, &end, 10);
  if (end == p || (*end != ' ' && *end != 0)) return false;
  p = end;
  long t = strtol(p, &end, 10);
  if (end == p) return false;
  (void)t;
  depth = (int)d;
  score = (int)std::clamp<long>(s, -1000000, 1000000);
  return true;
}

// A UCI "info" line with a score: its depth (0 when absent) and score in
// centipawns, a mate in N as 100000 - N.
inline bool uci_info_score(const std::string& line, int& depth, int& score) {
  if (line.rfind("info ", 0) != 0) return false;
  auto word_after = [&line](const char* key, long& out) {
    const std::string k = std::string(" ") + key + " ";
    size_t p = line.find(k);
    if (p == std::string::npos) return false;
    const char* s = line.c_str() + p + k.size();
    char* end;
    out = strtol(s, &end, 10);
    return end != s;
  };
  long v = 0, d = 0;
  if (word_after("score cp", v)) {
    score = (int)std::clamp<long>(v, -99000, 99000);
  } else if (word_after("score mate", v)) {
    score =
        v > 0 ? (int)(100000 - std::min<long>(v, 999)) : -(int)(100000 - std::min<long>(-v, 999));
  } else {
    return false;
  }
  depth = word_after("depth", d) ? (int)d : 0;
  return true;
}

inline bool starts_with(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// A result line: "1-0 {...}", "0-1 {...}", "1/2-1/2 {...}" or "resign".
// Returns white's points ×2, or -1 when the line is none of these.
inline int claim_of(const std::string& line, int side) {
  if (starts_with(line, "1-0")) return 2;
  if (starts_with(line, "0-1")) return 0;
  if (starts_with(line, "1/2-1/2")) return 1;
  if (line == "resign" || starts_with(line, "resign ")) return side == WHITE ? 0 : 2;
  return -1;
}

// ---------------------------------------------------------------------------
// Statistics

inline double elo_to_score(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }
inline double score_to_elo(double s) {
  if (s <= 0) return -INFINITY;
  if (s >= 1) return INFINITY;
  return -400.0 * std::log10(1.0 / s - 1.0);
}

// Results of the first engine.
struct Wld {
  int w = 0, l = 0, d = 0;
  int n() const { return w + l + d; }
  double score() const { return n() ? (w + 0.5 * d) / n() : 0.5; }
};

// The Elo difference and half the width of its 95% confidence interval, by
// the normal approximation of the per-game score.
struct EloEstimate {
  double elo = 0, margin = 0;
};
inline EloEstimate elo_estimate(const Wld& r) {
  EloEstimate e;
  const int n = r.n();
  if (n == 0) return e;
  const double s = r.score();
  const double var = (r.w * (1 - s) * (1 - s) + r.l * s * s + r.d * (0.5 - s) * (0.5 - s)) / n;
  const double dev = 1.959963985 * std::sqrt(var / n);
  e.elo = score_to_elo(s);
  e.margin = (score_to_elo(s + dev) - score_to_elo(s - dev)) / 2;
  return e;
}

// Likelihood of superiority: the chance the first engine is the stronger,
// from wins and losses alone.
inline double los(const Wld& r) {
  if (r.w + r.l == 0) return 0.5;
  return 0.5 * (1 + std::erf((r.w - r.l) / std::sqrt(2.0 * (r.w + r.l))));
}

// Results per opening pair, by the first engine's points in the two games:
// c[0] both lost ... c[4] both won.
struct Penta {
  int c[5] = {0, 0, 0, 0, 0};
  int pairs() const { return c[0] + c[1] + c[2] + c[3] + c[4]; }
};

// The same from whole opening pairs: the pair's mean score varies less than
// single games when the opening decides part of the result, so the margin
// is the truer one for paired openings.
inline EloEstimate elo_estimate(const Penta& p) {
  EloEstimate e;
  const int n = p.pairs();
  if (n == 0) return e;
  double mean = 0;
  for (int i = 0; i < 5; i++) mean += p.c[i] * i / 4.0;
  mean /= n;
  double var = 0;
  for (int i = 0; i < 5; i++) var += p.c[i] * (i / 4.0 - mean) * (i / 4.0 - mean);
  var /= n;
  const double dev = 1.959963985 * std::sqrt(var / n);
  e.elo = score_to_elo(mean);
  e.margin = (score_to_elo(mean + dev) - score_to_elo(mean - dev)) / 2;
  return e;
}

// Log-likelihood ratio of "elo1" against "elo0" (logistic Elo) for outcomes
// with the given scores (0..1) and counts, by the normal approximation of
// the mean score (the generalised SPRT). An outcome not seen yet counts as
// a thousandth, so a one-sided record (every game lost) still has a
// variance and speaks; with no games the ratio is zero.
inline double llr_normal(const double* scores, const double* counts_in, int k, double elo0,
                         double elo1) {
  double counts[8];
  double n = 0, sum = 0, seen = 0;
  for (int i = 0; i < k && i < 8; i++) {
    seen += counts_in[i];
    counts[i] = std::max(counts_in[i], 1e-3);
    n += counts[i];
    sum += counts[i] * scores[i];
  }
  if (seen == 0) return 0;
  const double mean = sum / n;
  double var = 0;
  for (int i = 0; i < k; i++) var += counts[i] * (scores[i] - mean) * (scores[i] - mean);
  var /= n;
  if (var <= 0) return 0;
  const double s0 = elo_to_score(elo0), s1 = elo_to_score(elo1);
  return n * (s1 - s0) * (2 * mean - s0 - s1) / (2 * var);
}
inline double llr(const Wld& r, double elo0, double elo1) {
  const double scores[3] = {0, 0.5, 1};
  const double counts[3] = {(double)r.l, (double)r.d, (double)r.w};
  return llr_normal(scores, counts, 3, elo0, elo1);
}
inline double llr(const Penta& p, double elo0, double elo1) {
  const double scores[5] = {0, 0.25, 0.5, 0.75, 1};
  double counts[5];
  for (int i = 0; i < 5; i++) counts[i] = p.c[i];
  return llr_normal(scores, counts, 5, elo0, elo1);
}
// The test stops at these: below the lower bound H0 (elo0) is accepted,
// above the upper one H1 (elo1).
inline double sprt_lower(double alpha, double beta) { return std::log(beta / (1 - alpha)); }
inline double sprt_upper(double alpha, double beta) { return std::log((1 - beta) / alpha); }

}  // namespace duel

#endif
