// The search's output: thinking header, result and status lines with the
// principal variation in the terminal, xboard and UCI forms, the statistics
// block and the overall averages, and the rule of when each is written.
#include "search/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <mutex>

#include "game/game.h"
#include "search/hash.h"
#include "search/search.h"
#include "util/debug.h"
#include "util/util.h"

// Appends printf-style text to buf without overrunning it.
static void append(char* buf, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
static void append(char* buf, size_t size, const char* format, ...) {
  size_t len = strlen(buf);
  // The buffer must already hold a terminated string, since the length is measured from it. With 7
  // characters in a buffer of 8 there is room for the terminator alone, and the call leaves the
  // text as it is.
  if (len + 1 >= size) return;
  va_list ap;
  va_start(ap, format);
  // The room passed on counts the terminator, so longer text is cut at the end of the buffer and
  // stays terminated.
  vsnprintf(buf + len, size - len, format, ap);
  va_end(ap);
}

char* format_line_time(unsigned t, char* buf, size_t size) {
  // Both forms are eight characters wide, which keeps the columns in line: 5999 gives "   59.99"
  // and 12345 gives "    2:03", the odd centiseconds dropped.
  if (t < 6000) snprintf(buf, size, "  %6.2f", t / 100.0);
  else snprintf(buf, size, "  %3d:%02d", (int)(t / 6000), (int)((t % 6000) / 100));
  return buf;
}

char* format_search_time(unsigned t, unsigned nodes, char* buf, size_t size) {
  if (t < 6000) snprintf(buf, size, "Search time: %.2fs", t / 100.0);
  else snprintf(buf, size, "Search time: %d:%02d", (int)(t / 6000), (int)((t % 6000) / 100));
  // Centiseconds become seconds before the division: 500000 nodes in 250 centiseconds are 500000 /
  // 2.5 / 1000 = 200k nodes/s. At 0 this would divide by zero.
  if (t > 0) append(buf, size, " (%.0fk nodes/s)\n", nodes / (t / 100.0) / 1000);
  else append(buf, size, " (too short to measure nodes/s)\n");
  return buf;
}

char* format_result_terminal(int depth, char ch, unsigned maxply, unsigned maxqply, unsigned t,
                             int score, unsigned nodes, const char* pv, char* buf, size_t size) {
  char time[32];
  snprintf(buf, size, "%2d%c   %2d/%2d", depth, ch, (int)maxply, (int)maxqply);
  append(buf, size, "%s", format_line_time(t, time, sizeof(time)));
  // Unsigned: a long analysis passes 2^31 nodes.
  append(buf, size, " %7.2f  %9u  ", score / 100.0, nodes);
  // The variation goes in last, so that a buffer too small cuts its tail and not the figures.
  append(buf, size, "%s", pv);
  return buf;
}

char* format_thinking_terminal(int depth, unsigned maxply, unsigned maxqply, unsigned t,
                               unsigned nodes, int moveno, bool black, const char* san, int move_no,
                               int nr_moves, char* buf, size_t size) {
  char time[32];
  snprintf(buf, size, "%2d?   %2d/%2d", depth, (int)maxply, (int)maxqply);
  append(buf, size, "%s", format_line_time(t, time, sizeof(time)));
  // The ten blanks take the place of the result line's score column (a blank, seven characters,
  // two blanks), so the node counts of both lines stand under each other.
  append(buf, size, "          %9u  ", nodes);
  append(buf, size, "%d. %s%s", moveno, black ? "... " : "", san);
  append(buf, size, " (%d/%d)", move_no, nr_moves);
  return buf;
}

int mate_moves(int score) {
  // A mate found at ply p scores MATE_VALUE - p: the mating side moves at
  // the odd plies, the mated side is to move at the even ones.
  if (score >= MATE_THRESHOLD) return (MATE_VALUE - score + 1) / 2;
  // Worked through: MATE_VALUE - 3 gives (3 + 1) / 2 = 2 moves for the mating side, and
  // -MATE_VALUE + 4 gives -((4 + 1) / 2) = -2 for the mated one, the odd half dropped.
  if (score <= -MATE_THRESHOLD) return -((MATE_VALUE + score + 1) / 2);
  return 0;
}

int xboard_score(int score) {
  int n = mate_moves(score);
  if (n > 0) return 100000 + n;
  // n is negative here already, so adding it moves away from zero: -2 becomes -100002.
  if (n < 0) return -100000 + n;
  return score;
}

char* format_uci_score(int score, char* buf, size_t size) {
  // A count of 0 marks an ordinary score, so one test picks the form of the field.
  int n = mate_moves(score);
  if (n != 0) snprintf(buf, size, "mate %d", n);
  else snprintf(buf, size, "cp %d", score);
  return buf;
}

// Null stands for stdout. Read and written only under uci_mutex.
static FILE* uci_stream = nullptr;
static std::mutex uci_mutex;

void set_uci_stream(FILE* stream) {
  // Taking the lock lets a line being written finish on the old stream first. The old stream is
  // neither flushed nor closed here; it stays the caller's.
  std::lock_guard<std::mutex> lock(uci_mutex);
  uci_stream = stream;
}

int uci_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  // Held over both the write and the flush, so that lines from two threads cannot mix.
  std::lock_guard<std::mutex> lock(uci_mutex);
  FILE* f = uci_stream != nullptr ? uci_stream : stdout;
  int n = vfprintf(f, format, ap);
  // A pipe is normally fully buffered, and without the flush the interface would wait for lines
  // already written.
  fflush(f);
  va_end(ap);
  return n;
}

