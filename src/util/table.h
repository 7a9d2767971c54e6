// The storage of the tables whose size the user chooses (the transposition
// table, the pawn hash table, the evaluation cache).
#ifndef TARNWICK_UTIL_TABLE_H
#define TARNWICK_UTIL_TABLE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// The slots of a table: `n` value-initialised slots, allocated once. A size
// typed by the user may not fit in memory; instead of an exception the
// array is left without slots, and every table's owner asks valid() and
// reports it the same way.
template <typename T>
class TableSlots {
 public:
  explicit TableSlots(size_t n) : slots(new (std::nothrow) T[n]()) {}

  bool valid() const { return slots != nullptr; }
  T& operator[](size_t i) { return slots[i]; }
  const T& operator[](size_t i) const { return slots[i]; }
  const T* data() const { return slots.get(); }

 private:
  std::unique_ptr<T[]> slots;
};

// The slots of `slot_size` bytes that fit in `bytes` (0: no table), at most
// 2^32 - 1 since the tables count their slots in 32 bits.
inline unsigned slots_for(size_t bytes, size_t slot_size) {
  size_t n = bytes / slot_size;
  return n > UINT32_MAX ? UINT32_MAX : (unsigned)n;
}

#endif
