// Shared helpers of the evaluation tests.
#ifndef TARNWICK_TESTS_EVAL_TEST_UTIL_H
#define TARNWICK_TESTS_EVAL_TEST_UTIL_H

#include <cctype>
#include <cstdio>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "board/bench_positions.h"
#include "board/board.h"
#include "common/test_util.h"

// Marks for ThreadSanitizer around the tests' own OpenMP regions: the
// runtime's fork and join are invisible to it.
#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#define TEST_HAPPENS_BEFORE(addr) __tsan_release(addr)
#define TEST_HAPPENS_AFTER(addr) __tsan_acquire(addr)
#else
#define TEST_HAPPENS_BEFORE(addr) ((void)(addr))
#define TEST_HAPPENS_AFTER(addr) ((void)(addr))
#endif

#include "eval/weights.h"

namespace evaltest {

// The hand-worked plugin cases keep their figures with these weights: every
// field set here, so tuning the defaults leaves them alone. The terms that
// came later (isolated and backward pawns, protected and free passers, the
// kings' distances to passers, blocked passers, the bishop pair, the king's
// shield, pawn storms and the attacks on its zone, threats) are 0 here and
// tested on their own.
inline EvalWeights classic_weights() {
  EvalWeights w;
  for (int& v : w.piece) v = 0;
  for (int& v : w.piece_endgame) v = 0;
  w.doubled = -5;
  w.isolated = 0;
  w.backward = 0;
  const int passed[7] = {0, 105, 65, 51, 45, 41, 38};  // 80 / steps + 25
  for (int i = 0; i < 7; i++) w.passed[i] = w.passed_endgame[i] = passed[i];
  w.passed_connected = 20;
  w.passed_protected = 0;
  for (int& s : w.passed_scale) s = 0;
  w.passed_free = 0;
  w.passed_own_king = 0;
  w.passed_opp_king = 0;
  w.passed_blocked = 0;
  w.mobility_knight = 2;
  w.mobility_bishop = 2;
  w.mobility_rook = 2;
  w.mobility_queen = 1;
  w.mobility_knight_endgame = 2;
  w.mobility_bishop_endgame = 2;
  w.mobility_rook_endgame = 2;
  w.mobility_queen_endgame = 1;
  w.knight_outpost = 0;
  w.bishop_outpost = 0;
  w.bishop_protected = 25;
  w.bishop_fianchetto = 15;
  w.bishop_pair = 0;
  w.rook_open_file = 10;
  w.rook_half_open_file = 5;
  w.rook_seventh_pawns = 20;
  w.rook_seventh_king = 50;
  w.rook_behind_passer = 25;
  w.rook_before_passer = -15;
  w.shield_near = 0;
  w.shield_far = 0;
  w.shield_open = 0;
  for (int& v : w.storm) v = 0;
  w.storm_blocked = 0;
  w.attack_knight = 0;
  w.attack_bishop = 0;
  w.attack_rook = 0;
  w.attack_queen = 0;
  w.attack_scale = 0;
  w.attack_limit = 0;
  for (int& v : w.attack_count) v = 0;
  w.threat_pawn = 0;
  w.threat_minor = 0;
  w.threat_rook = 0;
  w.hanging_piece = 0;
  w.hanging_pawn = 0;
  w.devel_minor = -15;
  w.devel_rook = -20;
  w.devel_queen = -25;
  w.devel_castled = 32;
  w.devel_rights = 16;
  w.combo_bishop = 15;
  w.combo_rook = 30;
  w.tempo = 0;
  return w;
}
inline const EvalWeights classic = classic_weights();

// The attack tables and keys, built once per test binary.
void init_tables();

// The thirty speed-test positions of the benchmark.
inline const std::span<const char* const, BENCH_POSITIONS> bench_fens(bench_positions,
                                                                      BENCH_POSITIONS);

// The colour-mirrored twin: ranks reversed, colours swapped, side to move,
// castling rights and en passant square mirrored.
inline std::string mirror_fen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, castling, ep, half, full;
  in >> placement >> side >> castling >> ep >> half >> full;
  std::vector<std::string> ranks;
  std::string rank;
  for (char c : placement) {
    if (c == '/') {
      ranks.push_back(rank);
      rank.clear();
    } else {
      rank += std::isupper((unsigned char)c) ? (char)std::tolower((unsigned char)c)
                                             : (char)std::toupper((unsigned char)c);
    }
  }
  ranks.push_back(rank);
  std::string out;
  for (size_t i = ranks.size(); i-- > 0;) {
    out += ranks[i];
    if (i != 0) out += '/';
  }
  out += side == "w" ? " b " : " w ";
  std::string rights;
  for (char c : std::string("KQkq")) {
    char m = std::isupper((unsigned char)c) ? (char)std::tolower((unsigned char)c)
                                            : (char)std::toupper((unsigned char)c);
    if (castling.find(m) != std::string::npos) rights += c;
  }
  out += rights.empty() ? "-" : rights;
  out += ' ';
  if (ep == "-") out += ep;
  else out += std::string(1, ep[0]) + (char)('1' + '8' - ep[1]);
  out += ' ' + half + ' ' + full;
  return out;
}

using testutil::capture;

}  // namespace evaltest

#endif
