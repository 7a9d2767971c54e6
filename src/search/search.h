#ifndef TARNWICK_SEARCH_SEARCH_H
#define TARNWICK_SEARCH_SEARCH_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "board/move.h"
#include "eval/eval.h"
#include "game/clock.h"
#include "search/historytable.h"
#include "search/output.h"
#include "search/tree.h"
#include "util/config.h"
#include "util/thread.h"

class Book;
class Game;
class HashTable;
class PawnHashTable;
class EvaluationCache;

// What a search is for: a move on the clock, analysis without end, or
// thinking on the opponent's time.
enum SearchMode : int { MODE_TIMED = 0, MODE_ANALYSIS = 1, MODE_PONDER = 2 };

// Bits of the time parameter: extra time on these events.
enum {
  PARAM_TIME_FAIL_LOW = 1,
  PARAM_TIME_IN_CHECK = 2,
  PARAM_TIME_NEAR_BOOK = 4,
  PARAM_TIME_FAIL_HIGH = 8,
};

const int MATE_VALUE = 100000;
const int MATE_THRESHOLD = 90000;
const int STORABLE_BOUND = 89999;

// A node count that another thread reads while the search runs: a relaxed
// atomic, which costs a plain load and store, so that the reads are no data
// race. Only the owning thread writes it.
class NodeCounter {
 public:
  NodeCounter() = default;
  NodeCounter(const NodeCounter&) = delete;
  NodeCounter& operator=(const NodeCounter& o) { return *this = (uint32_t)o; }
  NodeCounter& operator=(uint32_t v) {
    n.store(v, std::memory_order_relaxed);
    return *this;
  }
  operator uint32_t() const { return load(); }
  uint32_t operator++(int) {
    uint32_t v = load();
    *this = v + 1;
    return v;
  }
  NodeCounter& operator+=(uint32_t v) { return *this = load() + v; }

 private:
  uint32_t load() const { return n.load(std::memory_order_relaxed); }
  std::atomic<uint32_t> n{0};
};

// The engine's search: iterative deepening over an alpha-beta search with
// PVS, null move, IID, futility pruning and extensions, on the caller's
// thread (start) or on a background thread (start_thread). With more than
// one thread, helpers search the same root at staggered depths and share
// the transposition table (lazy SMP); the calling thread's search decides
// the move and ends theirs.
class Search {
 public:
  // The tree size is a parameter only so that tests can exercise the ply
  // limit with a short tree.
  explicit Search(unsigned tree_size = MAXPLY);
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // The form of the output; the shell's xboard flag selects the xboard one.
  void set_protocol(Protocol p) { protocol.store(static_cast<int>(p), std::memory_order_relaxed); }
  void set_xboard(bool on) { set_protocol(on ? Protocol::XBOARD : Protocol::TERMINAL); }
  void set_book(Book* b) { book = b; }
  void set_hashtable(HashTable* table) { hashtable = table; }
  void set_pawnhashtable(PawnHashTable* table);
  void set_evalcache(EvaluationCache* cache);
  void set_showthinking(bool on) { showthinking.store(on, std::memory_order_relaxed); }
  // Whether terminal output may redraw its line with carriage returns; off
  // when standard output is a file or pipe, where such codes are litter.
  void set_line_editing(bool on) { line_editing.store(on, std::memory_order_relaxed); }
  void set_depthlimit(int n);
  // Stops a search after about n nodes (0: no limit); checked with the time.
  void set_nodelimit(uint64_t n) { nodelimit = n; }
  // Searches only these root moves (empty: all). Set while no search runs.
  void set_searchmoves(const std::vector<Move>& moves) { searchmoves = moves; }
  // Called on the search thread when a background search has ended, by
  // itself or when stopped.
  void set_finished_callback(void (*fn)(void*), void* arg) {
    finished_fn = fn;
    finished_arg = arg;
  }
  // Called on the search's thread when a timed search has chosen its
  // move, before its helper threads are joined, with the move and the
  // reply it expects (Move() when none): joining can take a while on a
  // loaded machine, and the move must not wait for it.
  using MoveReady = void (*)(void* arg, Move best, Move reply);
  void set_move_ready_callback(MoveReady fn, void* arg) {
    move_ready_fn = fn;
    move_ready_arg = arg;
  }
  void set_param(const std::string& name, const std::string& value);
  // Search threads (1 and up); takes effect at the next search.
  void set_threads(unsigned n) {
    threads.store(n < 1 ? 1 : n > MAX_THREADS ? MAX_THREADS : n, std::memory_order_relaxed);
  }
  unsigned get_threads() const { return threads.load(std::memory_order_relaxed); }
  static constexpr unsigned MAX_THREADS = 64;
  // Asked at the time checks of a timed search, once its first iteration
  // is done: true ends the search at once. The shell reads the input
  // that arrives while the engine thinks on its own move here.
  using InputPoll = bool (*)(void* arg);
  void set_input_poll(InputPoll poll, void* arg) {
    input_poll = poll;
    input_arg = arg;
  }
  Evaluator& get_evaluator() { return evaluator; }

