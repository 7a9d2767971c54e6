// What the search tells its observer: the records of its figures, with
// the principal variation gathered once for every form of output; and the
// move the search expects in reply.
#include <cstdlib>

#include "game/clock.h"
#include "game/game.h"
#include "search/hash.h"
#include "search/search.h"
#include "util/debug.h"

void Search::figures(SearchFigures& f) {
  f.depth = worker.iteration_depth;
  f.time = clock.get_elapsed_time();
  f.nodes = all_nodes();
  f.maxply = worker.maxply;
  f.maxqply = worker.maxqply;
  f.hashfull = 0;
  if (worker.hashtable && worker.hashtable->get_size() > 0)
    f.hashfull =
        (unsigned)((uint64_t)worker.hashtable->get_used() * 1000 / worker.hashtable->get_size());
}

// Scores are the side to move's; the engine's own view is shown, which a
// pondering search, with the opponent to move, has to turn round.
int Search::shown_score(int score) const {
  return worker.myside >= 0 && worker.tree[0]->board.get_side() != worker.myside ? -score : score;
}

unsigned Search::pv_line(int depth, Move (&line)[PV_SHOWN]) {
  const Node& root = *worker.tree[0];
  Board board = worker.tree.get_rootboard();
  Move move = root.get_best();
  // The collected line belongs to this best move only if it starts with it.
  unsigned collected = root.pv_length > 0 && root.pv[0] == move ? root.pv_length : 1;
  unsigned n = 0;
  while (n < PV_SHOWN) {
    board.make_move(move);
    Move next;
    if (n + 1 < collected) {
      next = root.pv[n + 1];
      if (!next.is_valid(board) || !next.is_legal(board)) break;
    } else {
      // The probe validates every move it returns.
      if (!worker.hashtable || (depth != 0 && (int)n >= depth - 1)) break;
      HashEntry entry;
      if (!worker.hashtable->probe(board, entry) || (uint32_t)entry.move == 0) break;
      next = entry.move;
    }
    line[n++] = next;
    move = next;
  }
  return n;
}

void Search::tell_line(int score, char bound, bool iteration) {
  if (!observer) return;
  const Node& root = *worker.tree[0];
  LineRecord r;
  figures(r);
  r.score = score;
  r.shown_score = shown_score(score);
  r.bound = bound;
  r.iteration = iteration;
  r.move_no = root.get_current_move_no();
  r.root = &root.board;
  if (!observer->wants_line(r)) return;
  Move line[PV_SHOWN];
  const unsigned n = pv_line(worker.iteration_depth, line);
  r.pv[0] = root.get_best();
  for (unsigned i = 0; i < n; i++) r.pv[i + 1] = line[i];
  r.pv_length = n + 1;
  r.pv_cut = n == PV_SHOWN;
  // The expected reply is kept for the ponder move: the table may have
  // lost it by the end of the search.
  pv_best = r.pv[0];
  pv_reply = n > 0 ? line[0] : Move();
  observer->line(r);
}

void Search::tell_root_line(const RootLine& l, unsigned k, unsigned lines_shown) {
  if (!observer) return;
  const Node& root = *worker.tree[0];
  LineRecord r;
  figures(r);
  r.multipv = (int)k;
  r.lines = (int)lines_shown;
  r.score = l.score;
  r.shown_score = shown_score(l.score);
  r.bound = '.';
  r.iteration = true;
  r.move_no = root.get_current_move_no();
  r.root = &root.board;
  if (!observer->wants_line(r)) return;
  // The line's own moves, then the table, as for the best line.
  Board board = root.board;
  Move move = l.pv[0];
  r.pv[0] = move;
  unsigned n = 0;
  while (n < PV_SHOWN) {
    board.make_move(move);
    Move next;
    if (n + 1 < l.pv_length) {
      next = l.pv[n + 1];
      if (!next.is_valid(board) || !next.is_legal(board)) break;
    } else {
      const int depth = worker.iteration_depth;
      if (!worker.hashtable || (depth != 0 && (int)n >= depth - 1)) break;
      HashEntry entry;
      if (!worker.hashtable->probe(board, entry) || (uint32_t)entry.move == 0) break;
      next = entry.move;
    }
    r.pv[++n] = next;
    move = next;
  }
  r.pv_length = n + 1;
  r.pv_cut = n == PV_SHOWN;
  if (k == 1) {
    pv_best = r.pv[0];
    pv_reply = n > 0 ? r.pv[1] : Move();
  }
  observer->line(r);
}

void Search::tell_progress(bool root_move) {
  if (!observer) return;
  const Node& root = *worker.tree[0];
  ProgressRecord r;
  figures(r);
  r.move = root.get_current_move();
  r.move_no = root.get_current_move_no();
  r.moves = (int)root.get_movelist_size();
  r.root = &root.board;
  if (root_move) observer->root_move(r);
  else observer->progress(r);
}

Move Search::get_ponder_move() {
  main_mutex.lock();
  Move reply = expected_reply();
  main_mutex.unlock();
  return reply;
}

Move Search::expected_reply() {
  Board board = worker.tree.get_rootboard();
  Move best = worker.tree[0]->get_best();
  Move reply;
  if ((uint32_t)best != 0) {
    board.make_move(best);
    HashEntry entry;
    const Node& root = *worker.tree[0];
    if (root.pv_length >= 2 && root.pv[0] == best) reply = root.pv[1];
    else if (best == pv_best && (uint32_t)pv_reply != 0) reply = pv_reply;
    else if (worker.hashtable && worker.hashtable->probe(board, entry)) reply = entry.move;
    if ((uint32_t)reply == 0 || !reply.is_valid(board) || !reply.is_legal(board)) reply = Move();
  }
  return reply;
}
