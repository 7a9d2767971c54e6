#ifndef TARNWICK_SEARCH_SIGNATURE_H
#define TARNWICK_SEARCH_SIGNATURE_H

#include <cstdint>

// The benchmark positions the signature searches, null-terminated: all 30,
// the three with impossible numbers of pieces (25 to 27) included.
const char* const* signature_positions();
// Its number in the benchmark list (1 to 30) of signature position i.
int signature_position_number(int i);

// The search signature: every position searched to `depth` on the caller's
// thread, each with fresh tables of the default sizes, as a timed search
// with a clock that never runs out. Returns the total node count, which
// changes whenever the behaviour of the search does. `positions` ends with
// a null pointer.
// With `each`, the node count of every position is reported to it as the
// search of that position ends.
uint64_t search_signature(const char* const* positions, int depth,
                          void (*each)(int index, uint64_t nodes) = nullptr);

#endif