// ------------------------------------------------------------ Search

static const char BLANK_LINE[] =
    "                                                                               ";  // 79 blanks

unsigned Search::elapsed_time() { return clock.get_elapsed_time(); }

void Search::print_header() {
  printf("Depth   Ply    Time   Score      Nodes  Principal-Variation\n");
}

void Search::clear_line() {
  // The first return goes to the start of the line, the blanks cover it, and the second return
  // leaves the cursor where the next line begins.
  if (line_editing) atomic_printf("\r%s\r", BLANK_LINE);
}

// While one line of several is being shown its own first move counts; otherwise it is the root's
// best move.
Move Search::shown_move() const { return shown_line ? shown_line->pv[0] : tree[0]->get_best(); }

// Fills line with the moves that follow the shown move, not that move itself, and returns their
// number. The collected variation is used first, then the table is followed from position to
// position. PV_SHOWN bounds the loop even if the table's moves lead round in a circle.
unsigned Search::pv_line(int depth, Move (&line)[PV_SHOWN]) {
  const Node& root = *tree[0];
  const Move* pv = shown_line ? shown_line->pv : root.pv;
  const unsigned pv_length = shown_line ? shown_line->pv_length : root.pv_length;
  Board board = tree.get_rootboard();
  // With collected at 1 the test n + 1 < collected fails at once, and the whole continuation comes
  // from the table.
  Move move = shown_move();
  // The collected line belongs to this best move only if it starts with it.
  unsigned collected = pv_length > 0 && pv[0] == move ? pv_length : 1;
  unsigned n = 0;
  while (n < PV_SHOWN) {
    // The move found last is played on the local copy first, since its successor is looked up and
    // checked in the position after it.
    board.make_move(move);
    Move next;
    if (n + 1 < collected) {
      next = pv[n + 1];
      // A collected move that does not fit the position ends the line; the table is not asked in
      // its place.
      if (!next.is_valid(board) || !next.is_legal(board)) break;
    } else {
      // The probe validates every move it returns.
      if (!hashtable || (depth != 0 && (int)n >= depth - 1)) break;
      HashEntry entry;
      // Entries can be stored without a move, as the quiescence search does when it stands pat.
      // Such an entry ends the line. The depth test before it stops the table part at depth 6 once
      // five moves follow the first; depth 0 lifts that limit.
      if (!hashtable->probe(board, entry) || (uint32_t)entry.move == 0) break;
      next = entry.move;
    }
    line[n++] = next;
    move = next;
  }
  return n;
}

void Search::pv_text(int depth, char ch, char* buf, size_t size) {
  Board board = tree.get_rootboard();
  Move move = shown_move();
  Move line[PV_SHOWN];
  const unsigned n = pv_line(depth, line);

  // The move is written while the board still stands before it, because its short notation depends
  // on the position. Black to move gives "12... " in place of "12. ".
  snprintf(buf, size, "%d. %s%s", board.get_moveno(), board.get_side() == BLACK ? "... " : "",
           move.san(board).c_str());
  if (ch == '+') append(buf, size, "!!");
  else if (ch == '-') append(buf, size, "??");
  for (unsigned i = 0; i < n; i++) {
    // Plays the move already written, so that the next one is named in its own position. Only
    // White's moves then get a number.
    board.make_move(move);
    move = line[i];
    append(buf, size, " ");
    if (board.get_side() == WHITE) append(buf, size, "%d. ", board.get_moveno());
    append(buf, size, "%s", move.san(board).c_str());
  }
  // A full array cannot tell whether the line went on, so the mark is added whenever PV_SHOWN
  // moves were found.
  if (n == PV_SHOWN) append(buf, size, " [...]");
}

