// Counts the leaves of the legal move tree, the move generator's proof.
//   tarnwick-perft [--960] [--divide] [--time] <depth> [<fen>]
//   tarnwick-perft [--960] --suite <file> [<max-nodes>]
// The FEN may be one argument or its six words; the default is the opening
// position. Legality is decided by making each move on a copy and testing
// it, as the search does. The suite form runs every row of a table of
// "name<TAB>fen<TAB>depth<TAB>nodes" lines (a header line is skipped) up to
// an optional number of leaves per row, and reports each count and the
// speed; it is the benchmark for the deep counts. With --960 the FENs are
// Chess960 ones (X-FEN or Shredder-FEN castling), and --divide writes
// castling as the king taking its rook.
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "util/util.h"

namespace {

const int MAX_PERFT_DEPTH = 64;

// One move list per ply, made once, so the walk itself allocates nothing.
uint64_t perft(const Board& board, int depth, Movelist* lists) {
  if (depth == 0) return 1;
  Movelist& list = lists[0];
  list.clear();
  board.generate_moves(list, true);
  uint64_t nodes = 0;
  for (unsigned i = 0; i < list.size(); i++) {
    Board child = board;
    child.make_move(list[i]);
    if (!child.is_legal()) continue;
    nodes += depth == 1 ? 1 : perft(child, depth - 1, lists + 1);
  }
  return nodes;
}

int usage() {
  fprintf(
      stderr,
      "Usage: tarnwick-perft [--960] [--divide] [--time] <depth> [<fen>] | [--960] --suite <file> "
      "[<max-nodes>]\n");
  return 1;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int run_suite(const char* file, uint64_t max_nodes, bool chess960) {
  FILE* fp = fopen(file, "r");
  if (fp == nullptr) {
    fprintf(stderr, "Cannot open %s: %s\n", file, strerror(errno));
    return 1;
  }
  Bitboard::init();
  Board::init();
  std::vector<Movelist> lists(MAX_PERFT_DEPTH + 1);
  char line[1024];
  int passed = 0, failed = 0, lineno = 0;
  uint64_t total = 0;
  double total_secs = 0;
  while (fgets(line, sizeof(line), fp) != nullptr) {
    lineno++;
    line[strcspn(line, "\r\n")] = 0;
    char* fields[4];
    int n = 0;
    for (char* p = line; n < 4 && p != nullptr; n++) {
      fields[n] = p;
      p = strchr(p, '\t');
      if (p != nullptr) *p++ = 0;
    }
    if (n < 4) continue;
    long long depth, count;
    if (!parse_int(fields[2], 0, MAX_PERFT_DEPTH, depth)) continue;  // the header, or junk
    if (!parse_int(fields[3], 0, LLONG_MAX, count) || (uint64_t)count > max_nodes) continue;
    uint64_t expected = (uint64_t)count;
    Board board;
    if (!board.parse_fen(fields[1], nullptr, chess960)) {
      printf("%s depth %lld: illegal FEN on line %d: %s\n", fields[0], depth, lineno, fields[1]);
      failed++;
      continue;
    }
    auto start = std::chrono::steady_clock::now();
    uint64_t nodes = perft(board, (int)depth, lists.data());
    double secs = seconds_since(start);
    total += nodes;
    total_secs += secs;
    bool ok = nodes == expected;
    ok ? passed++ : failed++;
    printf("%-28s depth %lld: %12" PRIu64 " %s %8.3f s\n", fields[0], depth, nodes,
           ok ? "ok  " : "FAIL", secs);
    if (!ok) printf("  expected %" PRIu64 "\n", expected);
  }
  fclose(fp);
  printf("Suite: %d passed, %d failed; %" PRIu64
         " nodes in %.3f s, %.2f million nodes per second\n",
         passed, failed, total, total_secs, total_secs > 0 ? total / total_secs / 1e6 : 0.0);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool divide = false, timed = false, chess960 = false;
  int arg = 1;
  if (argc >= 2 && strcmp(argv[1], "--960") == 0) {
    chess960 = true;
    arg = 2;
  }
  if (argc - arg >= 2 && argc - arg <= 3 && strcmp(argv[arg], "--suite") == 0) {
    uint64_t max_nodes = UINT64_MAX;
    long long limit;
    if (argc - arg == 3) {
      if (!parse_int(argv[arg + 2], 0, LLONG_MAX, limit)) {
        fprintf(stderr, "Illegal node limit: %s\n", argv[arg + 2]);
        return 1;
      }
      max_nodes = (uint64_t)limit;
    }
    return run_suite(argv[arg + 1], max_nodes, chess960);
  }
  for (; arg < argc && strncmp(argv[arg], "--", 2) == 0; arg++) {
    if (strcmp(argv[arg], "--divide") == 0) divide = true;
    else if (strcmp(argv[arg], "--960") == 0) chess960 = true;
    else if (strcmp(argv[arg], "--time") == 0) timed = true;
    else return usage();
  }
  if (arg >= argc) return usage();

  const char* depth_text = argv[arg++];
  long long depth;
  if (!parse_int(depth_text, 0, MAX_PERFT_DEPTH, depth)) {
    fprintf(stderr, "Illegal depth: %s\n", depth_text);
    return 1;
  }

  std::string fen;
  for (; arg < argc; arg++) {
    if (!fen.empty()) fen += ' ';
    fen += argv[arg];
  }
  if (fen.empty()) fen = INITIAL_FEN;

  Bitboard::init();
  Board::init();
  Board board;
  if (!board.parse_fen(fen, nullptr, chess960)) {
    fprintf(stderr, "Illegal FEN: %s\n", fen.c_str());
    return 1;
  }

  std::vector<Movelist> lists(depth + 1);
  auto start = std::chrono::steady_clock::now();
  uint64_t nodes = 0;
  if (divide && depth > 0) {
    Movelist root;
    board.generate_moves(root, true);
    for (unsigned i = 0; i < root.size(); i++) {
      Board child = board;
      child.make_move(root[i]);
      if (!child.is_legal()) continue;
      uint64_t n = perft(child, (int)depth - 1, lists.data());
      printf("%s: %" PRIu64 "\n", board.move_text(root[i]).c_str(), n);
      nodes += n;
    }
  } else {
    nodes = perft(board, (int)depth, lists.data());
  }
  double secs = seconds_since(start);
  printf("Nodes: %" PRIu64 "\n", nodes);
  fflush(stdout);
  if (timed)
    fprintf(stderr, "Time: %.3f s, %.2f million nodes per second\n", secs,
            secs > 0 ? nodes / secs / 1e6 : 0.0);
  return 0;
}
