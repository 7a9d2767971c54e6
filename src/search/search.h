#ifndef TARNWICK_SEARCH_SEARCH_H
#define TARNWICK_SEARCH_SEARCH_H

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "board/move.h"
#include "eval/eval.h"
#include "game/clock.h"
#include "search/historytable.h"
#include "search/movepick.h"
#include "search/observer.h"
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

// What one search may do: the caller fills a fresh value for each search,
// so that nothing of one search's limits reaches the next.
struct SearchLimits {
  SearchMode mode = MODE_TIMED;
  int depth = 0;       // plies; 0: no limit
  int mate = 0;        // a mate in this many moves is looked for; 0: none
  uint64_t nodes = 0;  // stops after about this many nodes; 0: no limit
  // A timed search's clock, started by the caller when the move was asked
  // for; without one, the game's clock of the side to move (an exact clock
  // is a fixed time a move).
  std::optional<Clock> clock;
  std::vector<Move> searchmoves;  // only these root moves (empty: all)
  unsigned time_flags = 0;        // PARAM_TIME_*: extra time on those events
  int myside = -1;                // whose view the scores show (-1: the side to move)
  // A single legal move in a timed search is searched one ply, for an
  // interface that wants a depth and score with every move (UCI); else it
  // is played at once, told as depth 0 with the root's evaluation.
  bool one_ply_for_forced_move = false;

  // The iteration the search ends after, from depth and mate: MAXDEPTH
  // when neither limits it.
  int depth_limit() const;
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
  NodeCounter& operator=(const NodeCounter& o) { return *this = (uint64_t)o; }
  NodeCounter& operator=(uint64_t v) {
    n.store(v, std::memory_order_relaxed);
    return *this;
  }
  operator uint64_t() const { return load(); }
  uint64_t operator++(int) {
    uint64_t v = load();
    *this = v + 1;
    return v;
  }
  NodeCounter& operator+=(uint64_t v) { return *this = load() + v; }

 private:
  uint64_t load() const { return n.load(std::memory_order_relaxed); }
  // 64 bits: four threads pass 2^32 nodes in minutes of analysis.
  std::atomic<uint64_t> n{0};
  static_assert(std::atomic<uint64_t>::is_always_lock_free, "a count must cost no lock");
};

// The counters of one thread's search; the figures of a search are the sum
// over its threads.
struct SearchStats {
  NodeCounter fw_nodes, q_nodes;
  // As wide as the node counts, which some of them outgrow.
  uint64_t beta_cutoffs = 0, null_cutoffs = 0, futility_prunes = 0, ext_futility = 0,
           razor_cutoffs = 0;
  uint64_t fw_moves = 0, fw_expanded = 0, q_moves = 0, q_expanded = 0;

  SearchStats() = default;
  SearchStats(const SearchStats& o) { *this = o; }
  SearchStats& operator=(const SearchStats&) = default;
  SearchStats& operator+=(const SearchStats& o);
  uint64_t nodes() const { return (uint64_t)fw_nodes + q_nodes; }
};

class Search;

// One thread's search: its tree, ordering tables, evaluator and counters,
// and the recursion over them. The main thread's worker tells its Search
// (the owner) of the root moves, the new best moves and the time checks; a
// helper's worker has no owner.
struct Worker {
  explicit Worker(unsigned tree_size = MAXPLY)
      : continuation(std::make_unique<ContinuationHistory>()), tree(tree_size) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Fresh statistics, ordering tables and root, on the game's position.
  void prepare_root(const std::vector<Move>& searchmoves);
  void reset_statistics();
  // A helper's iterative deepening (lazy SMP): until stopped.
  void help(unsigned id, int team, const std::vector<Move>* searchmoves);

  int search_root(int depth, int alpha, int beta);
  int search(unsigned ply, int depth, int ext, int alpha, int beta);
  int quiescence_search(unsigned ply, int alpha, int beta);
  void store_quiescence(const Board& board, unsigned ply, int score, int type, Move move);
  bool is_draw();
  // To the owner, if there is one.
  void check_time();
  void tell_line(int score, char bound, bool iteration);
  void tell_progress(bool root_move);

