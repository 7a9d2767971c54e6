#include "search/search.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>

#include <omp.h>

#include "game/game.h"
#include "search/see.h"
#include "search/transposition_table.h"
#include "util/debug.h"
#include "util/util.h"

// The team size of the thread that starts a background search, for that search.
static std::atomic<int> background_team{1};

// Every lock and unlock of the search mutexes is traced at level 2.
#define LOCK(m)            \
  do {                     \
    DBG(2, "locking " #m); \
    m.lock();              \
    DBG(2, "locked " #m);  \
  } while (0)
#define UNLOCK(m)            \
  do {                       \
    DBG(2, "unlocking " #m); \
    m.unlock();              \
    DBG(2, "unlocked " #m);  \
  } while (0)

// Nodes of the main worker between two looks at the clock and the input.
static constexpr uint32_t CHECK_INTERVAL = 1000;

// Late move reductions by depth and move number: 0.75 + ln(depth) ln(moves)
// / 2.25 plies, one less at PV nodes and for the killers, one more where
// the side to move is no better than two plies ago, and one less (or
// more) for each LMR_HISTORY_DIVISOR of the move's history and
// continuation entries together (+/- 3 at most).
static constexpr double LMR_BASE = 0.75;
static constexpr double LMR_DIVISOR = 2.25;
static constexpr int LMR_HISTORY_DIVISOR = 6144;
static constexpr int LMR_TABLE_SIZE = 64;
static const auto LMR_TABLE = [] {
  std::array<std::array<int8_t, LMR_TABLE_SIZE>, LMR_TABLE_SIZE> t{};
  for (int d = 1; d < LMR_TABLE_SIZE; d++)
    for (int m = 1; m < LMR_TABLE_SIZE; m++)
      t[d][m] = (int8_t)(LMR_BASE + std::log((double)d) * std::log((double)m) / LMR_DIVISOR);
  return t;
}();

static inline int lmr_base(int depth, unsigned moves) {
  return LMR_TABLE[std::min(depth, LMR_TABLE_SIZE - 1)]
                  [std::min<unsigned>(moves, LMR_TABLE_SIZE - 1)];
}

static inline bool is_tactical(Move m) {
  return m.is_capture() || m.is_enpassant() || m.is_promotion();
}

// Mate scores count plies from the root; the table keeps them as plies from
// the stored node, so that a transposition at another ply reads them right.
static inline int score_to_table(int score, unsigned ply) {
  if (score >= MATE_THRESHOLD) return score + (int)ply;
  if (score <= -MATE_THRESHOLD) return score - (int)ply;
  return score;
}

static inline int score_from_table(int score, unsigned ply) {
  if (score >= MATE_THRESHOLD) return score - (int)ply;
  if (score <= -MATE_THRESHOLD) return score + (int)ply;
  return score;
}

// A stored bound that settles the window on its own.
static inline bool entry_ends_node(const HashEntry& e, int score, int alpha, int beta) {
  return e.type == HASH_EXACT || (e.type == HASH_UPPER_BOUND && score <= alpha) ||
         (e.type == HASH_LOWER_BOUND && score >= beta);
}

// A score from the table may come from another search, in which the
// position stood in another game: at a reply to a root move, a move back to
// a position of the game (a draw) may be open now that was not then. A
// bound from above that is below a draw could hide it, and the root would
// play into the repetition while it wins; such a reply is searched when the
// game has a position it could come back to (the root side's, from
// get_hashkey(1) on).
static inline bool may_hide_a_repetition(const HashEntry& e, int score, unsigned ply,
                                         int game_keys) {
  return ply == 1 && game_keys >= 2 && score < 0 && e.type != HASH_LOWER_BOUND;
}

// Every piece beyond the first queen, two rooks, bishops and knights must
// come from a promotion, and each promotion costs a pawn.
static bool more_pieces_than_a_game_can_have(const Board& b) {
  for (int c = WHITE; c <= BLACK; c++) {
    int extra = 0;
    const int usual[5] = {0, 2, 2, 2, 1};
    for (int p = KNIGHT; p <= QUEEN; p++) {
      int n = b.get_piece_bb(c, p).popcnt();
      if (n > usual[p]) extra += n - usual[p];
    }
    if (b.get_pawns(c).popcnt() + extra > 8 || b.get_pieces(c).popcnt() > 16) return true;
  }
  return false;
}

Search::Search(unsigned tree_size) : worker(tree_size) { worker.owner = this; }

Search::~Search() {
  if (thread) stop_thread();
}

void Search::set_pawnhashtable(PawnHashTable* table) { worker.evaluator.set_pawnhashtable(table); }

void Search::set_evalcache(EvaluationCache* cache) { worker.evaluator.set_evalcache(cache); }

SearchStats& SearchStats::operator+=(const SearchStats& o) {
  fw_nodes += o.fw_nodes;
  q_nodes += o.q_nodes;
  beta_cutoffs += o.beta_cutoffs;
  null_cutoffs += o.null_cutoffs;
  futility_prunes += o.futility_prunes;
  ext_futility += o.ext_futility;
  razor_cutoffs += o.razor_cutoffs;
  fw_moves += o.fw_moves;
  fw_expanded += o.fw_expanded;
  q_moves += o.q_moves;
  q_expanded += o.q_expanded;
  return *this;
}

int SearchLimits::depth_limit() const {
  int d = depth > 0 && depth < MAXDEPTH ? depth : MAXDEPTH;
  // A mate in n moves lies within 2n plies.
  if (mate > 0) d = std::min(d, 2 * std::min(mate, MAXDEPTH / 2));
  return d;
}

// The limits every search of this object works to, its helpers' too.
void Search::use_limits(const SearchLimits& l) {
  limits = l;
  mode = l.mode;
  worker.myside = l.myside;
  depthlimit = l.depth_limit();
}

// ---------------------------------------------------------------- threads

void Search::start(Game g, const SearchLimits& l) {
  LOCK(start_mutex);
  ASSERT(!thread);
  ASSERT(worker.game == NULL);
  worker.game = &g;
  use_limits(l);
  worker.stop = false;
  think();
  worker.stop = false;
  worker.game = nullptr;
  UNLOCK(start_mutex);
}

void Search::start_thread(const Game& g, const SearchLimits& l) {
  LOCK(start_mutex);
  if (thread) {
    DBG(2, "thread already running");
  } else {
    DBG(2, "starting thread");
    ASSERT(worker.game == NULL);
    worker.game = new Game(g);
    worker.stop = false;
    use_limits(l);
    background_team = omp_get_max_threads();
    thread = new Thread(thread_entry);
    thread->start(this);
    thread_started.acquire();
  }
  UNLOCK(start_mutex);
}

void Search::stop_thread() {
  LOCK(start_mutex);
  if (thread) {
    interrupt();
    DBG(2, "waiting for thread to terminate");
    thread->wait();
    DBG(2, "thread has terminated");
    delete thread;
    thread = nullptr;
    delete worker.game;
    worker.game = nullptr;
  } else {
    DBG(2, "thread not running");
  }
  UNLOCK(start_mutex);
}

void Search::interrupt() {
  DBG(2, "interrupt");
  worker.stop = true;
}

Move Search::get_best() {
  LOCK(main_mutex);
  Move best = worker.tree[0]->get_best();
  UNLOCK(main_mutex);
  return best;
}

void Search::thread_entry(void* self) { static_cast<Search*>(self)->thread_main(); }

int Search::thread_main() {
  // The OpenMP team size is per thread: without this a pondering or
  // analysing search would fork a team of every core for each evaluation,
  // whatever the shell's thread was set to.
  omp_set_num_threads(background_team);
  think();
  if (finished_fn) finished_fn(finished_arg);
  return 0;
}

// A table of the same size as `main`'s, kept while that size stays; none
// when the main search has none or memory runs out.
template <typename Table>
static void size_like(std::unique_ptr<Table>& own, const Table* main) {
  if (main == nullptr) {
    own.reset();
  } else if (own == nullptr || own->get_size() != main->get_size()) {
    own = std::make_unique<Table>(main->get_size());
    if (!own->valid()) own.reset();
  }
}

void Search::start_helpers() {
  unsigned n = get_threads() - 1;
  const int team = omp_get_max_threads();
  try {
    while (helpers.size() < n) helpers.push_back(std::make_unique<Helper>());
  } catch (const std::bad_alloc&) {
    n = (unsigned)helpers.size();  // out of memory: search with the helpers there are
  }
  running_helpers = 0;
  for (unsigned i = 0; i < n; i++) {
    Helper& h = *helpers[i];
    Worker& w = h.worker;
    size_like(h.pawns, worker.evaluator.get_pawnhashtable());
    size_like(h.cache, worker.evaluator.get_evalcache());
    w.evaluator.set_pawnhashtable(h.pawns.get());
    w.evaluator.set_evalcache(h.cache.get());
    w.evaluator.set_weights(&worker.evaluator.get_weights());
    w.hashtable = worker.hashtable;
    w.game = worker.game;
    w.myside = worker.myside;
    w.stop = false;
    w.main_depth = &depth_under_way;
    // Cleared here, not on the helper's thread: a search that ends before
    // that thread runs must not read the last search's move.
    w.finished.store(0, std::memory_order_relaxed);
    try {
      h.thread = std::thread(&Worker::help, &w, i + 1, team, &limits.searchmoves);
    } catch (const std::system_error&) {
      break;  // the system has no more threads: search with those started
    }
    running_helpers++;
  }
}

void Search::stop_helpers() {
  for (unsigned i = 0; i < running_helpers; i++) helpers[i]->worker.stop = true;
  for (unsigned i = 0; i < running_helpers; i++) {
    Helper& h = *helpers[i];
    h.thread.join();
    // The figures of the search are those of all its threads.
    const Worker& w = h.worker;
    worker.stats += w.stats;
    worker.evaluator.add_statistics(w.evaluator);
    h.worker.game = nullptr;
  }
  running_helpers = 0;
}

uint64_t Search::all_nodes() const {
  uint64_t n = worker.stats.nodes();
  for (unsigned i = 0; i < running_helpers; i++) n += helpers[i]->worker.stats.nodes();
  return n;
}

// Helpers skip some depths, each in its own pattern, so that at any time
// the threads spread over the current depth and the next ones instead of
// all searching the same tree in step.
static bool helper_skips(unsigned id, int depth) {
  static const int size[] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
  static const int phase[] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
  const unsigned i = (id - 1) % (sizeof(size) / sizeof(size[0]));
  return ((depth + phase[i]) / size[i]) % 2 != 0;
}

// A depth below the main search's is searched already, and the table holds
// it: a helper goes on from there.
int Search::helper_depth(unsigned id, int depth, int main_depth) {
  depth = std::max(depth, main_depth);
  while (helper_skips(id, depth)) depth++;
  return depth;
}

uint64_t Search::pack_finished(int depth, int score, Move move) {
  return (uint64_t)(uint8_t)depth << 56 | (uint64_t)(uint32_t)score << 24 |
         ((uint32_t)move & 0xffffff);
}

void Search::take_deeper_helper_move() {
  int depth = done_depth, score = done_score;
  Move move;
  for (unsigned i = 0; i < running_helpers; i++) {
    const uint64_t f = helpers[i]->worker.finished.load(std::memory_order_relaxed);
    const int d = (int)(f >> 56), s = (int)(int32_t)(uint32_t)(f >> 24);
    if (f != 0 && d > depth && s > score && abs(s) < MATE_THRESHOLD) {
      depth = d;
      score = s;
      move = Move((uint32_t)(f & 0xffffff));
    }
  }
  Node& root = *worker.tree[0];
  if ((uint32_t)move == 0 || move == root.get_best()) return;
  if (!root.board.is_valid_move(move) || !root.board.is_legal_move(move)) return;
  root.best = move;
  root.pv[0] = move;
  root.pv_length = 1;
}

// A helper's iterative deepening: no clock, no output, no move of its own;
// what it finds reaches the main search through the table, and its last
// finished iteration is there for the main search's choice of move. It runs
// until the main search stops it.
void Worker::help(unsigned id, int team, const std::vector<Move>* searchmoves) {
  omp_set_num_threads(team);
  HashTable::Tally tally;
  HashTable::helper_on_this_thread(&tally);
  next_check = CHECK_INTERVAL;
  prepare_root(*searchmoves);

  int alpha = -MATE_VALUE, beta = MATE_VALUE;
  auto next_depth = [&](int depth) {
    return Search::helper_depth(id, depth, main_depth->load(std::memory_order_relaxed));
  };
  for (int depth = next_depth(1); depth < MAXDEPTH && !stop; depth = next_depth(depth + 1)) {
    iteration_depth = depth;
    maxply = maxqply = 0;
    int score = search_root(depth, alpha, beta);
    if (stop) break;
    if (score <= alpha || score >= beta) {
      alpha = -MATE_VALUE;
      beta = MATE_VALUE;
      score = search_root(depth, alpha, beta);
      if (stop) break;
    }
    finished.store(Search::pack_finished(depth, score, tree[0]->get_best()),
                   std::memory_order_relaxed);
    if (abs(score) < MATE_THRESHOLD) {
      alpha = score - 50;
      beta = score + 50;
    }
  }
  if (hashtable) hashtable->add_tally(tally);
  HashTable::helper_on_this_thread(nullptr);
}

// ------------------------------------------------- iterative deepening

// The main search's root: the shared table's statistics begin afresh and
// what earlier searches stored ages by one; then its worker's root.
void Search::prepare_root() {
  if (worker.hashtable) {
    worker.hashtable->reset_statistics();
    worker.hashtable->new_search();
  }
  worker.prepare_root(limits.searchmoves);
}

// Fresh statistics, ordering tables and root, for the main worker and
// each helper's alike.
void Worker::prepare_root(const std::vector<Move>& searchmoves) {
  reset_statistics();
  history[WHITE].clear();
  history[BLACK].clear();
  continuation->clear();
  tree.clear_killers();
  tree.set_root(game->get_current_board());
  if (!searchmoves.empty()) tree.restrict_root(searchmoves);
  impossible_root = more_pieces_than_a_game_can_have(game->get_current_board());
}

void Worker::reset_statistics() {
  stats = SearchStats();
  evaluator.reset_statistics();
}

void Worker::check_time() {
  if (owner) owner->check_time();
}

void Worker::tell_line(int score, char bound, bool iteration) {
  if (owner) owner->tell_line(score, bound, iteration);
}

void Worker::tell_progress(bool root_move) {
  if (owner) owner->tell_progress(root_move);
}

void Search::think() {
  LOCK(main_mutex);
  if (thread) thread_started.release();

  // The clock.
  if (mode != MODE_TIMED) {
    clock = Clock();
    clock.start();
  } else {
    clock = limits.clock ? *limits.clock : worker.game->get_clock(worker.game->get_side());
  }

  // Fresh figures for the status line, then the root.
  worker.next_check = CHECK_INTERVAL;
  status_time = 0;
  status_nodes = 0;
  status_depth = status_left = status_total = 0;
  status_move = 0;
  prepare_root();
  worker.iteration_depth = 0;
  depth_under_way.store(0, std::memory_order_relaxed);
  done_depth = done_score = 0;
  completed_ms = 0;
  completed_depth = 0;
  to_hard_limit = false;

  // The root evaluation, never the lazy estimate.
  Board root = worker.tree.get_rootboard();
  int root_score = worker.evaluator.eval(root, -MATE_VALUE, MATE_VALUE, worker.myside);
  if (observer) {
    RootEvalRecord r;
    r.score = root_score;
    r.board = &root;
    r.evaluator = &worker.evaluator;
    r.clock = &clock;
    r.myside = worker.myside;
    observer->root_eval(r);
  }

  // The time allocation of a timed search.
  if (mode == MODE_TIMED) {
    clock.allocate_time();
    if ((limits.time_flags & PARAM_TIME_IN_CHECK) && root.in_check())
      clock.allocate_more_time("in check at root node");
    if ((limits.time_flags & PARAM_TIME_NEAR_BOOK) && book) {
      int lb = worker.game->last_bookmove();
      if (lb >= 1 && lb <= 3) clock.allocate_more_time("near book");
    }
  }

  pv_best = pv_reply = Move();
  if (observer) observer->started();

  ASSERT(worker.tree[0]->get_movelist_size() > 0);

  // A forced move in a timed search needs no search. A UCI
  // interface still gets a line with a real depth and score: one ply of it.
  // The selective depth is this search's own, even then.
  worker.maxply = worker.maxqply = 0;
  if (worker.tree[0]->get_movelist_size() == 1 && mode == MODE_TIMED) {
    if (limits.one_ply_for_forced_move) iterate(1);
    else report(root_score, '.');  // as depth 0
  } else {
    start_helpers();
    const int lvl = mode == MODE_TIMED ? get_level() : FULL_LEVEL;
    if (lvl < FULL_LEVEL) {
      const LevelLimits lim = level_limits(lvl);
      level_nodelimit = lim.nodes * 4;
      iterate_lines(lim.depth, std::max(get_multipv(), lim.lines), lim.nodes);
      level_nodelimit = 0;
      pick_line();
    } else if (get_multipv() > 1) {
      iterate_lines(MAXDEPTH, get_multipv(), 0);
    } else {
      iterate();
    }
    if (running_helpers > 0) {
      // The helpers wind down while the move goes out.
      for (unsigned i = 0; i < running_helpers; i++) helpers[i]->worker.stop = true;
      if (mode == MODE_TIMED) take_deeper_helper_move();
      if (mode == MODE_TIMED && move_ready_fn)
        move_ready_fn(move_ready_arg, worker.tree[0]->get_best(), expected_reply());
    }
    stop_helpers();
  }

  elapsed = clock.get_elapsed_time();
  if (observer) {
    SummaryRecord r;
    r.stats = &worker.stats;
    r.time = elapsed;
    r.depth = worker.iteration_depth;
    r.hashtable = worker.hashtable;
    r.evaluator = &worker.evaluator;
    observer->finished(r);
  }

  UNLOCK(main_mutex);
}

// The score of an iteration: kept, and told.
void Search::report(int score, char ch) {
  last_score = score;
  tell_line(score, ch, true);
}

void Search::iterate(int most) {
  int alpha = -MATE_VALUE;
  int beta = MATE_VALUE;
  worker.iteration_depth = 1;
  if (depthlimit < 1) return;
  // Time spent well on a clock that banks what is saved: more when the
  // best move changes or the score falls, less when one move stays best.
  Clock::Mode clock_mode = clock.get_mode();
  bool banked = mode == MODE_TIMED && clock_mode != Clock::NONE && clock_mode != Clock::EXACT;
  Move previous_best;
  int previous_score = 0, stable = 0;
  // There the plan only decides whether an iteration begins: one begun
  // runs on to the hard limit, and none is begun that cannot end by it.
  to_hard_limit = banked;
  uint32_t begun_ms = banked ? clock.get_elapsed_ms() : 0, last_took = 0;
  // Whether the next iteration, likely the last one's time times its
  // growth, can end by the hard limit.
  auto next_fits = [&]() {
    uint32_t now = clock.get_elapsed_ms();
    uint32_t took = now - begun_ms;
    double growth = last_took > 0 ? std::clamp(double(took) / last_took, 1.5, 4.0) : 4.0;
    last_took = took;
    begun_ms = now;
    return now + took * growth < double(clock.get_max()) * 10;
  };

  for (;;) {
    worker.maxply = worker.maxqply = 0;
    depth_under_way.store(worker.iteration_depth, std::memory_order_relaxed);
    int score = worker.search_root(worker.iteration_depth, alpha, beta);
    if (worker.stop) return;

    // Fail low: widen downwards at once and search again.
    if (score <= alpha && score > -MATE_THRESHOLD) {
      report(score, '-');
      if ((limits.time_flags & PARAM_TIME_FAIL_LOW) && mode == MODE_TIMED &&
          clock.get_elapsed_time() > clock.get_limit() / 2)
        clock.allocate_more_time("fail low");
      alpha = -MATE_VALUE;
      beta = beta + 1;
      score = worker.search_root(worker.iteration_depth, alpha, beta);
      if (worker.stop) return;
    }

    completed_ms = clock.get_elapsed_ms();
    completed_depth = worker.iteration_depth;
    if (score >= beta && score < MATE_THRESHOLD) {
      // Fail high: no re-search, the next depth gets an open window.
      report(score, '+');
      if ((limits.time_flags & PARAM_TIME_FAIL_HIGH) && mode == MODE_TIMED &&
          clock.get_elapsed_time() > clock.get_limit() / 2)
        clock.allocate_more_time("fail high");
      // The move that failed high is played rather than an open window
      // begun past the plan.
      if (banked && (clock.get_elapsed_time() > clock.get_limit() || !next_fits())) return;
      beta = MATE_VALUE;
      alpha = alpha - 1;
    } else {
      report(score, '.');
      done_depth = worker.iteration_depth;
      done_score = score;
      alpha = score - 50;
      beta = score + 50;
      // A mate no farther than this depth is proven; one farther away
      // may come from the table's earlier searches, and stopping on it
      // plays a move that need not bring the mate any closer.
      if (abs(score) >= MATE_THRESHOLD && MATE_VALUE - abs(score) <= worker.iteration_depth) return;
      if (banked) {
        Move best = worker.tree[0]->get_best();
        if (worker.iteration_depth >= 4 && best != previous_best) {
          stable = 0;
          clock.allocate_more_time("best move changed");
        } else if (worker.iteration_depth >= 4) {
          stable++;
        }
        if (worker.iteration_depth >= 4 && score < previous_score - 30)
          clock.allocate_more_time("score fell");
        previous_best = best;
        previous_score = score;
        // The next iteration takes a few times as long as this one:
        // one begun past 60% of the plan seldom finishes.
        uint64_t used = clock.get_elapsed_time(), plan = clock.get_limit();
        if (used * 10 >= plan * 6 || (stable >= 4 && used * 10 >= plan * 3)) return;
        if (!next_fits()) return;
      }
    }

    worker.iteration_depth++;
    if (worker.iteration_depth > depthlimit || worker.iteration_depth > most) return;
  }
}

// ------------------------------------------------- several lines

static void copy_line(Move* to, uint32_t& to_length, const Move* from, uint32_t length) {
  for (uint32_t i = 0; i < length; i++) to[i] = from[i];
  to_length = length;
}

void Search::iterate_lines(int most, unsigned count, uint64_t node_cap) {
  Node& root = *worker.tree[0];
  count = std::min(count, root.get_movelist_size());
  const unsigned wanted = get_multipv();
  const unsigned shown = std::min(wanted, count);
  if (lines.size() < count) {
    lines.resize(count);
    next_lines.resize(count);
  }
  line_count = 0;
  worker.iteration_depth = 1;
  if (depthlimit < 1 || count == 0) return;
  Clock::Mode clock_mode = clock.get_mode();
  bool banked = mode == MODE_TIMED && clock_mode != Clock::NONE && clock_mode != Clock::EXACT;
  // The root's best move and variation are those of the first line.
  auto take = [&root](const RootLine& l) {
    root.best = l.pv[0];
    copy_line(root.pv, root.pv_length, l.pv, l.pv_length);
  };

  worker.multi_line = true;
  for (;;) {
    worker.maxply = worker.maxqply = 0;
    // Full windows: each line's score is exact, so that the lines sort.
    unsigned done = 0;
    worker.excluded = excluded;
    worker.excluded_count = 0;
    for (; done < count; done++) {
      int score = worker.search_root(worker.iteration_depth, -MATE_VALUE, MATE_VALUE);
      if (worker.stop) break;
      RootLine& l = next_lines[done];
      l.score = score;
      if (root.pv_length > 0 && root.pv[0] == root.best) {
        copy_line(l.pv, l.pv_length, root.pv, root.pv_length);
      } else {
        l.pv[0] = root.best;
        l.pv_length = 1;
      }
      excluded[worker.excluded_count++] = root.best;
    }
    worker.excluded_count = 0;
    if (worker.stop) {
      // A first line done at this depth is the better guess; the other
      // lines stay those of the last whole iteration.
      if (done > 0) take(next_lines[0]);
      else if (line_count > 0) take(lines[0]);
      break;
    }

    std::stable_sort(next_lines.begin(), next_lines.begin() + count,
                     [](const RootLine& a, const RootLine& b) { return a.score > b.score; });
    std::swap(lines, next_lines);
    line_count = count;
    take(lines[0]);
    last_score = lines[0].score;
    for (unsigned k = 0; k < shown; k++) tell_root_line(lines[k], k + 1, wanted > 1 ? shown : 1);

    const int score = lines[0].score;
    if (abs(score) >= MATE_THRESHOLD && MATE_VALUE - abs(score) <= worker.iteration_depth) break;
    if (node_cap != 0 && all_nodes() >= node_cap) break;
    if (banked) {
      uint64_t used = clock.get_elapsed_time(), plan = clock.get_limit();
      if (used * 10 >= plan * 6) break;
    }
    worker.iteration_depth++;
    if (worker.iteration_depth > depthlimit || worker.iteration_depth > most) break;
  }
  worker.multi_line = false;
}

// A person at this level sees the best few moves and plays one of them,
// now and then not the best: any line within the level's margin, the
// nearer the best the likelier.
void Search::pick_line() {
  if (line_count < 2) return;
  const LevelLimits lim = level_limits(get_level());
  Node& root = *worker.tree[0];
  const int best = lines[0].score;
  uint64_t weights[MAX_LINES];
  uint64_t total = 0;
  for (unsigned k = 0; k < line_count; k++) {
    int behind = best - lines[k].score;
    weights[k] = behind <= lim.margin ? (uint64_t)(lim.margin - behind + 1) : 0;
    total += weights[k];
  }
  // splitmix64 of the seed and the position: the same game, the same picks.
  uint64_t r = level_seed ^ root.hashkey;
  r += 0x9e3779b97f4a7c15ULL;
  r = (r ^ (r >> 30)) * 0xbf58476d1ce4e5b9ULL;
  r = (r ^ (r >> 27)) * 0x94d049bb133111ebULL;
  r ^= r >> 31;
  uint64_t x = r % total;
  unsigned k = 0;
  while (x >= weights[k]) x -= weights[k++];
  root.best = lines[k].pv[0];
  copy_line(root.pv, root.pv_length, lines[k].pv, lines[k].pv_length);
}

// Levels in hundredths at the Elo points of the scale, from matches
// against an opponent limited to the same Elo.
static const struct {
  int elo, level;
} ELO_SCALE[] = {{1000, 0}, {1500, 870}, {1800, 1200}, {2000, 1930}, {2100, 2000}};

int Search::level_of_elo(int elo) {
  const int n = (int)(sizeof(ELO_SCALE) / sizeof(ELO_SCALE[0]));
  if (elo <= ELO_SCALE[0].elo) return ELO_SCALE[0].level;
  for (int i = 1; i < n; i++)
    if (elo <= ELO_SCALE[i].elo) {
      const int e0 = ELO_SCALE[i - 1].elo, e1 = ELO_SCALE[i].elo;
      const int l0 = ELO_SCALE[i - 1].level, l1 = ELO_SCALE[i].level;
      return l0 + (int)((int64_t)(elo - e0) * (l1 - l0) / (e1 - e0));
    }
  return FULL_LEVEL;
}

Search::LevelLimits Search::level_limits(int hundredths) {
  const double l = std::clamp(hundredths, 0, FULL_LEVEL) / 100.0;
  LevelLimits lim;
  lim.depth = 1 + (int)(l / 2);
  lim.nodes = (uint64_t)(2000 * std::pow(2.0, l / 2));
  // Every line costs a search of its own: the upper levels, whose
  // margin lets only near-equal moves through, look at fewer.
  lim.lines = l < 8 ? 4 : l < 14 ? 3 : 2;
  lim.margin = (int)((20 - l) * 12);
  return lim;
}

int Worker::search_root(int depth, int alpha, int beta) {
  Node& root = *tree[0];
  unsigned moves = 0;
  bool first = true;

  for (Move move = root.first(); (uint32_t)move != 0; move = root.next()) {
    // A line of a multi-line search leaves out the first moves of those before it.
    if (excluded_count != 0 &&
        std::find(excluded, excluded + excluded_count, move) != excluded + excluded_count)
      continue;
    Node& child = tree.make_move(move);
    if (!child.board.is_legal()) BUG("illegal move at root node: %s", move.str().c_str());
    tell_progress(true);

    int score;
    if (first) {
      score = -search(1, depth - 1, 0, -beta, -alpha);
      first = false;
    } else {
      score = -search(1, depth - 1, 0, -alpha - 1, -alpha);
      if (score > alpha && score < beta) score = -search(1, depth - 1, 0, -beta, -alpha);
    }
    tree.top--;
    if (stop) return alpha;

    // The next iteration searches the root moves by these scores.
    root.movelist.scores[root.current] = score;
    moves++;

    if (score > alpha) {
      root.best = move;
      root.set_pv(move, *tree[1]);
      // The lines of a multi-line search are told once each is done.
      if (!multi_line) tell_line(score, score >= beta ? '+' : ' ', false);
      if (score >= beta) {
        stats.beta_cutoffs++;
        alpha = score;
        break;
      }
      alpha = score;
    }
  }

  Move best = root.get_best();
  history[root.board.get_side()].add(best.from(), best.to());
  stats.fw_moves += moves;
  stats.fw_expanded++;
  if (owner && owner->observer) owner->observer->root_done();
  return alpha;
}

// ------------------------------------------------------ the recursion

int Worker::search(unsigned ply, int depth, int ext, int alpha, int beta) {
  tree[ply]->clear_pv();
  // 0. A stopped search unwinds at once. Without this each node below the
  // stop still walks its internal-deepening line and its first move, and
  // the nodes that costs grow with the depth like the Fibonacci numbers: a
  // stop at depth 40 took minutes.
  if (stop) return alpha;
  // 1. Horizon: the last node of the tree is a leaf as well, so that no
  // path can make a move past the end of the stack.
  if (depth < 1 || ply >= tree.last_index()) return quiescence_search(ply, alpha, beta);

  // 2. Draws: repetition, the 50-move rule, too little material.
  if (is_draw()) return 0;

  // 3. Count: the node and the deepest ply reached.
  stats.fw_nodes++;
  if (ply > maxply) maxply = ply;

  Node& node = *tree[ply];
  const Board& board = node.board;

  // 4. Table probe: a deep enough bound on the right side of the window
  // ends the node, unless it may hide a repetition at a reply to a root
  // move (that rule: 113-101-86, +13.9 +/- 33.3 in 300 games at 5+0.05;
  // its gain is in won endings). The bucket table with ageing measured
  // 98-55-83, +64.0 +/- 36.1 in 236 games at 10+0.1.
  HashEntry entry;
  if (hashtable && hashtable->probe(board, entry)) {
    int score = score_from_table(entry.score, ply);
    if ((int)entry.depth >= depth && entry_ends_node(entry, score, alpha, beta) &&
        !may_hide_a_repetition(entry, score, ply, game->get_nr_hashkeys())) {
      hashtable->add_cutoff();
      return score;
    }
    node.hashmove = entry.move;
  }

  // 5. Static evaluation: for the pruning steps below and the LMR
  // "improving" test (none in check).
  const int side = board.get_side();
  const bool has_pieces =
      board.get_material(side) > board.get_pawns(side).popcnt() * piece_value[PAWN];
  const int static_eval = node.in_check ? -MATE_VALUE : evaluator.eval(board, alpha, beta, myside);
  node.static_eval = node.in_check ? Node::NO_EVAL : static_eval;
  // Better than two plies ago (or no figure to compare with).
  const bool improving = !node.in_check && (ply < 2 || static_eval > tree[ply - 2]->static_eval);

  // 6. Static null move: a quiet null-window node whose evaluation stands
  // far enough above beta fails high without a search; the margin grows
  // with what depth could still find. Measured 76-47-74, +51.5 +/- 38.7 in
  // 197 games at 5+0.05.
  constexpr int STATIC_NULL_DEPTH = 6;
  constexpr int STATIC_NULL_MARGIN = 100;  // per ply of depth
  if (beta - alpha == 1 && !node.in_check && depth <= STATIC_NULL_DEPTH &&
      abs(beta) < MATE_THRESHOLD && static_eval - STATIC_NULL_MARGIN * depth >= beta) {
    return static_eval;
  }

  // 7. Null move: never right after a null move (two in a row give the
  // position back to the same side), in check, below beta, or with king
  // and pawns alone, where passing is often the best move there is
  // (zugzwang). Deeper nodes are reduced more. The form on the static
  // evaluation with the deeper reduction, together with futility on the
  // evaluation and a faster table slot, measured 143-101-74, +46 +/- 34
  // in 318 games at 5+0.05.
  constexpr int NULLMOVE_REDUCTION = 3;
  constexpr int NULLMOVE_DEEP_DEPTH = 6;  // above this, one ply more
  if (!node.move.is_null() && !node.in_check && has_pieces && static_eval >= beta) {
    int r = depth > NULLMOVE_DEEP_DEPTH ? NULLMOVE_REDUCTION + 1 : NULLMOVE_REDUCTION;
    tree.make_move(NULL_MOVE);
    int score = -search(ply + 1, depth - r, 0, -beta, -beta + 1);
    tree.top--;
    if (stop) return alpha;
    if (score >= beta) {
      stats.null_cutoffs++;
      return beta;
    }
  }

  // 8. Internal iterative deepening: without a table move, a shallower
  // search finds one to try first; the node keeps the moves it generated.
  // A null-window node pays for it only when deep (that restriction:
  // 70-46-55, +49.1 +/- 43.3 in 171 games at 5+0.05).
  constexpr int IID_REDUCTION = 2;
  constexpr int IID_PV_MIN_DEPTH = 3;
  constexpr int IID_NULL_WINDOW_DEPTH = 5;
  if ((uint32_t)node.hashmove == 0 &&
      (beta - alpha > 1 ? depth >= IID_PV_MIN_DEPTH : depth >= IID_NULL_WINDOW_DEPTH)) {
    search(ply, depth - IID_REDUCTION, 0, alpha, beta);
    node.hashmove = node.best;
    node.clear_pv();
  }

  // The moves of a full-width node are ordered by its side's history.
  node.type = NODE_FULLWIDTH;
  node.history = &history[board.get_side()];
  node.cont[ContinuationHistory::COUNTER] =
      continuation->slice(ContinuationHistory::COUNTER, side, node.move);
  node.cont[ContinuationHistory::FOLLOWUP] =
      ply >= 2 ? continuation->slice(ContinuationHistory::FOLLOWUP, side, tree[ply - 1]->move)
               : nullptr;

  // 9. Futility: one ply from the horizon, quiet moves that cannot lift
  // the static evaluation to alpha are skipped; two plies from it, a
  // larger margin reduces the node to depth one first.
  constexpr int FUTILITY_MARGIN = 300;
  constexpr int EXT_FUTILITY_MARGIN = 500;
  bool futile = false;
  if (depth == 1) {
    futile = !node.in_check && static_eval + FUTILITY_MARGIN <= alpha;
  } else if (depth == 2 && !node.in_check && static_eval + EXT_FUTILITY_MARGIN <= alpha) {
    stats.ext_futility++;
    futile = true;
    depth = 1;
  }

  // 10. Extensions: a check, and three plies of large material swings (an
  // exchange still under way). An extended node grants none to its
  // children.
  constexpr int SWING_THRESHOLD = 900;
  int child_ext = 0;
  if (ext != 0) {
    depth += ext;
  } else {
    if (node.in_check) child_ext = 1;
    if (ply >= 3) {
      int m0 = tree[ply]->material_diff;
      int m1 = tree[ply - 1]->material_diff;
      int m2 = tree[ply - 2]->material_diff;
      int m3 = tree[ply - 3]->material_diff;
      if (abs(m0 + m1) >= SWING_THRESHOLD && abs(m0 - m2) >= SWING_THRESHOLD &&
          abs(m0 + m3) >= SWING_THRESHOLD)
        child_ext++;
    }
  }

  // 11. The moves, with PVS: the first with the full window, the rest with
  // a null window and a re-search when one beats alpha.
  const int alpha0 = alpha;
  const bool pv_node = beta - alpha > 1;
  unsigned moves = 0;
  bool first = true;
  bool cutoff = false;
  int result = 0;
  for (Move move = node.first(); (uint32_t)move != 0; move = node.next()) {
    Node& child = tree.make_move(move);
    if (hashtable) hashtable->prefetch(child.hashkey);
    if (!child.board.is_legal()) {
      tree.top--;
      continue;
    }
    moves++;
    if (futile && !node.in_check && !child.in_check && !is_tactical(move)) {
      stats.futility_prunes++;
      tree.top--;
      continue;
    }
    // 11a. Late move pruning: near the horizon of a null-window node, the
    // quiet moves that come this late seldom refute anything. Measured
    // 96-64-68, +49.1 +/- 38.2 in 228 games at 5+0.05.
    constexpr int LMP_DEPTH = 4;
    constexpr int LMP_BASE_MOVES = 3;  // then depth * depth more
    if (!pv_node && depth <= LMP_DEPTH && moves > (unsigned)(LMP_BASE_MOVES + depth * depth) &&
        !node.in_check && !child.in_check && !is_tactical(move) && move != node.killer1 &&
        move != node.killer2 && alpha > -MATE_THRESHOLD) {
      tree.top--;
      continue;
    }

    int score;
    if (first) {
      score = -search(ply + 1, depth - 1, child_ext, -beta, -alpha);
      first = false;
    } else {
      // 11b. Late move reductions: late quiet moves are searched less
      // deep first; one that beats alpha there gets the full depth. The
      // first form measured 80-48-32, +70 +/- 49 in 160 games at 5+0.05;
      // the depth-and-move-number table on top 135-116-149, +16.5 +/- 27.0
      // in 400 games at 10+0.1 (153-104-143, +42.8 +/- 27.4 on other
      // openings).
      constexpr int LMR_MIN_DEPTH = 3;
      constexpr unsigned LMR_MIN_MOVES = 3;
      int r = 0;
      if (depth >= LMR_MIN_DEPTH && moves > LMR_MIN_MOVES && !node.in_check && !child.in_check &&
          !is_tactical(move)) {
        r = lmr_base(depth, moves);
        if (pv_node) r--;
        if (move == node.killer1 || move == node.killer2) r--;
        if (!improving) r++;
        r -= node.quiet_score(move) / LMR_HISTORY_DIVISOR;
        r = std::clamp(r, 0, depth - 2);
      }
      score = -search(ply + 1, depth - 1 - r, child_ext, -alpha - 1, -alpha);
      if (r > 0 && score > alpha && !stop)
        score = -search(ply + 1, depth - 1, child_ext, -alpha - 1, -alpha);
      if (score > alpha && score < beta && !stop)
        score = -search(ply + 1, depth - 1, child_ext, -beta, -alpha);
    }
    tree.top--;

    if (stats.fw_nodes >= next_check) {
      check_time();
      next_check = stats.fw_nodes + CHECK_INTERVAL;
    }
    if (stop) return alpha;

    if (score > alpha) {
      alpha = score;
      node.best = move;
      if (pv_node) node.set_pv(move, *tree[ply + 1]);
      if (score >= beta) {
        stats.beta_cutoffs++;
        result = score;
        cutoff = true;
        break;
      }
    }
  }
  (void)first;

  // 12. Mate and stalemate; pruned moves count as legal.
  if (!cutoff) {
    result = alpha;
    if (moves == 0) result = node.in_check ? (int)ply - MATE_VALUE : 0;
  }

  // 13. Table store: the result as the bound it is against the first
  // window.
  if (hashtable) {
    HashEntry e;
    e.key = board.get_hashkey();
    e.type = (result > alpha0 && result < beta) ? HASH_EXACT
             : (result <= alpha0)               ? HASH_UPPER_BOUND
                                                : HASH_LOWER_BOUND;
    e.depth = (uint16_t)depth;
    e.score = score_to_table(result, ply);
    e.move = node.best;
    hashtable->put(e);
  }

  // 14. History and killers, for a quiet move that raised alpha. The
  // deeper the node the larger the bonus; the quiet moves tried before it
  // at this node failed where it succeeded and lose as much. Measured
  // 114-75-100, +47.2 +/- 32.6 in 289 games at 5+0.05.
  constexpr int HISTORY_BONUS_PER_DEPTH2 = 16;
  constexpr int HISTORY_BONUS_MAX = 1536;
  Move best = node.best;
  if (result > alpha0 && (uint32_t)best != 0 && !is_tactical(best)) {
    HistoryTable& h = history[side];
    const int bonus = std::min(HISTORY_BONUS_PER_DEPTH2 * depth * depth, HISTORY_BONUS_MAX);
    auto update = [&](Move m, int b) {
      h.update(m.from(), m.to(), b);
      ContinuationHistory::update(node.cont[ContinuationHistory::COUNTER], m, b);
      ContinuationHistory::update(node.cont[ContinuationHistory::FOLLOWUP], m, b);
    };
    update(best, bonus);
    if (best != node.hashmove) {
      Move hm = node.hashmove;
      if ((uint32_t)hm != 0 && !is_tactical(hm)) update(hm, -bonus);
      // The picker swaps each move it returns into place, so the moves
      // tried after the hash move lie in order from the front of the list.
      for (int i = 0; i <= node.current && i < (int)node.movelist.size(); i++) {
        Move m = node.movelist[i];
        if (m == best) break;
        if (!is_tactical(m)) update(m, -bonus);
      }
      node.add_killer(best);
    }
  }

  // 15. Statistics for the report.
  stats.fw_moves += moves;
  stats.fw_expanded++;
  return result;
}

int Worker::quiescence_search(unsigned ply, int alpha, int beta) {
  tree[ply]->clear_pv();
  stats.q_nodes++;
  if (ply > maxqply) maxqply = ply;

  Node& node = *tree[ply];
  const Board& board = node.board;
  const Node& parent = *tree[ply - 1];
  node.qdepth = parent.type == NODE_QUIESCENCE ? parent.qdepth + 1 : 0;
  // 1. Crowded boards: a board with more pieces than a game can have (a test position) offers
  // so many even exchanges that the capture sequences multiply without
  // end: there, a few plies into them, only the cheapest recapture goes
  // on and a check is no longer answered by every evasion.
  constexpr int CROWDED_QS_DEPTH = 3;
  const bool recaptures_only = impossible_root && node.qdepth >= CROWDED_QS_DEPTH;
  if (recaptures_only) node.in_check = false;

  // 2. Draws at the first ply: a quiet move from the full-width search may
  // come back to a position of the game or the tree, which a depth-one
  // iteration must see as well. Captures further on never repeat. (With
  // the mate-distance stop of the deepening: 51-40-55, +26.2 +/- 44.8 in
  // 146 games at 10+0.1; it mends repetitions in won endings.)
  if (node.qdepth == 0 && is_draw()) return 0;

  // 3. Table probe, without a depth test: any stored search reaches at
  // least this deep. Without probing and storing here, depth 7 took 41%
  // more nodes.
  HashEntry entry;
  if (hashtable && hashtable->probe(board, entry)) {
    int score = score_from_table(entry.score, ply);
    if (entry_ends_node(entry, score, alpha, beta)) {
      hashtable->add_cutoff();
      return score;
    }
  }

  // 4. Stand pat, except in check, where every evasion is searched and
  // having none is mate. (With the bounds kept in the table and other
  // fixes of the time: 141-7-12 in 160 games at 5+0.05.)
  int stand_pat =
      node.in_check ? (int)ply - MATE_VALUE : evaluator.eval(board, alpha, beta, myside);
  if (stand_pat >= beta) {
    store_quiescence(board, ply, stand_pat, HASH_LOWER_BOUND, Move());
    return stand_pat;
  }
  const int alpha0 = alpha;
  int best = stand_pat;
  if (best > alpha) alpha = best;

  // 5. The last node of the tree makes no move.
  if (ply >= tree.last_index()) {
    WARN("reached maximum tree depth: %d", (int)ply);
    return node.in_check ? evaluator.eval(board, alpha, beta, myside) : stand_pat;
  }

  // 6. The moves: captures and promotions; every evasion in check.
  node.type = NODE_QUIESCENCE;
  node.hashmove = Move();
  unsigned moves = 0;
  for (Move move = node.first(); (uint32_t)move != 0; move = node.next()) {
    // 6a. Delta pruning: a capture that cannot lift the score to alpha
    // even if it went unanswered. With the exchange evaluator's move order
    // it measured 79-43-38, +80 +/- 48 in 160 games at 5+0.05.
    constexpr int DELTA_MARGIN = 200;
    if (!node.in_check && !move.is_promotion() &&
        stand_pat + SEE_VALUE[move.cap_ptype()] + DELTA_MARGIN <= alpha) {
      continue;
    }
    if (recaptures_only && (moves > 0 || move.to() != node.move.to())) continue;
    Node& child = tree.make_move(move);
    if (hashtable) hashtable->prefetch(child.hashkey);
    if (!child.board.is_legal()) {
      tree.top--;
      continue;
    }
    int score = -quiescence_search(ply + 1, -beta, -alpha);
    tree.top--;
    moves++;
    if (score > best) {
      best = score;
      if (score > alpha) {
        node.best = move;
        alpha = score;
        if (score >= beta) {
          stats.beta_cutoffs++;
          break;
        }
      }
    }
  }

  // 7. Table store: the result as the bound it is.
  int type = best >= beta ? HASH_LOWER_BOUND : best > alpha0 ? HASH_EXACT : HASH_UPPER_BOUND;
  store_quiescence(board, ply, best, type, best > alpha0 ? node.best : Move());

  stats.q_moves += moves;
  stats.q_expanded++;
  return best;
}

void Worker::store_quiescence(const Board& board, unsigned ply, int score, int type, Move move) {
  if (!hashtable) return;
  HashEntry e;
  e.key = board.get_hashkey();
  e.type = (uint16_t)type;
  e.depth = 0;
  e.score = score_to_table(score, ply);
  e.move = move;
  hashtable->put(e);
}

bool Worker::is_draw() {
  const Board& b = tree[tree.top]->board;

  // Fifty-move rule.
  if (b.get_halfmoves() >= 100) return true;

  // Neither side can force a mate (the game's stricter rule is
  // Board::is_dead_position).
  if (b.is_material_draw()) return true;

  // Repetition inside the tree: once is enough. A null move on the way
  // ends the look back: what came before it is no game position.
  const uint64_t key = tree[tree.top]->repetition_key;
  for (int i = (int)tree.top - 1; i >= 0; i--) {
    if (tree[i + 1]->move.is_null()) return false;
    if (tree[i]->repetition_key == key) return true;
  }

  // Repetition with the game since its last irreversible move; only
  // positions with the same side to move can match.
  int n = game->get_nr_hashkeys();
  if (n > 0) {
    int i = game->get_history().back().get_board().get_side() == b.get_side() ? 0 : 1;
    for (; i < n; i += 2)
      if (game->get_hashkey(i) == key) return true;
  }
  return false;
}

StatusRecord Search::status() const {
  StatusRecord r;
  r.time = status_time.load(std::memory_order_relaxed);
  r.nodes = status_nodes.load(std::memory_order_relaxed);
  r.depth = status_depth.load(std::memory_order_relaxed);
  r.left = status_left.load(std::memory_order_relaxed);
  r.total = status_total.load(std::memory_order_relaxed);
  r.move = Move(status_move.load(std::memory_order_relaxed));
  return r;
}

void Search::check_time() {
  const Node& root = *worker.tree[0];
  int total = (int)root.get_movelist_size();
  int current = root.get_current_move_no();
  status_time.store(clock.get_elapsed_time(), std::memory_order_relaxed);
  const uint64_t nodes = all_nodes();
  status_nodes.store(nodes, std::memory_order_relaxed);
  status_depth.store(worker.iteration_depth, std::memory_order_relaxed);
  status_total.store(total, std::memory_order_relaxed);
  status_left.store(current >= 0 && current < total ? total - current - 1 : 0,
                    std::memory_order_relaxed);
  status_move.store(current >= 0 && current < total ? (uint32_t)root.get_current_move() : 0,
                    std::memory_order_relaxed);

  if (mode == MODE_TIMED && (to_hard_limit ? clock.past_max() : clock.timeout()))
    worker.stop = true;
  if (limits.nodes != 0 && nodes >= limits.nodes) worker.stop = true;
  if (level_nodelimit != 0 && nodes >= level_nodelimit) worker.stop = true;
  if (mode == MODE_TIMED && !worker.stop && worker.iteration_depth > 1 && input_poll &&
      input_poll(input_arg))
    worker.stop = true;
  tell_progress(false);
}
