#ifndef TARNWICK_SEARCH_HISTORYTABLE_H
#define TARNWICK_SEARCH_HISTORYTABLE_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Scores, per (from, to), how well a quiet move of one side did: raised
// when it was best at a node, lowered when it was tried before the best
// one and failed. No ageing: the search clears the table at the start of
// every search.
class HistoryTable {
 public:
  // Every entry stays within +/- MAX, below the killers' ordering scores.
  static constexpr int32_t MAX = 6144;

  HistoryTable() { clear(); }

  void clear() { memset(table, 0, sizeof(table)); }
  int32_t get(int from, int to) const { return table[from][to]; }
  void add(int from, int to) { update(from, to, 1); }
  // Moves the entry by `bonus` (a malus when negative), the less the
  // nearer it already is to the bound on that side, so that an entry
  // follows what happened lately and never leaves +/- MAX.
  void update(int from, int to, int32_t bonus) {
    int32_t& h = table[from][to];
    h += bonus - h * std::abs(bonus) / MAX;
  }

 private:
  int32_t table[64][64];
};

#endif
