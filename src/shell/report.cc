/*
 * Turns what a search reports into text for the terminal, an xboard interface or a UCI interface.
 * The free functions build the pieces: formatters fill a caller's buffer, others return strings or
 * print table statistics. The Reporter methods choose among them by get_protocol(), showthinking
 * and verbosity. wants_line decides whether a line is worth showing and line prints it without
 * asking again; root_move and progress give signs of life, paced by the shared next_status, which
 * started resets. finished prints the statistics and adds to the running totals. Times are in
 * hundredths of a second throughout.
 */
#include "shell/report.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <mutex>

#include "eval/eval.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "game/clock.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "util/debug.h"
#include "util/util.h"

// Appends printf-style text to buf without overrunning it.
static void append(char* buf, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// buf must already hold a terminated string, since its length marks where the new text goes;
// callers therefore begin with snprintf. Text that does not fit is cut, and the result stays
// terminated.
static void append(char* buf, size_t size, const char* format, ...) {
  size_t len = strlen(buf);
  // With no room beyond the terminator there is nothing to add. The test is written as len + 1 so
  // that size - len below cannot wrap around.
  if (len + 1 >= size) return;
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf + len, size - len, format, ap);
  va_end(ap);
}

// Both forms are eight characters wide, so the columns after the time stay aligned. 5999 gives
// "59.99"; 6150 gives "1:01", the fraction of a second being dropped.
char* format_line_time(unsigned t, char* buf, size_t size) {
  if (t < 6000) snprintf(buf, size, "  %6.2f", t / 100.0);
  else snprintf(buf, size, "  %3d:%02d", (int)(t / 6000), (int)((t % 6000) / 100));
  return buf;
}

// The text ends with a newline in either case, so callers print it as it is.
char* format_search_time(unsigned t, uint64_t nodes, char* buf, size_t size) {
  if (t < 6000) snprintf(buf, size, "Search time: %.2fs", t / 100.0);
  else snprintf(buf, size, "Search time: %d:%02d", (int)(t / 6000), (int)((t % 6000) / 100));
  // Time 0 is kept out of the division. 3,000,000 nodes in t = 150 are 1.5 s, hence 2000k nodes/s.
  if (t > 0) append(buf, size, " (%.0fk nodes/s)\n", (double)nodes / (t / 100.0) / 1000);
  else append(buf, size, " (too short to measure nodes/s)\n");
  return buf;
}

// The columns follow the heading of print_header. The score is in hundredths, so 35 shows as 0.35.
// The variation comes last: when the buffer is too small for a long one, its tail is what gets
// lost.
char* format_result_terminal(int depth, char ch, unsigned maxply, unsigned maxqply, unsigned t,
                             int score, uint64_t nodes, const char* pv, char* buf, size_t size) {
  char time[32];
  snprintf(buf, size, "%2d%c   %2d/%2d", depth, ch, (int)maxply, (int)maxqply);
  append(buf, size, "%s", format_line_time(t, time, sizeof(time)));
  // 64 bits: a long analysis passes 2^32 nodes.
  append(buf, size, " %7.2f  %9" PRIu64 "  ", score / 100.0, nodes);
  append(buf, size, "%s", pv);
  return buf;
}

// Same layout as a result line, with "?" where the bound would stand, so that a status line and
// the results above it line up. moveno is the game's move number; move_no and nr_moves tell how
// far the root's move list has been worked through.
char* format_thinking_terminal(int depth, unsigned maxply, unsigned maxqply, unsigned t,
                               uint64_t nodes, int moveno, bool black, const char* san, int move_no,
                               int nr_moves, char* buf, size_t size) {
  char time[32];
  snprintf(buf, size, "%2d?   %2d/%2d", depth, (int)maxply, (int)maxqply);
  append(buf, size, "%s", format_line_time(t, time, sizeof(time)));
  // Ten blanks stand in for the score, which takes 1 + 7 + 2 characters in a result line.
  append(buf, size, "          %9" PRIu64 "  ", nodes);
  append(buf, size, "%d. %s%s", moveno, black ? "... " : "", san);
  append(buf, size, " (%d/%d)", move_no, nr_moves);
  return buf;
}

