#ifndef TARNWICK_SEARCH_HISTORYTABLE_H
#define TARNWICK_SEARCH_HISTORYTABLE_H

#include <cstdint>
#include <cstring>

// Counts, per (from, to), how often a move was best at a node of one side.
// No ageing: the search clears the table at the start of every search.
class HistoryTable {
 public:
  HistoryTable() { clear(); }

  void clear() { memset(table, 0, sizeof(table)); }
  int32_t get(int from, int to) const { return table[from][to]; }
  void add(int from, int to) { table[from][to]++; }

 private:
  int32_t table[64][64];
};

#endif
