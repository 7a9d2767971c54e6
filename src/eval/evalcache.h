// Cache of whole evaluations by position key, side to move removed.
#ifndef TARNWICK_EVAL_EVALCACHE_H
#define TARNWICK_EVAL_EVALCACHE_H

#include <climits>
#include <cstddef>
#include <cstdint>

#include "util/table.h"

class Board;

class EvaluationCache {
 public:
  static constexpr unsigned SIZEOF_ENTRY = 16;

  // size > 0 entries, all empty. Check valid() when the size comes from a
  // user: a cache too big for memory has no entries.
  explicit EvaluationCache(unsigned size);
  EvaluationCache(const EvaluationCache&) = delete;
  EvaluationCache& operator=(const EvaluationCache&) = delete;

  // Entries for a size in bytes (0: no cache).
  static unsigned entries_for(size_t bytes);
  bool valid() const { return entries.valid(); }

  // The key shared by a position and its twin with the other side to move.
  static uint64_t key_of(const Board& board);

  // On a hit *score gets the stored score from the side to move's view.
  bool probe(const Board& board, int* score);
  // Stores a score given from the side to move's view; always true.
  bool put(const Board& board, int score);

  void clear();
  void reset_statistics();

  unsigned get_size() const { return size; }
  unsigned get_used() const { return used; }
  uint64_t get_probes() const { return probes; }
  uint64_t get_hits() const { return hits; }
  uint64_t get_collisions() const { return collisions; }
  // The raw slot of a position (white's view, EMPTY when unused): for tests.
  int peek(const Board& board) const;

  static constexpr int EMPTY = INT_MIN;  // 0x80000000

 private:
  struct Entry {
    uint64_t key;
    int score;  // white's view
  };
  static_assert(sizeof(Entry) == SIZEOF_ENTRY, "sizing from bytes relies on 16-byte entries");

  uint32_t size;
  TableSlots<Entry> entries;
  uint32_t used = 0;
  uint64_t probes = 0;
  uint64_t hits = 0;
  uint64_t collisions = 0;
};

#endif