// Full moves to mate, positive when the side the score belongs to gives it, negative when it is
// mated, and 0 for an ordinary score. MATE_VALUE - 3 gives (3 + 1) / 2 = 2.
int mate_moves(int score) {
  // A mate found at ply p scores MATE_VALUE - p: the mating side moves at
  // the odd plies, the mated side is to move at the even ones.
  if (score >= MATE_THRESHOLD) return (MATE_VALUE - score + 1) / 2;
  // The mated side's plies are even: -(MATE_VALUE - 4) leaves 4, and (4 + 1) / 2 = 2 makes it -2.
  if (score <= -MATE_THRESHOLD) return -((MATE_VALUE + score + 1) / 2);
  return 0;
}

// xboard takes mates as numbers beyond 100000. n carries its own sign, so adding it moves away
// from zero on both sides: mate in 2 is 100002, being mated in 2 is -100002.
int xboard_score(int score) {
  int n = mate_moves(score);
  if (n > 0) return 100000 + n;
  if (n < 0) return -100000 + n;
  return score;
}

// UCI counts a mate in moves, not plies, which is why the score goes through mate_moves first.
char* format_uci_score(int score, char* buf, size_t size) {
  int n = mate_moves(score);
  if (n != 0) snprintf(buf, size, "mate %d", n);
  else snprintf(buf, size, "cp %d", score);
  return buf;
}

// nullptr stands for stdout. Read and written under uci_mutex.
static FILE* uci_stream = nullptr;
// Also held while a line is written, so that lines from different threads do not mix.
static std::mutex uci_mutex;

// nullptr goes back to stdout. The stream is neither closed nor flushed here; it has to stay open
// for as long as it is set.
void set_uci_stream(FILE* stream) {
  std::lock_guard<std::mutex> lock(uci_mutex);
  uci_stream = stream;
}

// Writes one message; the format has to bring its own newline. Returns what vfprintf returns,
// negative on an output error.
int uci_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::lock_guard<std::mutex> lock(uci_mutex);
  FILE* f = uci_stream != nullptr ? uci_stream : stdout;
  int n = vfprintf(f, format, ap);
  // An interface usually reads through a pipe, where stdio would otherwise hold the line back
  // until its buffer fills.
  fflush(f);
  va_end(ap);
  return n;
}

// ------------------------------------------------------------ lines

static const char BLANK_LINE[] =
    "                                                                               ";  // 79 blanks

// The variation in standard notation, which depends on the position, so a copy of the root is
// played forward. Needs a root and at least one move: pv[0] is read unconditionally. With Black to
// move at move 12 the text starts "12. ... ", and the next White move is preceded by "13. ".
std::string pv_san(const LineRecord& line, char bound) {
  Board board = *line.root;
  Move move = line.pv[0];
  char buf[64];
  snprintf(buf, sizeof(buf), "%d. %s", board.get_moveno(), board.get_side() == BLACK ? "... " : "");
  std::string text = buf;
  text += move.san(board);
  if (bound == '+') text += "!!";
  else if (bound == '-') text += "??";
  for (unsigned i = 1; i < line.pv_length; i++) {
    // The previous move is made before the next is named, since san() needs the position in which
    // a move is played. The last move is never made.
    board.make_move(move);
    move = line.pv[i];
    text += ' ';
    if (board.get_side() == WHITE) text += std::to_string(board.get_moveno()) + ". ";
    text += move.san(board);
  }
  if (line.pv_cut) text += " [...]";
  return text;
}

// Unlike pv_san this accepts a missing root, falling back to the move's own notation, and an empty
// variation, which gives an empty string.
std::string pv_coordinates(const LineRecord& line) {
  std::string text;
  // The root's notation serves the whole line: castling rooks never move.
  for (unsigned i = 0; i < line.pv_length; i++) {
    if (i > 0) text += ' ';
    text += line.root != nullptr ? line.root->move_text(line.pv[i]) : line.pv[i].str();
  }
  return text;
}

std::string format_status_line(const StatusRecord& s, const Board* root) {
  char buf[96];
  // At their longest the label, five numbers and spaces come to 75 characters, so 96 hold them.
  snprintf(buf, sizeof(buf), "stat01: %u %" PRIu64 " %d %d %d", s.time, s.nodes, s.depth, s.left,
           s.total);
  std::string line = buf;
  // A zero move means none is being searched; the line then ends after the counts.
  if ((uint32_t)s.move != 0) {
    line += ' ';
    line += root != nullptr ? root->move_text(s.move) : s.move.str();
  }
  line += '\n';
  return line;
}

