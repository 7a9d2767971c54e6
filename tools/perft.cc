// Counts the leaves of the legal move tree, the move generator's proof.
//   tarnwick-perft [--divide] [--time] <depth> [<fen>]
// The FEN may be one argument or its six words; the default is the opening
// position. Legality is decided by making each move on a copy and testing
// it, as the search does.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"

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
  fprintf(stderr, "Usage: tarnwick-perft [--divide] [--time] <depth> [<fen>]\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool divide = false, timed = false;
  int arg = 1;
  for (; arg < argc && strncmp(argv[arg], "--", 2) == 0; arg++) {
    if (strcmp(argv[arg], "--divide") == 0)
      divide = true;
    else if (strcmp(argv[arg], "--time") == 0)
      timed = true;
    else
      return usage();
  }
  if (arg >= argc) return usage();

  const char* depth_text = argv[arg++];
  char* end;
  long depth = strtol(depth_text, &end, 10);
  if (*depth_text == 0 || *end != 0 || depth < 0 || depth > MAX_PERFT_DEPTH) {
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
  if (!board.parse_fen(fen)) {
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
      printf("%s: %" PRIu64 "\n", root[i].str().c_str(), n);
      nodes += n;
    }
  } else {
    nodes = perft(board, (int)depth, lists.data());
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("Nodes: %" PRIu64 "\n", nodes);
  if (timed)
    fprintf(stderr, "Time: %.3f s, %.2f million nodes per second\n", secs,
            secs > 0 ? nodes / secs / 1e6 : 0.0);
  return 0;
}
