#ifndef TARNWICK_SEARCH_HASH_H
#define TARNWICK_SEARCH_HASH_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "board/move.h"
#include "util/table.h"

class Board;

// Entry types.
enum {
  HASH_EMPTY = 0,
  HASH_EXACT = 1,
  HASH_UPPER_BOUND = 2,  // failed low: score <= alpha
  HASH_LOWER_BOUND = 3,  // failed high: score >= beta
  HASH_QUIESCENCE = 4,
};

struct HashEntry {
  uint64_t key = 0;
  uint16_t type = HASH_EMPTY;
  uint16_t depth = 0;
  int32_t score = 0;
  Move move;
};

// The main transposition table: one slot per key, directly indexed by the
// key scaled to the size. Sizes need not be powers of two. Every search
// thread reads and writes it without a lock: a slot keeps its key XORed
// with its data words, so that a slot two writers tore apart no longer
// matches any key and reads as a miss.
class HashTable {
 public:
  // Byte sizes are turned into entries with this factor (the real record
  // is padded to the same size on 64-bit builds).
  static constexpr unsigned ENTRY_SIZE = 24;

  // size > 0 entries, all empty. Check valid() when the size comes from a
  // user: a table too big for memory has no entries.
  explicit HashTable(unsigned size);
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;

  // Entries for a size in bytes (0: no table).
  static unsigned entries_for(size_t bytes) { return slots_for(bytes, ENTRY_SIZE); }
  bool valid() const { return entries.valid(); }

  bool probe(const Board& board, HashEntry& entry);
  bool put(const HashEntry& entry);
  // A helper search's thread counts into its own tally, added to the
  // table's counters when it ends (counters in the table written at every
  // probe by every thread would have the threads queue for one cache
  // line), and its put() leaves a deeper entry of another key in place, so
  // that its many shallow stores do not push out what the main search
  // needs.
  struct Tally {
    uint32_t used = 0, probes = 0, hits = 0, cutoffs = 0, collisions = 0, move_collisions = 0;
  };
  // From now on the calling thread is a helper's with tally `t`, or the
  // main search's (nullptr).
  static void helper_on_this_thread(Tally* t);
  // Adds `t` to the table's counters and empties it.
  void add_tally(Tally& t);
  void clear();
  void set_replacement_scheme(const std::string& word);
  void reset_statistics();
  void print_info(FILE* stream) const;
  void print_statistics(FILE* stream) const;

  // Starts loading the slot of a key the search will probe shortly, so
  // that the memory access overlaps the work in between.
  void prefetch(uint64_t key) const { __builtin_prefetch(&entries[slot(key)]); }

  // The search counts the hits it returned directly.
  void add_cutoff();

  unsigned get_size() const { return size; }
  unsigned get_used() const { return get(used); }
  int get_replacement_scheme() const { return replacement_scheme; }
  unsigned get_probes() const { return get(probes); }
  unsigned get_hits() const { return get(hits); }
  unsigned get_cutoffs() const { return get(cutoffs); }
  unsigned get_collisions() const { return get(collisions); }
  unsigned get_move_collisions() const { return get(move_collisions); }

 private:
  // The counters are written by the main search and read by the shell
  // meanwhile: relaxed atomics make that safe at the cost of a plain load
  // and store. Helpers add their tallies with an atomic add.
  typedef std::atomic<uint32_t> counter_t;
  static void bump(counter_t& c) {
    c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  static uint32_t get(const counter_t& c) { return c.load(std::memory_order_relaxed); }
  static void count(uint32_t Tally::*field, counter_t& c);

  // The key scaled into [0, size): the high half of key * size, one
  // multiplication instead of a division, for any size.
  unsigned slot(uint64_t key) const { return (unsigned)(((unsigned __int128)key * size) >> 64); }

  // One entry in three words, each a relaxed atomic: a plain load or store
  // on the machine, and no data race between the threads.
  struct Slot {
    std::atomic<uint64_t> check{0};  // key ^ data ^ move
    std::atomic<uint64_t> data{0};   // type, depth and score
    std::atomic<uint32_t> move{0};
  };
  static_assert(sizeof(Slot) == ENTRY_SIZE, "sizing from bytes relies on 24-byte slots");
  static uint64_t pack(const HashEntry& e) {
    return (uint64_t)e.type | (uint64_t)e.depth << 16 | (uint64_t)(uint32_t)e.score << 32;
  }
  void write(Slot& s, const HashEntry& e) {
    uint64_t d = pack(e);
    uint32_t m = (uint32_t)e.move;
    s.data.store(d, std::memory_order_relaxed);
    s.move.store(m, std::memory_order_relaxed);
    s.check.store(e.key ^ d ^ m, std::memory_order_relaxed);
  }

  uint32_t size;
  TableSlots<Slot> entries;
  counter_t used{0};
  int replacement_scheme = 0;
  counter_t probes{0};
  counter_t hits{0};
  counter_t cutoffs{0};
  counter_t collisions{0};
  counter_t move_collisions{0};
};

#endif