// stats and evaluator must be set; hashtable may be null, and its lines are then left out.
void print_statistics(const SummaryRecord& r) {
  const SearchStats& s = *r.stats;
  const uint64_t n = s.nodes(), fw = s.fw_nodes, q = s.q_nodes;
  // The quotients are at most 100; n * 100 stays far from 2^64.
  unsigned fw_pct = n ? (unsigned)(fw * 100 / n) : 0;
  unsigned q_pct = n ? (unsigned)(q * 100 / n) : 0;
  printf("Nodes searched: %" PRIu64 " (full-width: %" PRIu64 " (%u%%), quiescence: %" PRIu64
         " (%u%%))\n",
         n, fw, fw_pct, q, q_pct);
  char buf[128];
  printf("%s", format_search_time(r.time, n, buf, sizeof(buf)));
  printf("Cutoffs: beta: %ld, null: %ld, fut: %ld/%ld, razor: %ld\n", (long)s.beta_cutoffs,
         (long)s.null_cutoffs, (long)s.futility_prunes, (long)s.ext_futility,
         (long)s.razor_cutoffs);
  if (s.fw_expanded > 0)
    printf("Average branching factor in full-width search: %.2f\n",
           (double)s.fw_moves / s.fw_expanded);
  if (s.q_expanded > 0)
    printf("Average branching factor in quiescence search: %.2f\n",
           (double)s.q_moves / s.q_expanded);
  if (r.hashtable) print_statistics(*r.hashtable, stdout);
  print_statistics(*r.evaluator, stdout);
}

// ------------------------------------------------------------ tables

static unsigned long percent(uint64_t part, uint64_t whole) {
  // Rounds down, so 999 of 1000 reads 99; an empty whole gives 0 instead of a division by zero.
  return whole ? (unsigned long)(part * 100 / whole) : 0;
}

void print_info(const HashTable& t, FILE* stream) {
  const size_t size = t.get_size();
  fprintf(stream, "Hash table size: %lu entries (%.1f MiB)\n", (unsigned long)size,
          (double)size * HashTable::ENTRY_SIZE / 1048576);
  const uint64_t u = t.get_used();
  fprintf(stream, "Hash table usage: %lu entries (%lu%%)\n", (unsigned long)u, percent(u, size));
  const char* name = nullptr;
  // A new scheme needs a case here, or name stays null. The second name mirrors put(): an entry of
  // the current search gives way to one of equal depth, not to a shallower one.
  switch (t.get_replacement_scheme()) {
    case HashTable::SCHEME_ALWAYS: name = "always replace"; break;
    case HashTable::SCHEME_DEPTH: name = "same depth or deeper"; break;
    default: BUG("replacement_scheme = %d", t.get_replacement_scheme());
  }
  fprintf(stream, "Hash table replacement scheme: %s\n", name);
}

// Hits and cutoffs are both shown as shares of the probes. The first collision figure counts
// stores that displaced another position's entry, the second probes whose key matched but whose
// move was not valid on the board. Helper threads' counts are included once add_tally has run.
void print_statistics(const HashTable& t, FILE* stream) {
  const uint64_t u = t.get_used();
  const uint64_t p = t.get_probes(), h = t.get_hits(), c = t.get_cutoffs();
  fprintf(stream, "Hash table entries: %lu (%lu%% full)\n", (unsigned long)u,
          percent(u, t.get_size()));
  if (p > 0)
    fprintf(stream, "Hash table probes: %lu, hits: %lu/%lu (%lu%%/%lu%%)\n", (unsigned long)p,
            (unsigned long)h, (unsigned long)c, percent(h, p), percent(c, p));
  fprintf(stream, "Hash table collisions: %lu/%lu\n", (unsigned long)t.get_collisions(),
          (unsigned long)t.get_move_collisions());
}

