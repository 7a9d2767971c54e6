#ifndef TARNWICK_SEARCH_HISTORYTABLE_H
#define TARNWICK_SEARCH_HISTORYTABLE_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/move.h"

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

// Scores a quiet move by the move before it: per side to move, per
// previous move's piece type and to-square, how well this move's piece type
// and to-square did. Two kinds: the opponent's last move (counter-moves)
// and our own move before that (follow-ups). The search keeps one on the
// heap, made once, and clears it with the plain history.
class ContinuationHistory {
 public:
  static constexpr int32_t MAX = HistoryTable::MAX;
  static constexpr int COUNTER = 0, FOLLOWUP = 1;
  // The entries for one previous move, by this move's piece type and to.
  using Slice = int16_t[6][64];

  ContinuationHistory() { clear(); }

  void clear() { memset(table, 0, sizeof(table)); }
  // The slice after `prev` (made by `side` for FOLLOWUP, by the other side
  // for COUNTER), or null when there is no such move (root, null move).
  Slice* slice(int kind, int side, Move prev) {
    if ((uint32_t)prev == 0 || prev.is_null()) return nullptr;
    return &table[kind][side][prev.ptype()][prev.to()];
  }
  static int32_t get(const Slice* s, Move m) { return s ? (*s)[m.ptype()][m.to()] : 0; }
  // As HistoryTable::update: stays within +/- MAX, which fits 16 bits.
  static void update(Slice* s, Move m, int32_t bonus) {
    if (!s) return;
    int16_t& e = (*s)[m.ptype()][m.to()];
    int32_t h = e;
    h += bonus - h * std::abs(bonus) / MAX;
    e = (int16_t)h;
  }

 private:
  Slice table[2][2][6][64];
};

#endif
