#include "search/hash.h"

#include "board/board.h"
#include "util/debug.h"

HashTable::HashTable(unsigned slots) : size(slots), entries(slots) { ASSERT(size > 0); }

bool HashTable::probe(const Board& board, HashEntry& entry) {
  bump(probes);
  const HashEntry& e = entries[slot(board.get_hashkey())];
  if (e.type == HASH_EMPTY || e.key != board.get_hashkey()) return false;
  if ((uint32_t)e.move != 0) {
    if (!board.is_valid_move(e.move)) {
      bump(move_collisions);
      return false;
    }
    if (!board.is_legal_move(e.move)) {
      WARN("illegal move in hash table");
      return false;
    }
  }
  entry = e;
  bump(hits);
  return true;
}

bool HashTable::put(const HashEntry& entry) {
  HashEntry& e = entries[slot(entry.key)];
  if (e.type == HASH_EMPTY) {
    bump(used);
  } else {
    switch (replacement_scheme) {
      case 0: break;
      case 1:
        if (e.depth > entry.depth) return false;
        break;
      default: BUG("replacement_scheme = %d", replacement_scheme);
    }
    if (e.key != entry.key) bump(collisions);
  }
  e = entry;
  return true;
}

void HashTable::clear() {
  // In place: allocating anew could fail for a table that fits now.
  for (uint32_t i = 0; i < size; i++) entries[i] = HashEntry();
  used.store(0, std::memory_order_relaxed);
  reset_statistics();
}

void HashTable::set_replacement_scheme(const std::string& word) {
  if (word == "always") replacement_scheme = 0;
  else if (word == "depth") replacement_scheme = 1;
  else fprintf(stderr, "Invalid hash replacement scheme: %s\n", word.c_str());
}

void HashTable::reset_statistics() {
  for (counter_t* c : {&probes, &hits, &cutoffs, &collisions, &move_collisions})
    c->store(0, std::memory_order_relaxed);
}

static unsigned long percent(uint64_t part, uint64_t whole) {
  return whole ? (unsigned long)(part * 100 / whole) : 0;
}

void HashTable::print_info(FILE* stream) const {
  fprintf(stream, "Hash table size: %lu entries (%.1f MiB)\n", (unsigned long)size,
          (double)size * ENTRY_SIZE / 1048576);
  uint32_t u = get(used);
  fprintf(stream, "Hash table usage: %lu entries (%lu%%)\n", (unsigned long)u, percent(u, size));
  const char* name = nullptr;
  switch (replacement_scheme) {
    case 0: name = "always replace"; break;
    case 1: name = "same depth or deeper"; break;
    default: BUG("replacement_scheme = %d", replacement_scheme);
  }
  fprintf(stream, "Hash table replacement scheme: %s\n", name);
}

void HashTable::print_statistics(FILE* stream) const {
  uint32_t u = get(used), p = get(probes), h = get(hits), c = get(cutoffs);
  fprintf(stream, "Hash table entries: %lu (%lu%% full)\n", (unsigned long)u, percent(u, size));
  if (p > 0)
    fprintf(stream, "Hash table probes: %lu, hits: %lu/%lu (%lu%%/%lu%%)\n", (unsigned long)p,
            (unsigned long)h, (unsigned long)c, percent(h, p), percent(c, p));
  fprintf(stream, "Hash table collisions: %lu/%lu\n", (unsigned long)get(collisions),
          (unsigned long)get(move_collisions));
}