// The size and usage lines of the evaluation's tables, entries of
// entry_bytes each.
static void print_table_info(const char* name, unsigned size, unsigned used, uint64_t entry_bytes,
                             FILE* stream) {
  fprintf(stream, "%s size: %lu entries (%.1f MiB)\n", name, (unsigned long)size,
          (float)((uint64_t)size * entry_bytes) / 1048576.0f);
  fprintf(stream, "%s usage: %lu entries (%lu%%)\n", name, (unsigned long)used,
          table_percent(used, size));
}

// The first line of an evaluation table's statistics.
static void print_table_entries(const char* name, unsigned size, unsigned used, FILE* stream) {
  fprintf(stream, "%s entries: %lu (%lu%% full)\n", name, (unsigned long)used,
          table_percent(used, size));
}

void print_info(const PawnHashTable& t, FILE* stream) {
  print_table_info("Pawn hash table", t.get_size(), t.get_used(), sizeof(PawnHashEntry), stream);
}

void print_statistics(const PawnHashTable& t, FILE* stream) {
  const uint64_t probes = t.get_probes();
  print_table_entries("Pawn hash table", t.get_size(), t.get_used(), stream);
  if (probes != 0)
    fprintf(stream, "Pawn hash table probes: %lu, hits: %lu/%lu (%lu%%/%lu%%)\n",
            (unsigned long)probes, (unsigned long)t.get_hits(), (unsigned long)t.get_phase_hits(),
            table_percent(t.get_hits(), probes), table_percent(t.get_phase_hits(), probes));
  fprintf(stream, "Pawn hash table collisions: %lu\n", (unsigned long)t.get_collisions());
}

void print_info(const EvaluationCache& c, FILE* stream) {
  print_table_info("Evaluation cache", c.get_size(), c.get_used(), EvaluationCache::SIZEOF_ENTRY,
                   stream);
}

void print_statistics(const EvaluationCache& c, FILE* stream) {
  const uint64_t probes = c.get_probes();
  print_table_entries("Evaluation cache", c.get_size(), c.get_used(), stream);
  if (probes != 0)
    fprintf(stream, "Evaluation cache probes: %lu, hits: %lu (%lu%%)\n", (unsigned long)probes,
            (unsigned long)c.get_hits(), table_percent(c.get_hits(), probes));
  fprintf(stream, "Evaluation cache collisions: %lu\n", (unsigned long)c.get_collisions());
}

// An evaluator may run without either table, and the statistics of an absent one are skipped.
void print_statistics(const Evaluator& ev, FILE* stream) {
  fprintf(stream, "Evaluations: %lu/%lu/%lu\n", (unsigned long)ev.get_nr_evals(),
          (unsigned long)ev.get_nr_full_evals(), (unsigned long)ev.get_nr_control_evals());
  if (ev.get_pawnhashtable() != nullptr) print_statistics(*ev.get_pawnhashtable(), stream);
  if (ev.get_evalcache() != nullptr) print_statistics(*ev.get_evalcache(), stream);
}

// "material difference" is the plain subtraction, while "material balance" is the evaluator's own
// figure and may differ from it.
void print_eval(Evaluator& ev, const Board& board, int engine_side, FILE* stream) {
  const Evaluator::Breakdown b = ev.breakdown(board, engine_side);
  const int white = b.material[WHITE], black = b.material[BLACK];
  fprintf(stream, "material: %d/%d\n", white, black);
  fprintf(stream, "material difference: %d\n", white - black);
  fprintf(stream, "material balance: %d\n", b.balance);
  fprintf(stream, "phase: %u\n", (unsigned)b.phase);
  fprintf(stream, "draw: %s\n", "no");
  fprintf(stream, "myside: %s\n",
          b.myside == WHITE   ? "white"
          : b.myside == BLACK ? "black"
                              : "none");
  fprintf(stream, "scoring plugins:\n");
  for (unsigned i = 0; i < b.nr_terms; i++)
    fprintf(stream, "\t%s: %d/%d\n", b.terms[i].name, b.terms[i].white, b.terms[i].black);
  fprintf(stream, "scoring plugins2:\n");
  fprintf(stream, "\t%s: %d/%d\n", b.control.name, b.control.white, b.control.black);
}

// ------------------------------------------------------------ Reporter

void Reporter::print_header() {
  printf("Depth   Ply    Time   Score      Nodes  Principal-Variation\n");
}

