// Everything the search writes: the terminal, xboard and UCI forms of its
// lines, and the rule of which line is written when. The search reports
// what happened through Search::output and never tests the protocol or the
// verbosity itself.
#ifndef TARNWICK_SEARCH_OUTPUT_H
#define TARNWICK_SEARCH_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The form of the output, chosen by the shell.
enum class Protocol : int { TERMINAL = 0, XBOARD = 1, UCI = 2 };

// What happened in the search.
enum class SearchEvent {
  ROOT_EVAL,   // the root is evaluated (score: the evaluation)
  START,       // the iterations begin
  RESULT,      // an iteration ended; ch '.' exact, '+' failed high, '-' failed low
  NEW_BEST,    // a root move became best; ch '+' when it failed high
  ROOT_MOVE,   // the root begins its next move
  TIME_CHECK,  // the periodic check of the recursion
  ROOT_DONE,   // a pass over the root moves ended
  END,         // the search is over
};

// Text pieces of the search output, kept apart so that their exact forms
// can be checked with chosen figures. Each writes into buf (always
// terminated) and returns buf.

// A search time in centiseconds as the result and status lines show it:
// "  %6.2f" seconds below one minute, "  %3d:%02d" minutes and seconds above.
char* format_line_time(unsigned t, char* buf, size_t size);

// "Search time: ..." up to the newline of the statistics block. A time of 0
// has no meaningful rate, so the rate is replaced by a note.
char* format_search_time(unsigned t, unsigned nodes, char* buf, size_t size);

// The result line in terminal form, without the trailing newline.
char* format_result_terminal(int depth, char ch, unsigned maxply, unsigned maxqply, unsigned t,
                             int score, unsigned nodes, const char* pv, char* buf, size_t size);

// The status line in terminal form, without the trailing carriage return.
char* format_thinking_terminal(int depth, unsigned maxply, unsigned maxqply, unsigned t,
                               unsigned nodes, int moveno, bool black, const char* san, int move_no,
                               int nr_moves, char* buf, size_t size);

// Moves to mate of a mate score, signed as UCI shows it: positive when the
// side to move mates, negative when it is mated. 0 for other scores.
int mate_moves(int score);
// A score in the xboard form: mate in N moves is 100000 + N, being mated
// in N moves -100000 - N; other scores unchanged.
int xboard_score(int score);
// The UCI score field: "cp <x>" or "mate <n>".
char* format_uci_score(int score, char* buf, size_t size);

// UCI lines have a stream of their own (by default stdout), so that in UCI
// mode every other line can be sent elsewhere. One lock orders the lines of
// the search thread and the shell.
void set_uci_stream(FILE* stream);
int uci_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