  Search* owner = nullptr;
  Evaluator evaluator;
  HashTable* hashtable = nullptr;
  HistoryTable history[2];
  std::unique_ptr<ContinuationHistory> continuation;  // large: on the heap, made once
  Game* game = nullptr;
  Tree tree;
  bool impossible_root = false;  // see quiescence_search
  int iteration_depth = 0;       // the depth of the iteration under way, or of the last one
  unsigned maxply = 0, maxqply = 0;
  int myside = -1;
  // Written by another thread (interrupt, the main search ending its
  // helpers); relaxed is enough, a late read only delays stopping by one
  // child search.
  std::atomic<bool> stop{false};
  // A helper's last finished iteration, for the main search to read while
  // the helper runs: depth, score and move in one word (0: none yet).
  std::atomic<uint64_t> finished{0};
  // A helper's main search's depth under way, which it does not search below.
  const std::atomic<int>* main_depth = nullptr;
  // What the search writes at every node starts a cache line of its own,
  // so that no other thread's data shares one with it.
  alignas(64) SearchStats stats;
  uint64_t next_check = 0;
  // Root moves a line of a multi-line search leaves out (the main worker's).
  const Move* excluded = nullptr;
  unsigned excluded_count = 0;
  bool multi_line = false;  // a multi-line search: its lines are told when done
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

  // Who hears what the search finds (nullptr: no one). Set while no
  // search runs.
  void set_observer(SearchObserver* o) { observer = o; }
  void set_book(Book* b) { book = b; }
  void set_hashtable(HashTable* table) { worker.hashtable = table; }
  void set_pawnhashtable(PawnHashTable* table);
  void set_evalcache(EvaluationCache* cache);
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
  Evaluator& get_evaluator() { return worker.evaluator; }

  // The principal variations shown, each with a first move of its own, in
  // descending order of score (1 and up; at most MAX_LINES).
  static constexpr unsigned MAX_LINES = 256;
  void set_multipv(unsigned n) {
    multipv.store(n < 1 ? 1 : n > MAX_LINES ? MAX_LINES : n, std::memory_order_relaxed);
  }
  unsigned get_multipv() const { return multipv.load(std::memory_order_relaxed); }
  // The playing strength of searches on the clock, in hundredths of a
  // level from 0 to FULL_LEVEL (full strength): below it the search is
  // shallower and the move is picked among the best few.
  static constexpr int FULL_LEVEL = 2000;
  void set_level(int hundredths) {
    level.store(std::clamp(hundredths, 0, FULL_LEVEL), std::memory_order_relaxed);
  }
  int get_level() const { return level.load(std::memory_order_relaxed); }
  // The level that plays about as strong as `elo` (clamped to the range).
  static constexpr int MIN_ELO = 1000, MAX_ELO = 2100;
  static int level_of_elo(int elo);
  // What a level limits: the depth, the nodes (after which no iteration
  // begins), the lines searched and the most a picked move may score
  // below the best, in centipawns.
  struct LevelLimits {
    int depth;
    uint64_t nodes;
    unsigned lines;
    int margin;
  };
  static LevelLimits level_limits(int hundredths);
  // Seeds the pick of a weakened search; the same seed and position pick
  // the same move.
  void set_level_seed(uint64_t seed) { level_seed = seed; }

  // Synchronous search of a copy of `game`; returns when it is over.
  void start(Game game, const SearchLimits& limits);
  // Background search of a copy of `game`.
  void start_thread(const Game& game, const SearchLimits& limits);
  // Ends a background search, if any, and waits for its thread.
  void stop_thread();
  // Asks a running search to stop.
  void interrupt();
  // The best root move of the last search; waits for a running search.
  Move get_best();
  // The reply the last search expects to its best move, from the table, or
  // Move() when it has none.
  Move get_ponder_move();

  // The figures of the protocol's status request: time, nodes, depth, root
  // moves left and in all, the root move being searched. Safe while a
  // background search runs (figures of its last time check).
  StatusRecord status() const;

  // Figures of the last search (read them after it has ended).
  int get_depth() const { return worker.iteration_depth; }
  int get_score() const { return last_score; }
  uint64_t get_fw_nodes() const { return worker.stats.fw_nodes; }
  uint64_t get_q_nodes() const { return worker.stats.q_nodes; }
  uint64_t get_nodes() const { return worker.stats.nodes(); }
  const SearchStats& get_stats() const { return worker.stats; }
  unsigned get_elapsed() const { return elapsed; }
  // When the last iteration that ran to its end finished, in milliseconds
  // from the start of the last search (0: none did); the time after it
  // went into an iteration the clock cut off.
  uint32_t get_completed_ms() const { return completed_ms; }
  // The depth of that iteration: below get_depth() when one was cut off.
  int get_completed_depth() const { return completed_depth; }
  HashTable* get_hashtable() const { return worker.hashtable; }

 private:
  friend class SearchTester;  // white-box tests
  friend struct Worker;       // tells its progress and time checks

  void use_limits(const SearchLimits& l);
  static void thread_entry(void* self);
  int thread_main();