void Search::print_result_terminal(int depth, int score, char ch) {
  char pv[1024];
  char line[1280];
  pv_text(depth, ch, pv, sizeof(pv));
  // The plies are counted from 0 at the root, so one is added to show a number of plies. The 1280
  // bytes of line leave 256 for the columns beside the longest variation text.
  format_result_terminal(depth, ch, maxply + 1, maxqply + 1, elapsed_time(), shown_score(score),
                         (unsigned)all_nodes(), pv, line, sizeof(line));
  // One write, so that no other output lands between the erase and the line.
  if (line_editing) atomic_printf("\r%s\r%s\n", BLANK_LINE, line);
  else atomic_printf("%s\n", line);
  fflush(stdout);
}

void Search::print_result_xboard(int depth, int score, char ch) {
  char pv[1024];
  pv_text(depth, ch, pv, sizeof(pv));
  atomic_printf("%d %d %u %u %s\n", depth, xboard_score(shown_score(score)), elapsed_time(),
                (unsigned)all_nodes(), pv);
  fflush(stdout);
}

void Search::print_thinking(int depth) {
  unsigned t = elapsed_time();
  // Set before the early returns, so that a suppressed line also puts off the next periodic
  // attempt by five seconds: at 120 the next is due at 620. A new root move calls here without
  // waiting for it.
  next_status = t + 500;
  if (verbosity <= 2 && t <= 299) return;
  // An xboard interface asks for its status line with "." when it wants one;
  // unasked, the line is noise in its engine output.
  if (get_protocol() == Protocol::XBOARD) return;
  print_thinking_terminal(depth);
}

void Search::print_thinking_terminal(int depth) {
  // A status line overwritten in place means nothing without a terminal.
  if (!line_editing) return;
  const Node& root = *tree[0];
  Board board = tree.get_rootboard();
  char line[512];
  // The root move is named on the root position, and its zero-based place is raised by one for the
  // "(3/35)" form.
  format_thinking_terminal(
      depth, maxply + 1, maxqply + 1, elapsed_time(), (unsigned)all_nodes(), board.get_moveno(),
      board.get_side() == BLACK, root.get_current_move().san(board).c_str(),
      root.get_current_move_no() + 1, (int)root.get_movelist_size(), line, sizeof(line));
  // No newline: the closing return leaves the cursor at the start, and the next output overwrites
  // the line.
  atomic_printf("\r%s\r%s\r", BLANK_LINE, line);
  fflush(stdout);
}

void Search::print_statistics() {
  unsigned n = fw_nodes + q_nodes;
  // Widened before multiplying, because a count times 100 passes 32 bits from about 43 million
  // nodes. The shares are rounded down, so 1 and 2 of 3 nodes show as 33% and 66%.
  unsigned fw_pct = n ? (unsigned)((uint64_t)fw_nodes * 100 / n) : 0;
  unsigned q_pct = n ? (unsigned)((uint64_t)q_nodes * 100 / n) : 0;
  printf("Nodes searched: %ld (full-width: %lu (%u%%), quiescence: %lu (%u%%))\n", (long)n,
         (unsigned long)fw_nodes, fw_pct, (unsigned long)q_nodes, q_pct);
  char buf[128];
  // Uses the stored duration of the search, not the running clock, so elapsed must be set before
  // this is called.
  printf("%s", format_search_time(elapsed, n, buf, sizeof(buf)));
  // The two futility figures count different things: single moves skipped, then nodes two plies
  // from the horizon reduced to depth one.
  printf("Cutoffs: beta: %ld, null: %ld, fut: %ld/%ld, razor: %ld\n", (long)beta_cutoffs,
         (long)null_cutoffs, (long)futility_prunes, (long)ext_futility, (long)razor_cutoffs);
  if (fw_expanded > 0)
    printf("Average branching factor in full-width search: %.2f\n", (double)fw_moves / fw_expanded);
  if (q_expanded > 0)
    printf("Average branching factor in quiescence search: %.2f\n", (double)q_moves / q_expanded);
  if (hashtable) hashtable->print_statistics(stdout);
  evaluator.print_statistics(stdout);
}

