// What the benchmark tools share: a search with the default-sized tables,
// the -x list of positions to leave out, and the machine's load average.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "board/bench_positions.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "util/util.h"

template <class Table>
std::unique_ptr<Table> default_table(const char* size) {
  int bytes = 0;
  if (!parse_size(size, bytes) || bytes <= 0) bytes = 0;
  return std::make_unique<Table>(Table::entries_for((size_t)bytes));
}

// The tables a benchmark search uses, at their default sizes, fresh for
// each run so that no run inherits another's entries.
struct BenchTables {
  std::unique_ptr<HashTable> hashtable = default_table<HashTable>(DEFAULT_HASHSIZE);
  std::unique_ptr<PawnHashTable> pawnhash = default_table<PawnHashTable>(DEFAULT_PAWNHASHSIZE);
  std::unique_ptr<EvaluationCache> evalcache =
      default_table<EvaluationCache>(DEFAULT_EVALCACHESIZE);

  void attach(Search& search) const {
    search.set_hashtable(hashtable.get());
    search.set_pawnhashtable(pawnhash.get());
    search.set_evalcache(evalcache.get());
  }
};

// Marks the positions of a comma-separated list (numbered from 1) in
// excluded; false at the first entry that is not such a number.
inline bool parse_excluded(const std::string& list, bool (&excluded)[BENCH_POSITIONS + 1]) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    int n = 0;
    if (!parse_int(list.substr(start, end - start).c_str(), 1, BENCH_POSITIONS, n)) return false;
    excluded[n] = true;
    start = end + 1;
  }
  return true;
}

// The leading options both benchmarks take, from argv[arg] on: -v (verbose)
// and -x N,... (positions left out). Moves arg past them; false for a bad
// -x list.
inline bool parse_position_options(int argc, char** argv, int& arg, bool& verbose,
                                   bool (&excluded)[BENCH_POSITIONS + 1]) {
  if (arg < argc && std::string(argv[arg]) == "-v") {
    verbose = true;
    arg++;
  }
  if (arg + 1 < argc && std::string(argv[arg]) == "-x") {
    arg += 2;
    return parse_excluded(argv[arg - 1], excluded);
  }
  return true;
}

// The one-minute load average, or -1 where it cannot be read.
inline double load_average() {
  double load = -1;
  if (FILE* f = fopen("/proc/loadavg", "r")) {
    if (fscanf(f, "%lf", &load) != 1) load = -1;
    fclose(f);
  }
  return load;
}
