#ifndef TARNWICK_SEARCH_SEARCH_UTIL_H
#define TARNWICK_SEARCH_SEARCH_UTIL_H

#include <cstddef>
#include <cstdint>

// Text pieces of the search output, kept apart from the search so that
// their exact forms can be checked with chosen figures. Each writes into
// buf (always terminated) and returns buf.

// A search time in centiseconds as the result and status lines show it:
// "  %6.2f" seconds below one minute, "  %3d:%02d" minutes and seconds above.
char* format_line_time(unsigned t, char* buf, size_t size);

// "Search time: ..." up to the newline of the statistics block. A time of 0
// has no meaningful rate, so the rate is replaced by a note.
char* format_search_time(unsigned t, unsigned nodes, char* buf, size_t size);

// The result line in terminal form, without the trailing newline.
char* format_result_terminal(int depth, char ch, unsigned maxply, unsigned maxqply, unsigned t, int score,
                             unsigned nodes, const char* pv, char* buf, size_t size);

// The status line in terminal form, without the trailing carriage return.
char* format_thinking_terminal(int depth, unsigned maxply, unsigned maxqply, unsigned t, unsigned nodes,
                               int moveno, bool black, const char* san, int move_no, int nr_moves, char* buf,
                               size_t size);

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
