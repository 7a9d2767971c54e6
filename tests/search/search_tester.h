// White-box access to Search for the tests (Search names it as a friend).
#ifndef TARNWICK_TESTS_SEARCH_TESTER_H
#define TARNWICK_TESTS_SEARCH_TESTER_H

#include <memory>
#include <string>
#include <vector>

#include "game/clock.h"
#include "game/game.h"
#include "search/search.h"
#include "search/transposition_table.h"

// The limits of a search for the tests: a mode, whose view, and a depth or
// node limit (0: none).
inline SearchLimits limits_of(SearchMode mode, int myside, int depth = 0, uint64_t nodes = 0) {
  SearchLimits l;
  l.mode = mode;
  l.myside = myside;
  l.depth = depth;
  l.nodes = nodes;
  return l;
}

// An observer that keeps what the search tells it.
struct Recorder : SearchObserver {
  struct Summary {
    SearchStats stats;
    unsigned time;
    int depth;
  };
  bool take_lines = true;  // the answer to wants_line
  int root_evals = 0, starts = 0, root_dones = 0;
  std::vector<RootEvalRecord> evals;
  std::vector<LineRecord> asked, lines;  // lines asked about, lines taken
  std::vector<ProgressRecord> root_moves, checks;
  std::vector<Summary> ends;
  // The order of the calls: 'e'val, 's'tart, 'l'ine, 'm'ove, 'c'heck,
  // 'd'one with the root, 'f'inished.
  std::string order;

  void root_eval(const RootEvalRecord& r) override {
    evals.push_back(r);
    order += 'e';
  }
  void started() override { order += 's'; }
  bool wants_line(const LineRecord& r) override {
    asked.push_back(r);
    return take_lines;
  }
  void line(const LineRecord& r) override {
    lines.push_back(r);
    order += 'l';
  }
  void root_move(const ProgressRecord& r) override {
    root_moves.push_back(r);
    order += 'm';
  }
  void progress(const ProgressRecord& r) override {
    checks.push_back(r);
    order += 'c';
  }
  void root_done() override { order += 'd'; }
  void finished(const SummaryRecord& r) override {
    ends.push_back(Summary{*r.stats, r.time, r.depth});
    order += 'f';
  }
  // The results of the iterations, without the new best moves.
  std::vector<LineRecord> iterations() const {
    std::vector<LineRecord> v;
    for (const LineRecord& l : lines)
      if (l.iteration) v.push_back(l);
    return v;
  }
};

// A line's moves in coordinates.
inline std::string pv_of(const LineRecord& l) {
  std::string s;
  for (unsigned i = 0; i < l.pv_length; i++) {
    if (i > 0) s += ' ';
    s += l.pv[i].str();
  }
  return s;
}

class SearchTester {
 public:
  // Prepares `s` as Search::think does before the first iteration, on the
  // current position of `g`, without searching.
  static void setup(Search& s, Game& g, int myside = -1, SearchMode mode = MODE_TIMED) {
    s.worker.game = &g;
    s.mode = mode;
    s.worker.myside = myside;
    s.worker.stop = false;
    s.clock = Clock();
    s.clock.start();
    s.worker.next_check = 1000;
    s.worker.reset_statistics();
    s.worker.history[0].clear();
    s.worker.history[1].clear();
    s.worker.continuation->clear();
    s.worker.tree.clear_killers();
    s.worker.tree.set_root(g.get_current_board());
    s.worker.iteration_depth = 0;
    s.worker.maxply = s.worker.maxqply = 0;
  }
  static void finish(Search& s) { s.worker.game = nullptr; }