void Reporter::clear_line() {
  // Overwrites the line with blanks and returns to its start. With 79 of them the cursor does not
  // wrap on an 80-column terminal.
  if (line_editing) atomic_printf("\r%s\r", BLANK_LINE);
}

void Reporter::print_result_terminal(const LineRecord& r, char bound) {
  char line[1280];
  const std::string pv = pv_san(r, bound);
  format_result_terminal(r.depth, bound, r.maxply + 1, r.maxqply + 1, r.time, r.shown_score,
                         r.nodes, pv.c_str(), line, sizeof(line));
  // One write, so that no other output lands between the erase and the line.
  if (line_editing) atomic_printf("\r%s\r%s\n", BLANK_LINE, line);
  else atomic_printf("%s\n", line);
  fflush(stdout);
}

void Reporter::print_result_xboard(const LineRecord& r, char bound) {
  const std::string pv = pv_san(r, bound);
  atomic_printf("%d %d %u %" PRIu64 " %s\n", r.depth, xboard_score(r.shown_score), r.time, r.nodes,
                pv.c_str());
  fflush(stdout);
}

// Reached from root_move at each new root move and from progress when a status is due. Below
// verbosity 3 nothing shows in the first three seconds.
void Reporter::print_thinking(const ProgressRecord& r) {
  // Set before the early returns, so that a suppressed line also postpones progress()'s next
  // attempt by five seconds.
  next_status = r.time + 500;
  if (verbosity <= 2 && r.time <= 299) return;
  // An xboard interface asks for its status line with "." when it wants one;
  // unasked, the line is noise in its engine output.
  if (get_protocol() == Protocol::XBOARD) return;
  print_thinking_terminal(r);
}

void Reporter::print_thinking_terminal(const ProgressRecord& r) {
  // A status line overwritten in place means nothing without a terminal.
  if (!line_editing) return;
  const Board& board = *r.root;
  char line[512];
  format_thinking_terminal(r.depth, r.maxply + 1, r.maxqply + 1, r.time, r.nodes,
                           board.get_moveno(), board.get_side() == BLACK, r.move.san(board).c_str(),
                           r.move_no + 1, r.moves, line, sizeof(line));
  // The closing return leaves the cursor at the start of the line, ready for the next status or
  // result to overwrite it.
  atomic_printf("\r%s\r%s\r", BLANK_LINE, line);
  fflush(stdout);
}

void Reporter::update_overall_statistics(const SummaryRecord& r) {
  // Whole thousands are kept per search, so 2999 nodes add 2.
  overall_knodes += r.stats->nodes() / 1000;
  overall_time += r.time;
  // A search without a completed depth still counts towards the speed but would distort the
  // average depth.
  if (r.depth > 0) {
    overall_depth += r.depth;
    overall_searches++;
  }
}

void Reporter::print_overall_statistics() const {
  // Thousands of nodes per hundredth of a second, times 100: 5000 in a time of 250 give 2000k.
  if (overall_time > 0) printf("Average nps: %.0fk\n", (double)overall_knodes / overall_time * 100);
  if (overall_searches > 0)
    printf("Average search depth: %d\n", (int)(overall_depth / overall_searches));
}

// The figures every UCI progress line carries.
std::string Reporter::uci_figures(const SearchFigures& f) {
  const uint64_t nodes = f.nodes;
  // 1,000,000 nodes in a time of 250 give 400,000 a second; at time 0 the speed is sent as 0.
  const uint64_t nps = f.time > 0 ? nodes * 100 / f.time : 0;
  char buf[128];
  // UCI wants milliseconds, hence the time multiplied by ten.
  snprintf(buf, sizeof(buf), "nodes %" PRIu64 " nps %" PRIu64 " time %u hashfull %u", nodes, nps,
           f.time * 10, f.hashfull);
  return buf;
}

void Reporter::print_result_uci(const LineRecord& r) {
  char sc[32];
  format_uci_score(r.shown_score, sc, sizeof(sc));
  // A fail high proves the score is at least this much, so it is a lower bound; a fail low gives
  // an upper one.
  const char* bound = r.bound == '+' ? " lowerbound" : r.bound == '-' ? " upperbound" : "";
  unsigned seldepth = r.maxply > r.maxqply ? r.maxply : r.maxqply;
  char multi[24] = "";
  // The field is left out when a single line is searched.
  if (r.lines > 1) snprintf(multi, sizeof(multi), " multipv %d", r.multipv);
  uci_printf("info depth %d seldepth %u%s score %s%s %s pv %s\n", r.depth, seldepth, multi, sc,
             bound, uci_figures(r).c_str(), pv_coordinates(r).c_str());
}

