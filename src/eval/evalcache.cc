#include "eval/evalcache.h"

#include "board/board.h"
#include "eval/pawnhash.h"
#include "util/debug.h"

EvaluationCache::EvaluationCache(unsigned slots) : size(slots), entries(slots) {
  ASSERT(size > 0);
  if (entries.valid()) clear();
}

unsigned EvaluationCache::entries_for(size_t bytes) { return slots_for(bytes, SIZEOF_ENTRY); }

// The position key contains hashkey_side exactly when black is to move;
// taking it out lets both sides to move share one slot. The slot keeps
// white's view, which does not depend on the side to move.
uint64_t EvaluationCache::key_of(const Board& board) {
  uint64_t key = board.get_hashkey();
  if (board.get_side() == BLACK) key ^= hashkey_side;
  return key;
}

// The slot of a key: its high bits scaled to the size by a multiply, which
// costs a fraction of the 64-bit division a remainder needs, for any size.
static inline uint32_t slot_of(uint64_t key, uint32_t size) {
  return (uint32_t)(((unsigned __int128)key * size) >> 64);
}

bool EvaluationCache::probe(const Board& board, int* score) {
  ASSERT(score != NULL);
  probes++;
  uint64_t key = key_of(board);
  const Entry& slot = entries[slot_of(key, size)];
  if (slot.score == EMPTY || slot.key != key) return false;
  hits++;
  *score = board.get_side() == BLACK ? -slot.score : slot.score;
  return true;
}

bool EvaluationCache::put(const Board& board, int score) {
  uint64_t key = key_of(board);
  Entry& slot = entries[slot_of(key, size)];
  if (slot.score == EMPTY) used++;
  else if (slot.key != key) collisions++;
  slot.key = key;
  slot.score = board.get_side() == BLACK ? -score : score;
  return true;
}

int EvaluationCache::peek(const Board& board) const {
  uint64_t key = key_of(board);
  const Entry& slot = entries[slot_of(key, size)];
  return slot.key == key ? slot.score : EMPTY;
}

void EvaluationCache::clear() {
  for (uint32_t i = 0; i < size; i++) entries[i] = Entry{0, EMPTY};
  used = 0;
  reset_statistics();
}

void EvaluationCache::reset_statistics() { probes = hits = collisions = 0; }
