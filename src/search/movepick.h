#ifndef TARNWICK_SEARCH_MOVEPICK_H
#define TARNWICK_SEARCH_MOVEPICK_H

#include <cstdint>
#include <vector>

#include "board/board.h"
#include "board/move.h"
#include "board/movelist.h"
#include "search/historytable.h"

#include "util/config.h"

class Tree;

// Node types.
enum { NODE_FRESH = 0, NODE_ROOT = 1, NODE_FULLWIDTH = 2, NODE_QUIESCENCE = 3 };

// Where a node's move picker stands. The hash move comes before all of
// them; it is returned by first() and skipped afterwards.
enum PickStage : int32_t {
  PICK_GENERATE_CAPTURES,  // captures and promotions not generated yet
  PICK_SCORE_CAPTURES,     // generated earlier at this ply, to be scored
  PICK_GOOD_CAPTURES,      // captures that do not lose material, promotions
  PICK_QUIETS,             // killers and history, then losing captures
  PICK_GENERATE_EVASIONS,  // in check: every move, not generated yet
  PICK_SCORE_EVASIONS,     // in check, generated earlier
  PICK_EVASIONS,
  PICK_SCORE_ALL,  // the whole list was generated earlier at this ply
  PICK_ALL,
  PICK_ROOT,  // by the scores of the last iteration
  PICK_DONE,
};

// Ordering scores: good captures above the quiet moves, losing ones below.
// A quiet move's history and its two continuation entries each stay within
// +/- HistoryTable::MAX, so their sum stays between the killers and the
// losing captures.
constexpr int32_t ORDER_GOOD_CAPTURE = 40000;
constexpr int32_t ORDER_GOOD_CAPTURE_MIN = 39000;
constexpr int32_t ORDER_KILLER1 = 30000;
constexpr int32_t ORDER_KILLER2 = 29000;
constexpr int32_t ORDER_BAD_CAPTURE = -100000;
static_assert(3 * HistoryTable::MAX < ORDER_KILLER2 &&
              ORDER_BAD_CAPTURE + ORDER_GOOD_CAPTURE + 2000 < -3 * HistoryTable::MAX);

// The longest principal variation a node keeps; the output shows at most
// 30 moves, the rest only spares a copy.
constexpr unsigned PV_MAX = 64;

// One ply of the search: its own board copy and a lazily generated,
// phase-by-phase ordered move list.
class Node {
 public:
  explicit Node(Tree* tree_) : tree(tree_) {}

  Move first();
  Move next();
  void score_moves();
  void add_killer(Move move);

  Move get_best() const { return best; }
  Move get_current_move() const { return movelist[current]; }
  int get_current_move_no() const { return current; }
  unsigned get_movelist_size() const { return movelist.size(); }

  // Ordering score of one move at this node.
  int32_t score_move(Move move) const;
  // What the history and the continuation entries say of a quiet move.
  int32_t quiet_score(Move m) const {
    return (history ? history->get(m.from(), m.to()) : 0) +
           ContinuationHistory::get(cont[ContinuationHistory::COUNTER], m) +
           ContinuationHistory::get(cont[ContinuationHistory::FOLLOWUP], m);
  }

  Tree* tree;
  Board board;
  uint64_t hashkey = 0;
  uint64_t repetition_key = 0;  // Board::repetition_key()
  bool in_check = false;
  int32_t material_diff = 0;
  Movelist movelist;
  bool captures_done = false;
  bool noncaptures_done = false;
  bool allmoves_done = false;
  int32_t current = -1;
  int32_t type = NODE_FRESH;
  int32_t qdepth = 0;  // plies into the quiescence search
  int32_t status = PICK_GENERATE_CAPTURES;
  Move best;
  Move hashmove;
  Move killer1;
  Move killer2;
  HistoryTable* history = nullptr;
  // The continuation entries after the last move and the one before it.
  ContinuationHistory::Slice* cont[2] = {nullptr, nullptr};
  Move move;
  // The static evaluation of a full-width node (NO_EVAL in check and at
  // the root), for whether the side to move improved over two plies.
  static constexpr int32_t NO_EVAL = INT32_MIN / 2;
  int32_t static_eval = NO_EVAL;
  // The principal variation from this node, as its last full-window
  // search found it: the move that raised alpha, then the child's line.
  // Empty when the node ended without one (a table cut, a fail low,
  // a null-window search, the quiescence search).
  Move pv[PV_MAX];
  uint32_t pv_length = 0;
  void clear_pv() { pv_length = 0; }
  // pv = m followed by the child's variation.
  void set_pv(Move m, const Node& child) {
    pv[0] = m;
    uint32_t n = child.pv_length < PV_MAX - 1 ? child.pv_length : PV_MAX - 1;
    for (uint32_t i = 0; i < n; i++) pv[i + 1] = child.pv[i];
    pv_length = n + 1;
  }

 private:
  // The best remaining move after `current` (never the hash move)
  // swapped into current + 1, or 0 when none is left or the best scores
  // below `floor`.
  Move pick(int32_t floor = INT32_MIN);
  void enter(Move m);
  friend class Tree;
};

// The search stack. The nodes are allocated once; indexing past the last
// node is a programming error the search guards against.
class Tree {
 public:
  explicit Tree(unsigned nr_nodes = MAXPLY);
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  void set_root(const Board& board);
  // Keeps only the root moves in `moves`; all of them when none is there.
  void restrict_root(const std::vector<Move>& moves);
  Node& make_move(Move move);
  Node* operator[](unsigned i) { return &nodes[i]; }
  const Node* operator[](unsigned i) const { return &nodes[i]; }
  Board get_rootboard() const { return nodes[0].board; }
  Node& top_node() { return nodes[top]; }

  unsigned size() const { return (unsigned)nodes.size(); }
  unsigned last_index() const { return (unsigned)nodes.size() - 1; }
  void clear_killers();

  unsigned top = 0;

 private:
  std::vector<Node> nodes;
};

#endif