void Search::update_overall_statistics() {
  // Whole thousands per search: 2500 nodes add 2, and a search below 1000 adds nothing.
  overall_knodes += (fw_nodes + q_nodes) / 1000;
  overall_time += elapsed;
  // A forced move can be answered without an iteration. Its time and nodes count, but a depth of 0
  // would pull the average down.
  if (iteration_depth > 0) {
    overall_depth += iteration_depth;
    overall_searches++;
  }
}

void Search::print_overall_statistics() {
  // Thousands of nodes per centisecond, times 100 for seconds: 3000 over 600 gives 500k.
  if (overall_time > 0) printf("Average nps: %.0fk\n", (double)overall_knodes / overall_time * 100);
  if (overall_searches > 0)
    printf("Average search depth: %d\n", (int)(overall_depth / overall_searches));
}

// ------------------------------------------------------------ UCI

void Search::pv_moves(int depth, char* buf, size_t size) {
  Move move = shown_move();
  Move line[PV_SHOWN];
  const unsigned n = pv_line(depth, line);
  snprintf(buf, size, "%s", move.str().c_str());
  // The expected reply is kept for the ponder move: the table may have
  // lost it by the end of the search.
  if (shown_multipv <= 1) {
    // Kept as a pair, so that expected_reply can tell whether the reply belongs to the move
    // finally chosen. An empty continuation clears the reply, and lines after the first of a
    // multi-line search leave the pair alone.
    pv_best = move;
    pv_reply = n > 0 ? line[0] : Move();
  }
  for (unsigned i = 0; i < n; i++) append(buf, size, " %s", line[i].str().c_str());
}

// The figures every UCI progress line carries.
void Search::uci_figures(char* buf, size_t size) {
  // Time and nodes are read once each, so that the rate agrees with the figures beside it: 50000
  // nodes in 20 centiseconds give nps 250000 and time 200, in milliseconds.
  unsigned t = elapsed_time();
  unsigned nodes = (unsigned)all_nodes();
  unsigned nps = t > 0 ? (unsigned)((uint64_t)nodes * 100 / t) : 0;
  unsigned full = 0;
  if (hashtable && hashtable->get_size() > 0)
    full = (unsigned)((uint64_t)hashtable->get_used() * 1000 / hashtable->get_size());
  snprintf(buf, size, "nodes %u nps %u time %u hashfull %u", nodes, nps, t * 10, full);
}

void Search::print_result_uci(int depth, int score, char ch) {
  char pv[512];
  char figures[128];
  char sc[32];
  pv_moves(depth, pv, sizeof(pv));
  uci_figures(figures, sizeof(figures));
  format_uci_score(shown_score(score), sc, sizeof(sc));
  // A score that failed high is only a lower bound of the true one, and one that failed low an
  // upper bound.
  const char* bound = ch == '+' ? " lowerbound" : ch == '-' ? " upperbound" : "";
  unsigned seldepth = maxply > maxqply ? maxply : maxqply;
  char multi[24] = "";
  // 0 stands for a search of a single line, whose output carries no multipv field.
  if (shown_multipv > 0) snprintf(multi, sizeof(multi), " multipv %u", shown_multipv);
  uci_printf("info depth %d seldepth %u%s score %s%s %s pv %s\n", depth, seldepth, multi, sc, bound,
             figures, pv);
}

// ------------------------------------------------------------ the rule

Protocol Search::get_protocol() const {
  // Relaxed order is enough, since the value is used alone and publishes no other data.
  return static_cast<Protocol>(protocol.load(std::memory_order_relaxed));
}

// Scores are the side to move's; the engine's own view is shown, which a
// pondering search, with the opponent to move, has to turn round.
int Search::shown_score(int score) const {
  // A negative myside means no side of its own, and the score stays as it is. Otherwise +40 for
  // the opponent to move is shown as -40.
  return myside >= 0 && tree[0]->board.get_side() != myside ? -score : score;
}

