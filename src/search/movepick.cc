#include "search/movepick.h"

#include <utility>

#include "search/see.h"
#include "util/debug.h"

Tree::Tree(unsigned nr_nodes) {
  ASSERT(nr_nodes >= 2);
  nodes.reserve(nr_nodes);
  for (unsigned i = 0; i < nr_nodes; i++) nodes.emplace_back(this);
}

void Node::enter(Move m) {
  hashkey = board.get_hashkey();
  repetition_key = board.repetition_key();
  in_check = board.in_check();
  int side = board.get_side();
  material_diff = board.get_material(side) - board.get_material(!side);
  movelist.clear();
  captures_done = noncaptures_done = allmoves_done = false;
  type = NODE_FRESH;
  best = Move();
  hashmove = Move();
  move = m;
  cont[0] = cont[1] = nullptr;
  pv_length = 0;
  static_eval = NO_EVAL;
}

void Tree::set_root(const Board& board) {
  top = 0;
  Node& root = nodes[0];
  root.board = board;
  root.enter(Move());
  root.board.generate_captures(root.movelist, false);
  root.board.generate_noncaptures(root.movelist);
  root.movelist.filter_illegal(root.board);
  ASSERT(nodes[0].movelist.size() > 0);
  root.captures_done = root.noncaptures_done = root.allmoves_done = true;
  root.type = NODE_ROOT;
  root.best = root.movelist[0];
  root.current = -1;
}

void Tree::restrict_root(const std::vector<Move>& moves) {
  Node& root = nodes[0];
  Movelist kept;
  for (unsigned i = 0; i < root.movelist.size(); i++)
    for (Move m : moves)
      if (m == root.movelist[i]) kept.add(m);
  if (kept.size() == 0) return;
  root.movelist = kept;
  root.best = root.movelist[0];
  root.clear_pv();
}

Node& Tree::make_move(Move move) {
  ASSERT(top + 1 < nodes.size());
  Node& child = nodes[top + 1];
  child.board = nodes[top].board;
  child.board.make_move(move);
  top++;
  child.enter(move);
  // The killers two plies on are the grandchildren's: what their cousins
  // found under another move says little about them.
  if (top + 2 < nodes.size()) nodes[top + 2].killer1 = nodes[top + 2].killer2 = Move();
  return child;
}

void Tree::clear_killers() {
  for (Node& n : nodes) n.killer1 = n.killer2 = Move();
}

// Only a capture by a clearly more valuable piece can lose material; those
// that do come after the quiet moves.
static inline bool may_lose(Move m) {
  return (m.is_capture() || m.is_enpassant()) && !m.is_promotion() && m.ptype() != KING &&
         piece_value[m.ptype()] > piece_value[m.cap_ptype()] + 50;
}

static constexpr int32_t ORDER_LOSING = ORDER_BAD_CAPTURE - ORDER_GOOD_CAPTURE;

// The score before the exchange evaluation: a capture that may lose is
// scored as a good one until the picker reaches it.
static inline int32_t first_score(const Node& node, Move m) {
  if (m.is_capture() || m.is_enpassant() || m.is_promotion()) {
    int32_t score = piece_value[m.cap_ptype()] - piece_value[m.ptype()] + ORDER_GOOD_CAPTURE;
    if (m.is_promotion()) return score + piece_value[m.promote_to()];
    return score;
  }
  if (m == node.killer1) return ORDER_KILLER1;
  if (m == node.killer2) return ORDER_KILLER2;
  return node.quiet_score(m);
}

int32_t Node::score_move(Move m) const {
  int32_t score = first_score(*this, m);
  if (may_lose(m) && see(board, m) < 0) score += ORDER_LOSING;
  return score;
}

// The hash move, tried first, scores below every other move, so that the
// picker's scan needs no test for it.
static constexpr int32_t ORDER_HASH_MOVE = INT32_MIN;

void Node::score_moves() {
  if (type == NODE_ROOT) return;
  for (unsigned i = (unsigned)(current + 1); i < movelist.size(); i++)
    movelist.scores[i] =
        movelist[i] == hashmove ? ORDER_HASH_MOVE : first_score(*this, movelist[i]);
}

