// What the search tells while it runs, as plain records: depths, scores,
// counts and moves, no text. The shell turns them into the lines of each
// protocol.
#ifndef TARNWICK_SEARCH_OBSERVER_H
#define TARNWICK_SEARCH_OBSERVER_H

#include <cstdint>

#include "board/board.h"
#include "board/move.h"

class Clock;
class Evaluator;
class HashTable;
struct SearchStats;

// The figures every record of a running search carries.
struct SearchFigures {
  int depth = 0;          // the iteration under way
  unsigned time = 0;      // centiseconds since the search began
  uint64_t nodes = 0;     // of all threads
  unsigned maxply = 0;    // the deepest full-width node reached (root 0)
  unsigned maxqply = 0;   // the deepest quiescence node reached
  unsigned hashfull = 0;  // the transposition table's fill, per mille
};

// The root's evaluation, before the first iteration.
struct RootEvalRecord {
  int score = 0;
  const Board* board = nullptr;
  Evaluator* evaluator = nullptr;
  const Clock* clock = nullptr;
  int myside = -1;
};

// The result of an iteration, or a root move that became best within one.
struct LineRecord : SearchFigures {
  // The best move and the line behind it: what the search collected, then
  // the table, as far as the depth reaches (30 moves at most after it).
  static constexpr unsigned MAX_PV = 31;

  int multipv = 1;        // the line's number among the lines, 1 the best
  int lines = 1;          // the lines shown of each iteration
  int score = 0;          // the side to move's score
  int shown_score = 0;    // the engine's view (turned round when pondering)
  char bound = '.';       // '.' exact, '+' failed high, '-' failed low
  bool iteration = true;  // an iteration ended; false: a new best move in it
  int move_no = 0;        // that move's place in the iteration (0: first)
  const Board* root = nullptr;
  Move pv[MAX_PV];         // filled only for a line the observer takes
  unsigned pv_length = 0;  // 1 and up
  bool pv_cut = false;     // the line went on beyond MAX_PV
};

// A root move begins, or the periodic check of the recursion.
struct ProgressRecord : SearchFigures {
  Move move;        // the root move being searched
  int move_no = 0;  // its place in the iteration (0: first)
  int moves = 0;    // the root moves in all
  const Board* root = nullptr;
};

// The end of a search: its figures over all threads.
struct SummaryRecord {
  const SearchStats* stats = nullptr;
  unsigned time = 0;  // centiseconds
  int depth = 0;      // the last iteration begun
  const HashTable* hashtable = nullptr;
  const Evaluator* evaluator = nullptr;
};

// The figures of the interface's status request, from the last time check
// of the running search (or of the last one).
struct StatusRecord {
  unsigned time = 0, nodes = 0;
  int depth = 0, left = 0, total = 0;
  Move move;  // the root move being searched; Move() when none
};

// Told on the search's thread (the main one of a search with helpers).
class SearchObserver {
 public:
  virtual ~SearchObserver() = default;
  virtual void root_eval(const RootEvalRecord&) {}
  virtual void started() {}
  // Asked before a line's moves are gathered: that probes the table, whose
  // counters the statistics show, so it is done only for lines told.
  virtual bool wants_line(const LineRecord&) { return true; }
  virtual void line(const LineRecord&) {}
  virtual void root_move(const ProgressRecord&) {}
  virtual void progress(const ProgressRecord&) {}
  virtual void root_done() {}
  virtual void finished(const SummaryRecord&) {}
};

#endif