  // Synchronous search of a copy of `game`; returns when it is over.
  void start(Game game, int myside);
  // Background search of a copy of `game` (MODE_ANALYSIS or MODE_PONDER).
  void start_thread(const Game& game, SearchMode mode, int myside);
  // Ends a background search, if any, and waits for its thread.
  void stop_thread();
  // Asks a running search to stop.
  void interrupt();
  // The best root move of the last search; waits for a running search.
  Move get_best();
  // The reply the last search expects to its best move, from the table, or
  // Move() when it has none.
  Move get_ponder_move();

  // The "stat01" status line of the protocol's "." command: time, nodes,
  // depth, root moves left and in all, the root move being searched. Safe
  // while a background search runs (figures of its last time check).
  std::string status_line() const;

  // Figures of the last search (read them after it has ended).
  int get_depth() const { return iteration_depth; }
  int get_score() const { return last_score; }
  int get_depthlimit() const { return depthlimit; }
  unsigned get_param_time() const { return param_time; }
  bool get_showthinking() const { return showthinking; }
  unsigned get_fw_nodes() const { return fw_nodes; }
  unsigned get_q_nodes() const { return q_nodes; }
  unsigned get_nodes() const { return fw_nodes + q_nodes; }
  unsigned get_elapsed() const { return elapsed; }
  HashTable* get_hashtable() const { return hashtable; }

  // The statistics block and the averages over all searches.
  void print_statistics();
  void update_overall_statistics();
  void print_overall_statistics();

 private:
  friend class SearchTester;  // white-box tests

  static void thread_entry(void* self);
  int thread_main();

  // The helpers of a search with several threads (search.cc). The pool
  // keeps each helper's search and tables from one search to the next;
  // their threads exist only while a search runs.
  struct Helper;
  void start_helpers();
  void stop_helpers();
  void helper_main(unsigned id, int team);
  // The nodes of this search and of its running helpers.
  uint64_t all_nodes() const;

  // Iterative deepening and the root.
  void main();
  // Deepens to the depth limit, or to `most` plies when that is less.
  void iterate(int most = MAXDEPTH);
  int search_root(int depth, int alpha, int beta);
  void reset_statistics();
  void prepare_root();
  void report(int score, char ch);

  // The recursive search.
  int search(unsigned ply, int depth, int ext, int alpha, int beta);
  int quiescence_search(unsigned ply, int alpha, int beta);
  void store_quiescence(const Board& board, unsigned ply, int score, int type, Move move);
  bool is_draw();
  void check_time();