// ------------------------------------------------------------ the rule

void Reporter::root_eval(const RootEvalRecord& r) {
  if (verbosity >= 2) {
    printf("===================================================\n");
    printf("Root node evaluation: %.2f\n", r.score / 100.0);
    print_eval(*r.evaluator, *r.board, r.myside, stdout);
    printf("---------------------------------------------------\n");
    // Printing works on a copy, leaving the search's own clock alone.
    Clock clock = *r.clock;
    clock.print(stdout);
    printf("===================================================\n");
  } else if (verbosity >= 1) {
    printf("Root node evaluation: %.2f\n", r.score / 100.0);
  }
}

void Reporter::started() {
  // A value left from a longer search would silence the status of the next one until its time
  // caught up.
  next_status = 0;
  if (showthinking && get_protocol() == Protocol::TERMINAL) print_header();
}

// r.iteration tells a finished iteration from a new best move found within one. showthinking does
// not affect UCI, which is asked about first in both cases.
bool Reporter::wants_line(const LineRecord& r) {
  const Protocol p = get_protocol();
  if (r.iteration) {
    // The terminal shows the short early iterations only when asked.
    if (p == Protocol::UCI) return true;
    if (!showthinking) return false;
    if (p == Protocol::XBOARD) return true;
    // At low verbosity a line from the first second is hidden unless it announces a winning mate;
    // being mated does not lift the limit.
    return verbosity >= 2 || r.time >= 100 || r.score >= MATE_THRESHOLD;
  }
  // UCI hears of a change of the best move; the first move of an
  // iteration is the old best, reported with the iteration, and the first
  // iteration only orders the moves.
  if (p == Protocol::UCI) return r.depth >= 2 && r.move_no > 0;
  if (!showthinking) return false;
  if (p == Protocol::XBOARD) return verbosity >= 2;
  return verbosity >= 2 || (r.depth >= 2 && (r.time >= 100 || r.score >= MATE_THRESHOLD));
}

void Reporter::line(const LineRecord& r) {
  // A new best move within an iteration has no bound of its own to show.
  const char bound = r.iteration ? r.bound : ' ';
  switch (get_protocol()) {
    case Protocol::UCI: print_result_uci(r); break;
    case Protocol::XBOARD: print_result_xboard(r, bound); break;
    case Protocol::TERMINAL: print_result_terminal(r, bound); break;
  }
}

// UCI hears nothing in the first second, when moves change too fast to be of use. move_no counts
// from 0, the protocol from 1.
void Reporter::root_move(const ProgressRecord& r) {
  if (get_protocol() == Protocol::UCI) {
    if (r.time >= 100)
      uci_printf("info currmove %s currmovenumber %d\n",
                 (r.root != nullptr ? r.root->move_text(r.move) : r.move.str()).c_str(),
                 r.move_no + 1);
  } else if (showthinking) {
    print_thinking(r);
  }
}

void Reporter::progress(const ProgressRecord& r) {
  if (get_protocol() == Protocol::UCI) {
    // At most one line a second: calls at 100, 130 and 205 print at 100 and 205, after which the
    // next is due at 305.
    if (r.time >= 100 && r.time >= next_status) {
      next_status = r.time + 100;
      uci_printf("info depth %d %s\n", r.depth, uci_figures(r).c_str());
    }
  } else if (showthinking && r.time >= next_status) {
    // print_thinking moves next_status on by itself.
    print_thinking(r);
  }
}

void Reporter::root_done() {
  // The terminal's status line is erased in place.
  if (get_protocol() == Protocol::TERMINAL) clear_line();
}

void Reporter::finished(const SummaryRecord& r) {
  if (verbosity >= 1 || (showthinking && get_protocol() == Protocol::TERMINAL)) {
    print_statistics(r);
    // The totals take in this search before the averages are printed, and a search whose
    // statistics are not shown does not enter them.
    update_overall_statistics(r);
    print_overall_statistics();
  }
}
