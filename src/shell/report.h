// The search's output: what it tells as records, written as the terminal,
// xboard and UCI lines (thinking header, result and status lines with the
// principal variation, the statistics block and the overall averages), and
// the rule of which line is written when.
#ifndef TARNWICK_SHELL_REPORT_H
#define TARNWICK_SHELL_REPORT_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "search/observer.h"

class EvaluationCache;
class PawnHashTable;

// The form of the output, chosen by the shell.
enum class Protocol : int { TERMINAL = 0, XBOARD = 1, UCI = 2 };

// Text pieces of the search output, kept apart so that their exact forms
// can be checked with chosen figures. Each writes into buf (always
// terminated) and returns buf.

// A search time in centiseconds as the result and status lines show it:
// "  %6.2f" seconds below one minute, "  %3d:%02d" minutes and seconds above.
char* format_line_time(unsigned t, char* buf, size_t size);

// "Search time: ..." up to the newline of the statistics block. A time of 0
// has no meaningful rate, so the rate is replaced by a note.
char* format_search_time(unsigned t, uint64_t nodes, char* buf, size_t size);

// The result line in terminal form, without the trailing newline.
char* format_result_terminal(int depth, char ch, unsigned maxply, unsigned maxqply, unsigned t,
                             int score, uint64_t nodes, const char* pv, char* buf, size_t size);

// The status line in terminal form, without the trailing carriage return.
char* format_thinking_terminal(int depth, unsigned maxply, unsigned maxqply, unsigned t,
                               uint64_t nodes, int moveno, bool black, const char* san, int move_no,
                               int nr_moves, char* buf, size_t size);

// Moves to mate of a mate score, signed as UCI shows it: positive when the
// side to move mates, negative when it is mated. 0 for other scores.
int mate_moves(int score);
// A score in the xboard form: mate in N moves is 100000 + N, being mated
// in N moves -100000 - N; other scores unchanged.
int xboard_score(int score);
// The UCI score field: "cp <x>" or "mate <n>".
char* format_uci_score(int score, char* buf, size_t size);

// A line's moves from its root in SAN, with move numbers; the first move
// marked "!!" when the line failed high ('+'), "??" when it failed low
// ('-'), and " [...]" at the end of a line cut short.
std::string pv_san(const LineRecord& line, char bound);
// The same moves in coordinates, for UCI.
std::string pv_coordinates(const LineRecord& line);

// The "stat01" line of the xboard protocol's "." command, with its newline.
// `root`, the position analysed, writes a Chess960 castling move as the
// king taking its rook; without it the move is in plain coordinates.
std::string format_status_line(const StatusRecord& s, const Board* root = nullptr);

// The statistics block of a search and the averages over the searches.
void print_statistics(const SummaryRecord& r);

// The tables' size and usage ("hash", "pawnhash", "evalcache"), and their
// counters as the statistics block shows them.
void print_info(const HashTable& t, FILE* stream);
void print_statistics(const HashTable& t, FILE* stream);
void print_info(const PawnHashTable& t, FILE* stream);
void print_statistics(const PawnHashTable& t, FILE* stream);
void print_info(const EvaluationCache& c, FILE* stream);
void print_statistics(const EvaluationCache& c, FILE* stream);
// The evaluator's counts, then those of its tables.
void print_statistics(const Evaluator& ev, FILE* stream);
// An evaluation's parts, for the engine playing engine_side (-1: none).
void print_eval(Evaluator& ev, const Board& board, int engine_side, FILE* stream);

// UCI lines have a stream of their own (by default stdout), so that in UCI
// mode every other line can be sent elsewhere. One lock orders the lines of
// the search thread and the shell.
void set_uci_stream(FILE* stream);
int uci_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The shell's observer of its search: writes what the search tells in the
// form of the protocol in use. Its settings change from the shell's thread
// while a background search tells (relaxed atomics: the search need only
// see a change soon).
class Reporter : public SearchObserver {
 public:
  void set_protocol(Protocol p) { protocol.store(static_cast<int>(p), std::memory_order_relaxed); }
  void set_xboard(bool on) { set_protocol(on ? Protocol::XBOARD : Protocol::TERMINAL); }
  Protocol get_protocol() const {
    return static_cast<Protocol>(protocol.load(std::memory_order_relaxed));
  }
  // post/nopost: the thinking lines.
  void set_showthinking(bool on) { showthinking.store(on, std::memory_order_relaxed); }
  bool get_showthinking() const { return showthinking.load(std::memory_order_relaxed); }
  // Whether terminal output may redraw its line with carriage returns; off
  // when standard output is a file or pipe, where such codes are litter.
  void set_line_editing(bool on) { line_editing.store(on, std::memory_order_relaxed); }

  void root_eval(const RootEvalRecord& r) override;
  void started() override;
  bool wants_line(const LineRecord& r) override;
  void line(const LineRecord& r) override;
  void root_move(const ProgressRecord& r) override;
  void progress(const ProgressRecord& r) override;
  void root_done() override;
  void finished(const SummaryRecord& r) override;

  // The averages over the searches whose statistics were shown.
  void update_overall_statistics(const SummaryRecord& r);
  void print_overall_statistics() const;
  // The time of the next status line (centiseconds into the search).
  unsigned get_next_status() const { return next_status; }

  // The single lines, as the rule writes them.
  void print_header();
  void clear_line();
  void print_result_terminal(const LineRecord& r, char bound);
  void print_result_xboard(const LineRecord& r, char bound);
  void print_result_uci(const LineRecord& r);
  void print_thinking(const ProgressRecord& r);

 private:
  void print_thinking_terminal(const ProgressRecord& r);
  static std::string uci_figures(const SearchFigures& f);

  std::atomic<int> protocol{static_cast<int>(Protocol::TERMINAL)};
  std::atomic<bool> showthinking{false};
  std::atomic<bool> line_editing{true};
  unsigned next_status = 0;
  uint64_t overall_knodes = 0;
  uint32_t overall_time = 0, overall_depth = 0, overall_searches = 0;
};

#endif
