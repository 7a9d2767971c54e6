// Cache of pawn-structure scores by pawn hash key.
#ifndef TARNWICK_EVAL_PAWNHASH_H
#define TARNWICK_EVAL_PAWNHASH_H

#include <cstddef>
#include <cstdint>

#include "board/bitboard.h"
#include "util/table.h"

// The pawn scores of both sides for one pawn structure in one phase.
struct PawnHashEntry {
  uint64_t key = 0;
  int phase = -1;  // -1: empty
  int score[2] = {0, 0};
  Bitboard passed[2];

  bool is_valid() const { return phase != -1; }
  void set_invalid() {
    phase = -1;
    passed[0] = passed[1] = Bitboard();
  }
};

// part * 100 / whole for the table reports.
inline unsigned long table_percent(uint64_t part, uint64_t whole) {
  return (unsigned long)(part * 100 / whole);
}

static_assert(sizeof(PawnHashEntry) == 40, "sizing from bytes relies on 40-byte entries");

class PawnHashTable {
 public:
  // size > 0 entries, all empty. Check valid() when the size comes from a
  // user: a table too big for memory has no entries.
  explicit PawnHashTable(unsigned size);
  PawnHashTable(const PawnHashTable&) = delete;
  PawnHashTable& operator=(const PawnHashTable&) = delete;

  // Entries for a size in bytes (0: no table).
  static unsigned entries_for(size_t bytes);
  bool valid() const { return entries.valid(); }

  // A hit copies the entry into `entry`; `phase` is the current phase,
  // counted in phase_hits when it matches.
  bool probe(uint64_t key, int phase, PawnHashEntry& entry);
  // Overwrites the slot of entry.key.
  void store(const PawnHashEntry& entry);

  void clear();
  void reset_statistics();

  unsigned get_size() const { return size; }
  unsigned get_used() const { return used; }
  uint64_t get_probes() const { return probes; }
  uint64_t get_hits() const { return hits; }
  uint64_t get_phase_hits() const { return phase_hits; }
  uint64_t get_collisions() const { return collisions; }

 private:
  uint32_t size;
  TableSlots<PawnHashEntry> entries;
  uint32_t used = 0;
  // 64 bits: a session of games or a long analysis probes more than 2^32
  // times.
  uint64_t probes = 0;
  uint64_t hits = 0;
  uint64_t phase_hits = 0;
  uint64_t collisions = 0;
};

#endif