  static Tree& tree(Search& s) { return s.worker.tree; }
  static HistoryTable& history(Search& s, int side) { return s.worker.history[side]; }
  static ContinuationHistory& continuation(Search& s) { return *s.worker.continuation; }
  static Node& make_move(Search& s, Move m) { return s.worker.tree.make_move(m); }
  static int search(Search& s, unsigned ply, int depth, int ext, int alpha, int beta) {
    return s.worker.search(ply, depth, ext, alpha, beta);
  }
  static int quiescence_search(Search& s, unsigned ply, int alpha, int beta) {
    return s.worker.quiescence_search(ply, alpha, beta);
  }
  static int search_root(Search& s, int depth, int alpha, int beta) {
    return s.worker.search_root(depth, alpha, beta);
  }
  static bool is_draw(Search& s) { return s.worker.is_draw(); }
  static void set_stop(Search& s, bool on) { s.worker.stop = on; }
  static bool stopped(const Search& s) { return s.worker.stop; }
  static void use_limits(Search& s, const SearchLimits& l) { s.use_limits(l); }
  // The periodic check of the clock, the node limit and the status figures.
  static void check_time(Search& s) { s.check_time(); }
  static void set_mode(Search& s, SearchMode mode) { s.mode = mode; }
  static void set_depth(Search& s, int depth) { s.worker.iteration_depth = depth; }
  static Clock& clock(Search& s) { return s.clock; }

  struct Counters {
    uint64_t fw_nodes, q_nodes, beta_cutoffs, null_cutoffs, futility_prunes, ext_futility,
        razor_cutoffs, fw_moves, fw_expanded, q_moves, q_expanded;
    unsigned maxply, maxqply;
  };
  static Counters counters(const Search& s) {
    const SearchStats& t = s.worker.stats;
    return Counters{t.fw_nodes,        t.q_nodes,      t.beta_cutoffs,  t.null_cutoffs,
                    t.futility_prunes, t.ext_futility, t.razor_cutoffs, t.fw_moves,
                    t.fw_expanded,     t.q_moves,      t.q_expanded,    s.worker.maxply,
                    s.worker.maxqply};
  }
  static void set_counters(Search& s, const Counters& c) {
    SearchStats& t = s.worker.stats;
    t.fw_nodes = c.fw_nodes;
    t.q_nodes = c.q_nodes;
    t.beta_cutoffs = c.beta_cutoffs;
    t.null_cutoffs = c.null_cutoffs;
    t.futility_prunes = c.futility_prunes;
    t.ext_futility = c.ext_futility;
    t.razor_cutoffs = c.razor_cutoffs;
    t.fw_moves = c.fw_moves;
    t.fw_expanded = c.fw_expanded;
    t.q_moves = c.q_moves;
    t.q_expanded = c.q_expanded;
    s.worker.maxply = c.maxply;
    s.worker.maxqply = c.maxqply;
  }
  static void set_elapsed(Search& s, unsigned t) { s.elapsed = t; }

  // The helpers of the pool (made for a search with several threads, kept
  // afterwards) and the nodes of each in its last search.
  static size_t helpers(const Search& s) { return s.helpers.size(); }
  static uint64_t helper_nodes(const Search& s) {
    uint64_t n = 0;
    for (const auto& h : s.helpers) n += h->worker.stats.nodes();
    return n;
  }

  // Helpers whose last finished iterations are as given, and the main
  // search's last one, for take_deeper_helper_move alone: no thread runs.
  struct Finished {
    int depth, score;
    Move move;
  };
  static void set_finished(Search& s, int done_depth, int done_score,
                           const std::vector<Finished>& helpers) {
    s.done_depth = done_depth;
    s.done_score = done_score;
    while (s.helpers.size() < helpers.size())
      s.helpers.push_back(std::make_unique<Search::Helper>());
    for (size_t i = 0; i < helpers.size(); i++) {
      const Finished& f = helpers[i];
      s.helpers[i]->worker.finished.store(
          f.depth == 0 ? 0 : Search::pack_finished(f.depth, f.score, f.move));
    }
    s.running_helpers = (unsigned)helpers.size();
  }
  static void take_deeper_helper_move(Search& s) {
    s.take_deeper_helper_move();
    s.running_helpers = 0;
  }
  static int helper_depth(unsigned id, int depth, int main_depth) {
    return Search::helper_depth(id, depth, main_depth);
  }

  // The helpers whose threads have not been joined yet.
  static unsigned running_helpers(const Search& s) { return s.running_helpers; }

  // What the observer hears.
  static void tell_line(Search& s, int score, char bound, bool iteration = true) {
    s.tell_line(score, bound, iteration);
  }
  static void tell_progress(Search& s, bool root_move) { s.tell_progress(root_move); }
};

#endif
