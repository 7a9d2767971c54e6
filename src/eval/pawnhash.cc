/*
 * Direct-mapped cache: a key can live only in slot key % size, so a store replaces whatever sits
 * there, and a probe compares the full key to tell structures that share a slot apart.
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
  if (!slot.is_valid() || slot.key != key) return false;
  entry = slot;
  hits++;
  // A hit from another phase still returns true; entry.phase tells the caller which phase the
  // scores belong to.
  if (slot.phase == phase) phase_hits++;
  return true;
}

void PawnHashTable::store(const PawnHashEntry& entry) {
  PawnHashEntry& slot = entries[entry.key % size];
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
