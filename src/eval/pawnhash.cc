/*
 * Direct-mapped cache: a key has exactly one slot, key % size, and a newer entry simply replaces
 * the older one there. probe copies a matching entry out and store writes one in, both keeping the
 * counters that the two print methods report. clear empties the slots and zeroes the counters.
 */
#include "eval/pawnhash.h"

#include <cstdint>

#include "util/debug.h"

PawnHashTable::PawnHashTable(unsigned slots) : size(slots), entries(slots) { ASSERT(size > 0); }

unsigned PawnHashTable::entries_for(size_t bytes) {
  return slots_for(bytes, sizeof(PawnHashEntry));
}

bool PawnHashTable::probe(uint64_t key, int phase, PawnHashEntry& entry) {
  probes++;
  const PawnHashEntry& slot = entries[key % size];
  // Different keys can share a slot, so the full key is compared: with size 10, keys 13 and 23
  // both use slot 3.
  if (!slot.is_valid() || slot.key != key) return false;
  entry = slot;
  hits++;
  // An entry from another phase still counts as a hit and returns true, so the caller has to
  // compare entry.phase itself.
  if (slot.phase == phase) phase_hits++;
  return true;
}

void PawnHashTable::store(const PawnHashEntry& entry) {
  PawnHashEntry& slot = entries[entry.key % size];
  // Counted before the assignment below destroys the old key and phase. Storing the same key again
  // changes neither counter.
  if (!slot.is_valid()) used++;
  else if (slot.key != entry.key) collisions++;
  slot = entry;
}

void PawnHashTable::clear() {
  for (uint32_t i = 0; i < size; i++) entries[i] = PawnHashEntry();
  used = 0;
  reset_statistics();
}

void PawnHashTable::reset_statistics() { probes = hits = phase_hits = collisions = 0; }

void PawnHashTable::print_info(FILE* stream) const {
  fprintf(stream, "Pawn hash table size: %lu entries (%.1f MiB)\n", (unsigned long)size,
          (float)((uint64_t)size * sizeof(PawnHashEntry)) / 1048576.0f);
  fprintf(stream, "Pawn hash table usage: %lu entries (%lu%%)\n", (unsigned long)used,
          table_percent(used, size));
}

void PawnHashTable::print_statistics(FILE* stream) const {
  fprintf(stream, "Pawn hash table entries: %lu (%lu%% full)\n", (unsigned long)used,
          table_percent(used, size));
  // table_percent divides by its second argument, so zero probes must not reach it.
  if (probes != 0)
    fprintf(stream, "Pawn hash table probes: %lu, hits: %lu/%lu (%lu%%/%lu%%)\n",
            (unsigned long)probes, (unsigned long)hits, (unsigned long)phase_hits,
            table_percent(hits, probes), table_percent(phase_hits, probes));
  fprintf(stream, "Pawn hash table collisions: %lu\n", (unsigned long)collisions);
}
