#ifndef TARNWICK_SEARCH_TRANSPOSITION_TABLE_H
#define TARNWICK_SEARCH_TRANSPOSITION_TABLE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/move.h"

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

// The main transposition table: buckets of four 16-byte entries, one cache
// line each, the bucket chosen by the key scaled to the number of buckets
// (any number, not only powers of two). A probe reads one cache line; a
// store picks the entry of its bucket that is worth least, where an entry
// left from an earlier search (a generation, counted by new_search) is
// worth less than one of the current search, so that old entries go first.
//
// Every search thread reads and writes the table without a lock: an entry
// keeps its key XORed with its data word, so that an entry two writers tore
// apart no longer matches any key and reads as a miss.
class HashTable {
 public:
  // Byte sizes are turned into entries with this factor.
  static constexpr unsigned ENTRY_SIZE = 16;
  static constexpr unsigned BUCKET_ENTRIES = 4;
  // 0 "always": a store always lands, on the least valuable entry of its
  // bucket. 1 "depth": a store does not push out a deeper entry of the
  // current search.
  static constexpr int SCHEME_ALWAYS = 0;
  static constexpr int SCHEME_DEPTH = 1;
  static constexpr int DEFAULT_SCHEME = SCHEME_ALWAYS;

  // `size` > 0 entries, rounded down to whole buckets (at least one), all
  // empty. Check valid() when the size comes from a user: a table too big
  // for memory has no entries.
  explicit HashTable(size_t size, int scheme = DEFAULT_SCHEME);
  ~HashTable();
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;

  // Entries for a size in bytes, in whole buckets (0: no table).
  static size_t entries_for(size_t bytes) { return bytes / sizeof(Bucket) * BUCKET_ENTRIES; }
  bool valid() const { return buckets != nullptr; }

  bool probe(const Board& board, HashEntry& entry);
  bool put(const HashEntry& entry);
  // A new search begins: what the table holds now ages by one.
  void new_search() { generation.store((uint8_t)(generation.load() + 1)); }
  // A helper search's thread counts into its own tally, added to the
  // table's counters when it ends (counters in the table written at every
  // probe by every thread would have the threads queue for one cache
  // line), and its put() leaves a deeper entry of another key from the
  // current search in place, so that its many shallow stores do not push
  // out what the main search needs.
  struct Tally {
    uint64_t used = 0;
    uint64_t probes = 0, hits = 0, cutoffs = 0, collisions = 0, move_collisions = 0;
  };
  // From now on the calling thread is a helper's with tally `t`, or the
  // main search's (nullptr).
  static void helper_on_this_thread(Tally* t);
  // Adds `t` to the table's counters and empties it.
  void add_tally(Tally& t);
  void clear();
  // "always" or "depth"; false, with the scheme unchanged, for other words.
  bool set_replacement_scheme(const std::string& word);
  void reset_statistics();

  // Starts loading the bucket of a key the search will probe shortly, so
  // that the memory access overlaps the work in between.
  void prefetch(uint64_t key) const { __builtin_prefetch(&buckets[bucket_of(key)]); }

  // The search counts the hits it returned directly.
  void add_cutoff();

  size_t get_size() const { return nbuckets * BUCKET_ENTRIES; }
  size_t get_used() const { return (size_t)used.load(std::memory_order_relaxed); }
  int get_replacement_scheme() const { return replacement_scheme; }
  uint64_t get_probes() const { return get(probes); }
  uint64_t get_hits() const { return get(hits); }
  uint64_t get_cutoffs() const { return get(cutoffs); }
  uint64_t get_collisions() const { return get(collisions); }
  uint64_t get_move_collisions() const { return get(move_collisions); }

 private:
  // The counters are written by the main search and read by the shell
  // meanwhile: relaxed atomics make that safe at the cost of a plain load
  // and store. Helpers add their tallies with an atomic add.
  typedef std::atomic<uint64_t> counter_t;
  static void bump(counter_t& c) {
    c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  static uint64_t get(const counter_t& c) { return c.load(std::memory_order_relaxed); }
  static void count(uint64_t Tally::*field, counter_t& c);
  void count_used();

  // The key scaled into [0, nbuckets): the high half of key * nbuckets,
  // one multiplication instead of a division, for any number.
  size_t bucket_of(uint64_t key) const {
    return (size_t)(((unsigned __int128)key * nbuckets) >> 64);
  }

  // One entry in two words, each a relaxed atomic: a plain load or store on
  // the machine, and no data race between the threads. The data word holds
  // the move (24 bits), the type (3), the generation (8), the depth (11,
  // deeper ones stored as 2047) and the score (18, signed: mate scores
  // with the distance added still fit).
  struct Slot {
    std::atomic<uint64_t> check{0};  // key ^ data
    std::atomic<uint64_t> data{0};
  };
  struct alignas(64) Bucket {
    Slot slot[BUCKET_ENTRIES];
  };
  static_assert(sizeof(Slot) == ENTRY_SIZE, "sizing from bytes relies on 16-byte entries");
  static_assert(sizeof(Bucket) == 64, "a bucket is one cache line");

  static constexpr unsigned MAX_DEPTH = 2047;
  static uint64_t pack(const HashEntry& e, uint8_t gen) {
    uint64_t depth = e.depth > MAX_DEPTH ? MAX_DEPTH : e.depth;
    return ((uint64_t)(uint32_t)e.move & 0xffffff) | (uint64_t)(e.type & 7) << 24 |
           (uint64_t)gen << 27 | depth << 35 | (uint64_t)(uint32_t)e.score << 46;
  }
  static unsigned type_of(uint64_t d) { return (unsigned)(d >> 24) & 7; }
  static uint8_t generation_of(uint64_t d) { return (uint8_t)(d >> 27); }
  static unsigned depth_of(uint64_t d) { return (unsigned)(d >> 35) & MAX_DEPTH; }
  static int score_of(uint64_t d) { return (int)((int64_t)d >> 46); }
  static void write(Slot& s, uint64_t key, uint64_t d) {
    s.data.store(d, std::memory_order_relaxed);
    s.check.store(key ^ d, std::memory_order_relaxed);
  }

  // Read by every thread at every probe and store.
  size_t nbuckets;
  Bucket* buckets = nullptr;
  // Written by the main search only between searches; read by every thread.
  std::atomic<uint8_t> generation{0};
  int replacement_scheme;
  // The counters, which the main search writes at every probe, on a cache
  // line of their own: beside the fields above they would send that line
  // from core to core at every probe of every helper.
  alignas(64) std::atomic<uint64_t> used{0};
  counter_t probes{0};
  counter_t hits{0};
  counter_t cutoffs{0};
  counter_t collisions{0};
  counter_t move_collisions{0};
};

#endif