  // Output (output.cc): every line goes through output(), which holds the
  // rule of what is written when.
  void output(SearchEvent event, int score = 0, char ch = ' ');
  Protocol get_protocol() const;
  int shown_score(int score) const;
  unsigned elapsed_time();
  void print_header();
  void print_result_terminal(int depth, int score, char ch);
  void print_result_xboard(int depth, int score, char ch);
  void print_thinking(int depth);
  void print_thinking_terminal(int depth);
  void clear_line();
  // The moves shown after the root's best move: the line the search
  // collected behind it, then the table up to depth - 1 moves in all
  // (depth 0: no such limit), at most PV_SHOWN; returns their number.
  static constexpr unsigned PV_SHOWN = 30;
  unsigned pv_line(int depth, Move (&line)[PV_SHOWN]);
  // Principal variation from the root's best move, in SAN.
  void pv_text(int depth, char ch, char* buf, size_t size);
  // The same line in coordinates, for UCI.
  void pv_moves(int depth, char* buf, size_t size);
  void uci_figures(char* buf, size_t size);
  void print_result_uci(int depth, int score, char ch);

  std::atomic<int> protocol{static_cast<int>(Protocol::TERMINAL)};
  Evaluator evaluator;
  HashTable* hashtable = nullptr;
  HistoryTable history[2];
  std::unique_ptr<ContinuationHistory> continuation;  // large: on the heap, made once
  Book* book = nullptr;
  Game* game = nullptr;
  Clock clock;
  Tree tree;
  bool impossible_root = false;  // see quiescence_search
  int iteration_depth = 0;       // the depth of the iteration under way, or of the last one
  std::atomic<int> depthlimit{MAXDEPTH};
  uint64_t nodelimit = 0;
  std::vector<Move> searchmoves;
  void (*finished_fn)(void*) = nullptr;
  void* finished_arg = nullptr;
  MoveReady move_ready_fn = nullptr;
  void* move_ready_arg = nullptr;
  Move expected_reply();  // get_ponder_move with main_mutex held
  unsigned maxply = 0, maxqply = 0;
  SearchMode mode = MODE_TIMED;
  std::atomic<unsigned> threads{1};
  bool helper = false;  // a helper's search: no output, no clock
  std::vector<std::unique_ptr<Helper>> helpers;
  unsigned running_helpers = 0;
  int myside = -1;
  std::atomic<unsigned> param_time{0};
  Mutex start_mutex;
  Mutex main_mutex;
  Thread* thread = nullptr;
  // Released by a background search once it holds main_mutex, so that a
  // get_best right after start_thread waits for that search.
  std::binary_semaphore thread_started{0};
  // Written by interrupt() on another thread; relaxed is enough, a late
  // read only delays stopping by one child search.
  std::atomic<bool> stop{false};
  // The figures of status_line, published at every time check.
  std::atomic<unsigned> status_time{0}, status_nodes{0};
  std::atomic<int> status_depth{0}, status_left{0}, status_total{0};
  std::atomic<uint32_t> status_move{0};
  InputPoll input_poll = nullptr;
  void* input_arg = nullptr;

  NodeCounter fw_nodes, q_nodes;
  uint32_t next_check = 0;
  uint32_t next_status = 0;
  uint32_t beta_cutoffs = 0, null_cutoffs = 0, futility_prunes = 0, ext_futility = 0,
           razor_cutoffs = 0;
  uint32_t fw_moves = 0, fw_expanded = 0, q_moves = 0, q_expanded = 0;
  uint32_t overall_knodes = 0, overall_time = 0, overall_depth = 0, overall_searches = 0;
  // Set by the shell's post/nopost and sd, possibly during a background
  // search, hence atomic (relaxed: the search only needs to see it soon).
  std::atomic<bool> showthinking{false};
  std::atomic<bool> line_editing{true};

  int last_score = 0;      // score of the last reported iteration
  Move pv_best, pv_reply;  // the start of the last variation shown
  unsigned elapsed = 0;    // search time of the last search, centiseconds
};

// A helper thread's search and its own evaluation tables.
struct Search::Helper {
  Search search;
  std::unique_ptr<PawnHashTable> pawns;
  std::unique_ptr<EvaluationCache> cache;
  std::thread thread;
};

#endif
