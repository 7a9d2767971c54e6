// One-time start-up initialisation.
#include "init.h"

#include <omp.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/move.h"
#include "board/movelist.h"
#include "eval/eval.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "search/movepick.h"
#include "search/transposition_table.h"
#include "util/util.h"

void init() {
  Bitboard::init();
  Board::init();
  // The evaluation's parallel loop has 64 tiny iterations: a full team costs
  // far more in its barrier than it saves (milliseconds per evaluation on a
  // busy machine). One thread, in every search thread, unless the user asks
  // for more with OMP_NUM_THREADS.
  if (getenv("OMP_NUM_THREADS") == nullptr) omp_set_num_threads(1);
  Evaluator::control_threads = omp_get_max_threads();
  srand((unsigned)time(nullptr));
  fflush(stdout);
  fflush(stderr);
  setvbuf(stdin, nullptr, _IONBF, 0);
  setvbuf(stdout, nullptr, _IONBF, 0);
  setvbuf(stderr, nullptr, _IONBF, 0);
}

void fini() { close_log(); }

void debug_print_storagesizes() {
  printf("Storage sizes:");
  printf(" sizeof(Bitboard)=%u", (unsigned)sizeof(Bitboard));
  printf(" sizeof(Board)=%u", (unsigned)sizeof(Board));
  printf(" sizeof(Move)=%u", (unsigned)sizeof(Move));
  printf(" sizeof(Movelist)=%u", (unsigned)sizeof(Movelist));
  printf(" sizeof(HashEntry)=%u", (unsigned)sizeof(HashEntry));
  printf(" sizeof(PawnHashEntry)=%u", (unsigned)sizeof(PawnHashEntry));
  printf(" EvaluationCache::SIZEOF_ENTRY=%u", (unsigned)EvaluationCache::SIZEOF_ENTRY);
  printf(" sizeof(Node)=%u", (unsigned)sizeof(Node));
  printf("\n");
}