  // The helpers of a search with several threads (search.cc). The pool
  // keeps each helper's worker and tables from one search to the next;
  // their threads exist only while a search runs.
  struct Helper;
  void start_helpers();
  void stop_helpers();
  // The nodes of this search and of its running helpers.
  uint64_t all_nodes() const;
  // Plays the move of a helper that finished a deeper iteration with a
  // better score than the main search's last one.
  void take_deeper_helper_move();
  // A helper's finished iteration in one word: depth, score and move.
  static uint64_t pack_finished(int depth, int score, Move move);
  // The depth helper `id` searches next, `depth` or the first one after it
  // that its pattern does not skip, and never below the main search's.
  static int helper_depth(unsigned id, int depth, int main_depth);

  // One whole search: the clock and time plan, the root, the iterations
  // (with helpers, lines or a level) and the answer.
  void think();
  // Deepens to the depth limit, or to `most` plies when that is less.
  void iterate(int most = MAXDEPTH);
  // The same with several lines: each iteration searches line k with the
  // first moves of lines 1 .. k-1 left out.
  void iterate_lines(int most, unsigned count, uint64_t node_cap);
  // A weakened search's move: one of the lines, by the level.
  void pick_line();
  void prepare_root();
  void report(int score, char ch);
  // The clock, the node limit and the input, and the figures of the
  // status request, every CHECK_INTERVAL nodes of the main worker.
  void check_time();

  // What the observer hears: the figures of the moment, an iteration's
  // result or a new best move, a root move begun, a time check.
  void figures(SearchFigures& f);
  void tell_line(int score, char bound, bool iteration);
  void tell_progress(bool root_move);
  int shown_score(int score) const;
  // One line of a multi-line search: its score and its variation.
  struct RootLine {
    int score = 0;
    uint32_t pv_length = 0;
    Move pv[PV_MAX];
  };
  // Tells line number k (1 the best) of `lines_shown`.
  void tell_root_line(const RootLine& l, unsigned k, unsigned lines_shown);
  // The moves shown after the root's best move: the line the search
  // collected behind it, then the table up to depth - 1 moves in all
  // (depth 0: no such limit), at most PV_SHOWN; returns their number.
  static constexpr unsigned PV_SHOWN = LineRecord::MAX_PV - 1;
  unsigned pv_line(int depth, Move (&line)[PV_SHOWN]);

  // The main thread's worker.
  Worker worker;
  SearchObserver* observer = nullptr;
  Book* book = nullptr;
  Clock clock;
  // The limits of the search under way.
  SearchLimits limits;
  int depthlimit = MAXDEPTH;
  void (*finished_fn)(void*) = nullptr;
  void* finished_arg = nullptr;
  MoveReady move_ready_fn = nullptr;
  void* move_ready_arg = nullptr;
  Move expected_reply();  // get_ponder_move with main_mutex held
  SearchMode mode = MODE_TIMED;
  std::atomic<unsigned> threads{1};
  std::vector<std::unique_ptr<Helper>> helpers;
  unsigned running_helpers = 0;
  // The depth the main search has under way, which its helpers read.
  std::atomic<int> depth_under_way{0};
  // The main search's last iteration that ended inside its window.
  int done_depth = 0, done_score = 0;
  Mutex start_mutex;
  Mutex main_mutex;
  Thread* thread = nullptr;
  // Released by a background search once it holds main_mutex, so that a
  // get_best right after start_thread waits for that search.
  std::binary_semaphore thread_started{0};
  // The figures of status_line, published at every time check.
  std::atomic<unsigned> status_time{0};
  std::atomic<uint64_t> status_nodes{0};
  std::atomic<int> status_depth{0}, status_left{0}, status_total{0};
  std::atomic<uint32_t> status_move{0};
  InputPoll input_poll = nullptr;
  void* input_arg = nullptr;

  std::atomic<unsigned> multipv{1};
  std::atomic<int> level{FULL_LEVEL};
  uint64_t level_seed = 0;
  // The lines of the last finished iteration (line_count of them), those
  // of the one under way, and the root moves left out of the current line.
  std::vector<RootLine> lines, next_lines;
  unsigned line_count = 0;
  Move excluded[MAX_LINES];
  uint64_t level_nodelimit = 0;  // a weakened search's hard node limit (0: none)

  int last_score = 0;      // score of the last reported iteration
  Move pv_best, pv_reply;  // the start of the last variation shown
  unsigned elapsed = 0;    // search time of the last search, centiseconds
  uint32_t completed_ms = 0;
  int completed_depth = 0;
  // A running iteration is stopped at the clock's hard limit, not its plan.
  bool to_hard_limit = false;
};

// A helper thread's worker and its own evaluation tables.
struct Search::Helper {
  Worker worker;
  std::unique_ptr<PawnHashTable> pawns;
  std::unique_ptr<EvaluationCache> cache;
  std::thread thread;
};

#endif
