/*
 * Keeps search results in a fixed array of slots that several threads use without locks. A
 * position's key picks one slot; put() decides whether a new result may take it, and probe()
 * rebuilds the key from the stored words before it trusts them. Both count events through count(),
 * into the calling thread's tally if one is set, otherwise into the table's own counters, and
 * add_tally() later merges the two.
 */
#include "search/hash.h"

#include "board/board.h"
#include "util/debug.h"

// The calling helper's tally, or nullptr on the main search's thread; only
// this file reads it, so that no other unit reaches into another's thread
// storage.
static thread_local HashTable::Tally* tally = nullptr;

// Only the pointer is kept, so the tally must outlive its use by this thread.
void HashTable::helper_on_this_thread(Tally* t) { tally = t; }

// bump() is a separate load and store: two threads without a tally counting at once would lose
// increments.
void HashTable::count(uint32_t Tally::*field, counter_t& c) {
  if (tally) tally->*field += 1;
  else bump(c);
}

void HashTable::add_cutoff() { count(&Tally::cutoffs, cutoffs); }

HashTable::HashTable(unsigned slots) : size(slots), entries(slots) { ASSERT(size > 0); }

bool HashTable::probe(const Board& board, HashEntry& entry) {
  count(&Tally::probes, probes);
  const uint64_t key = board.get_hashkey();
  const Slot& s = entries[slot(key)];
  const uint64_t d = s.data.load(std::memory_order_relaxed);
  const uint32_t m = s.move.load(std::memory_order_relaxed);
  const uint64_t check = s.check.load(std::memory_order_relaxed);
  HashEntry e;
  e.type = (uint16_t)d;
  // The type needs its own test: a cleared slot XORs to key 0 and would match a board with that
  // key.
  if (e.type == HASH_EMPTY || (check ^ d ^ m) != key) return false;
  e.key = key;
  e.depth = (uint16_t)(d >> 16);
  // The cast through uint32_t brings the sign back: -5 is stored as 0xFFFFFFFB.
  e.score = (int32_t)(uint32_t)(d >> 32);
  e.move = Move(m);
  if ((uint32_t)e.move != 0) {
    // Two positions can share a key; a move impossible here exposes that, so the score is dropped
    // too.
    if (!board.is_valid_move(e.move)) {
      count(&Tally::move_collisions, move_collisions);
      return false;
    }
    if (!board.is_legal_move(e.move)) {
      WARN("illegal move in hash table");
      return false;
    }
  }
  entry = e;
  count(&Tally::hits, hits);
  return true;
}

bool HashTable::put(const HashEntry& entry) {
  Slot& s = entries[slot(entry.key)];
  const uint64_t d = s.data.load(std::memory_order_relaxed);
  if ((uint16_t)d == HASH_EMPTY) {
    count(&Tally::used, used);
  } else {
    switch (replacement_scheme) {
      case 0: break;
      case 1:
        // A stored depth of 8 refuses a new 5, even for the same key, but accepts another 8.
        if ((uint16_t)(d >> 16) > entry.depth) return false;
        break;
      default: BUG("replacement_scheme = %d", replacement_scheme);
    }
    const uint64_t key =
        s.check.load(std::memory_order_relaxed) ^ d ^ s.move.load(std::memory_order_relaxed);
    if (key != entry.key) {
      // Under scheme 0 too, a helper spares another key's deeper entry, yet overwrites its own key
      // at any depth.
      if (tally && (uint16_t)(d >> 16) > entry.depth) return false;
      count(&Tally::collisions, collisions);
    }
  }
  write(s, entry);
  return true;
}

void HashTable::add_tally(Tally& t) {
  used.fetch_add(t.used, std::memory_order_relaxed);
  probes.fetch_add(t.probes, std::memory_order_relaxed);
  hits.fetch_add(t.hits, std::memory_order_relaxed);
  cutoffs.fetch_add(t.cutoffs, std::memory_order_relaxed);
  collisions.fetch_add(t.collisions, std::memory_order_relaxed);
  move_collisions.fetch_add(t.move_collisions, std::memory_order_relaxed);
  // Emptied so that a second call adds nothing twice.
  t = Tally();
}

void HashTable::clear() {
  // In place: allocating anew could fail for a table that fits now.
  for (uint32_t i = 0; i < size; i++) write(entries[i], HashEntry());
  used.store(0, std::memory_order_relaxed);
  reset_statistics();
}

void HashTable::set_replacement_scheme(const std::string& word) {
  if (word == "always") replacement_scheme = 0;
  else if (word == "depth") replacement_scheme = 1;
  else fprintf(stderr, "Invalid hash replacement scheme: %s\n", word.c_str());
}

// `used` is left out because the entries stay in place.
void HashTable::reset_statistics() {
  for (counter_t* c : {&probes, &hits, &cutoffs, &collisions, &move_collisions})
    c->store(0, std::memory_order_relaxed);
}

// Rounds down, and an empty whole gives 0: 2 of 3 is 66.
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
  // Each counter is read once, so a figure and its percentage agree while a search runs.
  uint32_t u = get(used), p = get(probes), h = get(hits), c = get(cutoffs);
  fprintf(stream, "Hash table entries: %lu (%lu%% full)\n", (unsigned long)u, percent(u, size));
  if (p > 0)
    fprintf(stream, "Hash table probes: %lu, hits: %lu/%lu (%lu%%/%lu%%)\n", (unsigned long)p,
            (unsigned long)h, (unsigned long)c, percent(h, p), percent(c, p));
  fprintf(stream, "Hash table collisions: %lu/%lu\n", (unsigned long)get(collisions),
          (unsigned long)get(move_collisions));
}