void Search::output(SearchEvent event, int score, char ch) {
  if (helper) return;  // the main search speaks for all threads
  const Protocol p = get_protocol();
  const Node& root = *tree[0];
  switch (event) {
    case SearchEvent::ROOT_EVAL:
      if (verbosity >= 2) {
        Board board = tree.get_rootboard();
        printf("===================================================\n");
        printf("Root node evaluation: %.2f\n", score / 100.0);
        evaluator.print_eval(board, myside, stdout);
        printf("---------------------------------------------------\n");
        clock.print(stdout);
        printf("===================================================\n");
      } else if (verbosity >= 1) {
        printf("Root node evaluation: %.2f\n", score / 100.0);
      }
      break;

    case SearchEvent::START:
      // A reply kept from the last search must not be offered as the ponder move of this one.
      pv_best = pv_reply = Move();
      if (showthinking && p == Protocol::TERMINAL) print_header();
      break;

    // Below verbosity 2 the terminal waits for a full second (100 centiseconds) or a mate for the
    // side to move: an iteration ending at 0.4 s with an ordinary score goes unprinted.
    case SearchEvent::RESULT:
      // The terminal shows the short early iterations only when asked.
      if (p == Protocol::UCI) print_result_uci(iteration_depth, score, ch);
      else if (!showthinking) break;
      else if (p == Protocol::XBOARD) print_result_xboard(iteration_depth, score, ch);
      else if (verbosity >= 2 || elapsed_time() >= 100 || score >= MATE_THRESHOLD)
        print_result_terminal(iteration_depth, score, ch);
      break;

    case SearchEvent::NEW_BEST:
      // The lines of a multi-line search are told once each is done.
      if (multi_line) break;
      // UCI hears of a change of the best move; the first move of an
      // iteration is the old best, reported with the iteration, and the
      // first iteration only orders the moves.
      if (p == Protocol::UCI) {
        // Move numbers count from 0 here, so the test leaves out the first move.
        if (iteration_depth >= 2 && root.get_current_move_no() > 0)
          print_result_uci(iteration_depth, score, ch);
      } else if (!showthinking) {
        break;
      } else if (p == Protocol::XBOARD) {
        // The blank in place of ch keeps pv_text from adding "!!" to a move that failed high; the
        // UCI form above passes ch on as a bound.
        if (verbosity >= 2) print_result_xboard(iteration_depth, score, ' ');
      } else if (verbosity >= 2 ||
                 (iteration_depth >= 2 && (elapsed_time() >= 100 || score >= MATE_THRESHOLD))) {
        print_result_terminal(iteration_depth, score, ' ');
      }
      break;

    case SearchEvent::ROOT_MOVE:
      if (p == Protocol::UCI) {
        if (elapsed_time() >= 100)
          uci_printf("info currmove %s currmovenumber %d\n", root.get_current_move().str().c_str(),
                     root.get_current_move_no() + 1);
      } else if (showthinking) {
        print_thinking(iteration_depth);
      }
      break;

    case SearchEvent::TIME_CHECK:
      if (p == Protocol::UCI) {
        unsigned t = elapsed_time();
        if (t >= 100 && t >= next_status) {
          // One line a second at most: sent at 130, the next is due at 230.
          next_status = t + 100;
          char figures[128];
          uci_figures(figures, sizeof(figures));
          uci_printf("info depth %d %s\n", iteration_depth, figures);
        }
      } else if (showthinking && clock.get_elapsed_time() >= next_status) {
        print_thinking(iteration_depth);
      }
      break;

    case SearchEvent::ROOT_DONE:
      // The terminal's status line is erased in place.
      if (p == Protocol::TERMINAL) clear_line();
      break;

    case SearchEvent::END:
      // The overall totals take in only searches that pass this test, and they are updated before
      // printing so that the averages include the search just ended.
      if (verbosity >= 1 || (showthinking && p == Protocol::TERMINAL)) {
        print_statistics();
        update_overall_statistics();
        print_overall_statistics();
      }
      break;
  }
}

Move Search::get_ponder_move() {
  // think holds this mutex for the whole search, so the call waits until a running search is over.
  // expected_reply takes no lock itself, because think also calls it with the mutex held.
  main_mutex.lock();
  Move reply = expected_reply();
  main_mutex.unlock();
  return reply;
}

Move Search::expected_reply() {
  Board board = tree.get_rootboard();
  Move best = tree[0]->get_best();
  Move reply;
  if ((uint32_t)best != 0) {
    // The table is probed and the reply checked in the position after the best move, so it is
    // played first.
    board.make_move(best);
    HashEntry entry;
    const Node& root = *tree[0];
    // The sources in order of trust: the root's own variation, the pair kept by pv_moves, then the
    // table. The first fails when the best move was taken from a helper, which leaves a variation
    // of one move.
    if (root.pv_length >= 2 && root.pv[0] == best) reply = root.pv[1];
    else if (best == pv_best && (uint32_t)pv_reply != 0) reply = pv_reply;
    else if (hashtable && hashtable->probe(board, entry)) reply = entry.move;
    // Whatever its source, a reply that cannot be played after the best move becomes Move(), which
    // tells the caller there is none.
    if ((uint32_t)reply == 0 || !reply.is_valid(board) || !reply.is_legal(board)) reply = Move();
  }
  return reply;
}
