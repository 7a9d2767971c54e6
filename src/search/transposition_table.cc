#include "search/transposition_table.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "board/board.h"
#include "util/debug.h"

// The calling helper's tally, or nullptr on the main search's thread; only
// this file reads it, so that no other unit reaches into another's thread
// storage.
static thread_local HashTable::Tally* tally = nullptr;

void HashTable::helper_on_this_thread(Tally* t) { tally = t; }

void HashTable::count(uint64_t Tally::*field, counter_t& c) {
  if (tally) tally->*field += 1;
  else bump(c);
}

void HashTable::count_used() {
  if (tally) tally->used += 1;
  else used.store(used.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void HashTable::add_cutoff() { count(&Tally::cutoffs, cutoffs); }

// Large tables are aligned to and sized in huge pages, and the system is
// asked to back them with huge pages: a probe then seldom misses the
// address translation cache as well as the data cache. Where the system
// has none, the advice is ignored and nothing changes.
static constexpr size_t HUGE_PAGE = 2 * 1024 * 1024;

HashTable::HashTable(size_t size, int scheme)
    : nbuckets(size / BUCKET_ENTRIES > 0 ? size / BUCKET_ENTRIES : 1), replacement_scheme(scheme) {
  ASSERT(size > 0);
  const size_t need = nbuckets * sizeof(Bucket);
  if (need / sizeof(Bucket) != nbuckets) return;  // beyond the address space
  const size_t align = need >= HUGE_PAGE ? HUGE_PAGE : alignof(Bucket);
  const size_t bytes = (need + align - 1) / align * align;
  void* memory = std::aligned_alloc(align, bytes);
  if (memory == nullptr) return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (align == HUGE_PAGE) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  buckets = static_cast<Bucket*>(memory);
  for (size_t i = 0; i < nbuckets; i++) new (&buckets[i]) Bucket();
}

HashTable::~HashTable() {
  // The buckets hold only atomics of integers: nothing to destroy.
  std::free(buckets);
}

bool HashTable::probe(const Board& board, HashEntry& entry) {
  count(&Tally::probes, probes);
  const uint64_t key = board.get_hashkey();
  const Bucket& b = buckets[bucket_of(key)];
  uint64_t d = 0;
  bool found = false;
  for (const Slot& s : b.slot) {
    d = s.data.load(std::memory_order_relaxed);
    if ((s.check.load(std::memory_order_relaxed) ^ d) == key && type_of(d) != HASH_EMPTY) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  HashEntry e;
  e.key = key;
  e.type = (uint16_t)type_of(d);
  e.depth = (uint16_t)depth_of(d);
  e.score = score_of(d);
  e.move = Move((uint32_t)(d & 0xffffff));
  if ((uint32_t)e.move != 0) {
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
  Bucket& b = buckets[bucket_of(entry.key)];
  const uint8_t gen = generation.load(std::memory_order_relaxed);
  // The entry of the same key if there is one, else the first empty one,
  // else the one worth least: the shallowest, an earlier search's entry
  // counting eight plies less for each search since.
  Slot* victim = nullptr;
  uint64_t vd = 0;
  int worst = 0;
  bool same = false;
  for (Slot& s : b.slot) {
    const uint64_t d = s.data.load(std::memory_order_relaxed);
    if (type_of(d) == HASH_EMPTY) {
      if (!victim || type_of(vd) != HASH_EMPTY) {
        victim = &s;
        vd = d;
      }
      continue;
    }
    if ((s.check.load(std::memory_order_relaxed) ^ d) == entry.key) {
      victim = &s;
      vd = d;
      same = true;
      break;
    }
    if (victim && type_of(vd) == HASH_EMPTY) continue;
    const int value = (int)depth_of(d) - 8 * (int)(uint8_t)(gen - generation_of(d));
    if (!victim || value < worst) {
      victim = &s;
      vd = d;
      worst = value;
    }
  }

  HashEntry e = entry;
  if (type_of(vd) == HASH_EMPTY) {
    count_used();
  } else {
    const bool current = generation_of(vd) == gen;
    const bool deeper = depth_of(vd) > entry.depth;
    switch (replacement_scheme) {
      case SCHEME_ALWAYS: break;
      case SCHEME_DEPTH:
        if (current && deeper) return false;
        break;
      default: BUG("replacement_scheme = %d", replacement_scheme);
    }
    if (same) {
      // A bound without a move keeps the move found before in this
      // position: it is still the best guess to search first.
      if ((uint32_t)e.move == 0) e.move = Move((uint32_t)(vd & 0xffffff));
    } else {
      if (tally && current && deeper) return false;
      count(&Tally::collisions, collisions);
    }
  }
  write(*victim, e.key, pack(e, gen));
  return true;
}

void HashTable::add_tally(Tally& t) {
  used.fetch_add(t.used, std::memory_order_relaxed);
  probes.fetch_add(t.probes, std::memory_order_relaxed);
  hits.fetch_add(t.hits, std::memory_order_relaxed);
  cutoffs.fetch_add(t.cutoffs, std::memory_order_relaxed);
  collisions.fetch_add(t.collisions, std::memory_order_relaxed);
  move_collisions.fetch_add(t.move_collisions, std::memory_order_relaxed);
  t = Tally();
}

void HashTable::clear() {
  // In place: allocating anew could fail for a table that fits now.
  for (size_t i = 0; i < nbuckets; i++)
    for (Slot& s : buckets[i].slot) write(s, 0, 0);
  used.store(0, std::memory_order_relaxed);
  generation.store(0);
  reset_statistics();
}

bool HashTable::set_replacement_scheme(const std::string& word) {
  if (word == "always") replacement_scheme = SCHEME_ALWAYS;
  else if (word == "depth") replacement_scheme = SCHEME_DEPTH;
  else return false;
  return true;
}

void HashTable::reset_statistics() {
  for (counter_t* c : {&probes, &hits, &cutoffs, &collisions, &move_collisions})
    c->store(0, std::memory_order_relaxed);
}