Move Node::pick(int32_t floor) {
  const int n = (int)movelist.size();
  const int pos = current + 1;
  if (pos >= n) return Move();
  int32_t* scores = movelist.scores;
  int best_index;
  for (;;) {
    // The first of the best scores, as a plain scan over the scores.
    best_index = pos;
    int32_t best_score = scores[pos];
    for (int i = pos + 1; i < n; i++) {
      if (scores[i] > best_score) {
        best_score = scores[i];
        best_index = i;
      }
    }
    if (best_score < floor || movelist[best_index] == hashmove) return Move();
    // A capture that may lose meets the exchange evaluator only now, when
    // it is next; the nodes that end before it never pay for it. (The root
    // keeps the scores of the last iteration.)
    Move m = movelist[best_index];
    if (type == NODE_ROOT || best_score < ORDER_GOOD_CAPTURE_MIN || !may_lose(m) ||
        see(board, m) >= 0)
      break;
    scores[best_index] += ORDER_LOSING;
  }
  if (best_index != pos) {
    std::swap(movelist[pos], movelist[best_index]);
    std::swap(scores[pos], scores[best_index]);
  }
  current = pos;
  return movelist[pos];
}

Move Node::first() {
  current = -1;
  switch (type) {
    case NODE_ROOT: status = PICK_ROOT; return next();
    case NODE_FULLWIDTH:
    case NODE_QUIESCENCE:
      if (in_check) status = allmoves_done ? PICK_SCORE_EVASIONS : PICK_GENERATE_EVASIONS;
      else if (noncaptures_done) status = PICK_SCORE_ALL;
      else if (captures_done) status = PICK_SCORE_CAPTURES;
      else status = PICK_GENERATE_CAPTURES;
      if ((uint32_t)hashmove != 0) return hashmove;
      return next();
    default: BUG("node type is bad: %d", type);
  }
  return Move();
}

Move Node::next() {
  Move m;
  switch (status) {
    case PICK_GENERATE_CAPTURES:
      board.generate_captures(movelist, false);
      captures_done = true;
      [[fallthrough]];
    case PICK_SCORE_CAPTURES:
      score_moves();
      status = PICK_GOOD_CAPTURES;
      [[fallthrough]];
    case PICK_GOOD_CAPTURES:
      m = pick(ORDER_GOOD_CAPTURE_MIN);
      if ((uint32_t)m != 0) return m;
      // The quiescence search leaves the losing captures out.
      if (type == NODE_QUIESCENCE) {
        status = PICK_DONE;
        return Move();
      }
      {
        unsigned from = movelist.size();
        board.generate_noncaptures(movelist);
        noncaptures_done = true;
        for (unsigned i = from; i < movelist.size(); i++)
          movelist.scores[i] =
              movelist[i] == hashmove ? ORDER_HASH_MOVE : first_score(*this, movelist[i]);
      }
      status = PICK_QUIETS;
      [[fallthrough]];
    case PICK_QUIETS:
      m = pick();
      if ((uint32_t)m == 0) status = PICK_DONE;
      return m;
    case PICK_GENERATE_EVASIONS:
      board.generate_captures(movelist, false);
      board.generate_noncaptures(movelist);
      allmoves_done = true;
      [[fallthrough]];
    case PICK_SCORE_EVASIONS:
      score_moves();
      status = PICK_EVASIONS;
      [[fallthrough]];
    case PICK_EVASIONS:
      m = pick();
      if ((uint32_t)m == 0) status = PICK_DONE;
      return m;
    case PICK_SCORE_ALL:
      score_moves();
      status = PICK_ALL;
      [[fallthrough]];
    case PICK_ALL:
    case PICK_ROOT:
      m = pick();
      if ((uint32_t)m == 0) status = PICK_DONE;
      return m;
    default: BUG("node status is bad: %d", status);
  }
  return Move();
}

// The newest killer first; the one it displaces moves down a slot.
void Node::add_killer(Move m) {
  if (m == killer1) return;
  killer2 = killer1;
  killer1 = m;
}
