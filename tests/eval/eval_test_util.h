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

namespace evaltest {

// The attack tables and keys, built once per test binary.
void init_tables();

// The thirty speed-test positions of the benchmark.
inline const std::span<const char* const, BENCH_POSITIONS> bench_fens(bench_positions, BENCH_POSITIONS);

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
