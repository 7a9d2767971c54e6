// The search signature: fixed positions searched to a fixed depth, whose
// total node count changes whenever the behaviour of the search does.
#include "search/signature.h"

#include <array>
#include <memory>

#include "board/bench_positions.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "game/game.h"
#include "search/hash.h"
#include "search/search.h"
#include "util/util.h"

// One predicate over the benchmark indices decides which positions take part. The list and the
// number lookup both apply it in ascending order, so entry i and its number stay matched. The node
// count builds new tables and a new Search for each position, so no count depends on the positions
// before it.
static bool in_signature(int) { return true; }

const char* const* signature_positions() {
  // Built on the first call; the extra element stays null and ends the list.
  static const std::array<const char*, BENCH_POSITIONS + 1> list = [] {
    std::array<const char*, BENCH_POSITIONS + 1> a{};
    int n = 0;
    for (int i = 0; i < BENCH_POSITIONS; i++)
      if (in_signature(i)) a[n++] = bench_positions[i];
    return a;
  }();
  return list.data();
}

int signature_position_number(int i) {
  // i counts down over included positions only: with all included, i = 2 reaches 0 at k = 2 and
  // gives 3.
  for (int k = 0; k < BENCH_POSITIONS; k++)
    if (in_signature(k) && i-- == 0) return k + 1;
  return 0;
}

// A table of the engine's default size.
template <class Table>
static std::unique_ptr<Table> default_table(const char* size) {
  int bytes = 0;
  // A negative count would turn huge in the cast to size_t.
  if (!parse_size(size, bytes) || bytes <= 0) bytes = 0;
  return std::make_unique<Table>(Table::entries_for((size_t)bytes));
}

uint64_t search_signature(const char* const* positions, int depth,
                          void (*each)(int index, uint64_t nodes)) {
  uint64_t total = 0;
  for (int i = 0; positions[i] != nullptr; i++) {
    auto hashtable = default_table<HashTable>(DEFAULT_HASHSIZE);
    auto pawnhash = default_table<PawnHashTable>(DEFAULT_PAWNHASHSIZE);
    auto evalcache = default_table<EvaluationCache>(DEFAULT_EVALCACHESIZE);
    // Declared after the tables whose raw pointers it holds, so it is destroyed before them.
    Search search;
    search.set_hashtable(hashtable.get());
    search.set_pawnhashtable(pawnhash.get());
    search.set_evalcache(evalcache.get());
    Board board(positions[i]);
    SearchLimits limits;
    limits.depth = depth;
    limits.myside = board.get_side();
    search.start(Game(board, Clock(), Clock()), limits);
    total += search.get_nodes();
    if (each) each(i, search.get_nodes());
  }
  return total;
}
