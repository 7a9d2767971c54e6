#include "search/movepick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/bench_positions.h"
#include "board/board.h"

namespace {

// Turns the root of `tree` into a fresh full-width node on `fen`, as the
// search would see it right after entering it.
Node& node_on(Tree& tree, const char* fen, int type = NODE_FULLWIDTH) {
  tree.set_root(Board(fen));
  Node& n = *tree[0];
  n.movelist.clear();
  n.captures_done = n.noncaptures_done = n.allmoves_done = false;
  n.type = type;
  n.best = n.hashmove = Move();
  n.killer1 = n.killer2 = Move();
  n.history = nullptr;
  return n;
}

std::vector<Move> all_moves(Node& n) {
  std::vector<Move> moves;
  for (Move m = n.first(); m; m = n.next()) moves.push_back(m);
  return moves;
}

std::vector<std::string> names(const std::vector<Move>& moves) {
  std::vector<std::string> out;
  for (Move m : moves) out.push_back(m.str());
  return out;
}

TEST(Tree, SetRootGeneratesTheLegalMoves) {
  Tree tree;
  EXPECT_EQ(tree.size(), (unsigned)MAXPLY);
  // The pinned rook may only move along the file.
  Board board("4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1");
  tree.set_root(board);
  const Node& root = *tree[0];
  EXPECT_EQ(tree.top, 0u);
  EXPECT_EQ(root.type, NODE_ROOT);
  EXPECT_EQ(root.hashkey, board.get_hashkey());
  EXPECT_FALSE(root.in_check);
  EXPECT_EQ(root.material_diff, 0);
  EXPECT_TRUE(root.captures_done && root.noncaptures_done && root.allmoves_done);
  EXPECT_EQ(root.get_best(), root.movelist[0]);
  for (unsigned i = 0; i < root.get_movelist_size(); i++) {
    Board copy = board;
    copy.make_move(root.movelist[i]);
    EXPECT_TRUE(copy.is_legal()) << root.movelist[i].str();
  }
  // Kd1, Kd2, Kf1, Kf2, Re3 to Re7 and Rxe8; never a rook move off the file.
  EXPECT_EQ(root.get_movelist_size(), 4u + 6u);
}

TEST(Tree, SearchGenerationLeavesOutRookAndBishopPromotions) {
  Tree tree;
  tree.set_root(Board("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1"));
  std::vector<std::string> promotions;
  const Node& root = *tree[0];
  for (unsigned i = 0; i < root.get_movelist_size(); i++)
    if (root.movelist[i].is_promotion()) promotions.push_back(root.movelist[i].str());
  EXPECT_EQ(promotions, (std::vector<std::string>{"b7a8q", "b7a8n", "b7b8q", "b7b8n"}));
}

TEST(TreeDeathTest, EmptyRootIsFatal) {
  Tree tree;
  // Black is mated.
  EXPECT_DEATH(tree.set_root(Board("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1")),
               "assertion `nodes\\[0\\].movelist.size\\(\\) > 0' failed");
}

TEST(Tree, MakeMoveCopiesIntoTheNextNode) {
  Tree tree;
  Board board("4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1");
  tree.set_root(board);
  Node& root = *tree[0];
  root.killer1 = Move::normal(E1, F1, KING);
  tree[1]->killer2 = Move::normal(E8, F8, KING);
  Move rxd5 = Move::capture(D2, D5, ROOK, QUEEN);
  Node& child = tree.make_move(rxd5);
  EXPECT_EQ(tree.top, 1u);
  EXPECT_EQ(&child, tree[1]);
  Board expected = board;
  expected.make_move(rxd5);
  EXPECT_EQ(child.board.get_fen(), expected.get_fen());
  EXPECT_EQ(child.hashkey, expected.get_hashkey());
  EXPECT_EQ(child.move, rxd5);
  EXPECT_EQ(child.type, NODE_FRESH);
  EXPECT_FALSE(child.in_check);
  EXPECT_EQ(child.material_diff, -500);  // black to move: no queen against a rook
  EXPECT_EQ(child.get_movelist_size(), 0u);
  EXPECT_EQ(child.killer2, Move::normal(E8, F8, KING));  // killers are kept
  // Entering a node clears the killers two plies below it, and no others.
  const Move kd1 = Move::normal(E1, D1, KING);
  tree[2]->killer1 = tree[3]->killer1 = tree[4]->killer1 = tree[4]->killer2 = kd1;
  Node& grandchild = tree.make_move(Move::normal(E8, E7, KING));
  EXPECT_EQ(&grandchild, tree[2]);
  EXPECT_EQ(tree[2]->killer1, kd1);
  EXPECT_EQ(tree[3]->killer1, kd1);
  EXPECT_EQ(tree[4]->killer1, Move());
  EXPECT_EQ(tree[4]->killer2, Move());
  tree[3]->killer1 = kd1;
  tree.top = 0;
  tree.make_move(rxd5);
  EXPECT_EQ(tree[3]->killer1, Move());
  EXPECT_EQ(tree[3]->killer2, Move());
  EXPECT_EQ(root.killer1, Move::normal(E1, F1, KING));
  // Check, from the side to move.
  tree.top = 0;
  Node& check = tree.make_move(Move::normal(D2, E2, ROOK));
  EXPECT_TRUE(check.in_check);
  // The null move is accepted.
  tree.top = 0;
  Node& null = tree.make_move(NULL_MOVE);
  EXPECT_TRUE(null.move.is_null());
  EXPECT_EQ(null.board.get_side(), BLACK);
}

TEST(Node, OrderingScores) {
  Tree tree;
  Node& n = node_on(tree, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  HistoryTable history;
  history.add(G1, F3);
  history.add(G1, F3);
  history.add(B1, C3);
  n.history = &history;
  n.killer1 = Move::normal(B1, C3, KNIGHT);
  n.killer2 = Move::normal(A2, A3, PAWN);
  struct Case {
    Move move;
    int score;
  };
  const Case cases[] = {
      {Move::promotion(E7, E8, QUEEN), ORDER_GOOD_CAPTURE + 800},
      {Move::promotion(E7, E8, KNIGHT), ORDER_GOOD_CAPTURE + 200},
      {Move::promotion_capture(E7, D8, QUEEN, ROOK), ORDER_GOOD_CAPTURE + 1300},
      {Move::capture(D4, E5, PAWN, QUEEN), ORDER_GOOD_CAPTURE + 800},
      {Move::capture(D4, E5, QUEEN, PAWN), ORDER_GOOD_CAPTURE - 800},
      {Move::capture(D4, E5, KING, BISHOP), ORDER_GOOD_CAPTURE + 325},
      {Move::enpassant(E5, D6), ORDER_GOOD_CAPTURE},
      {Move::normal(G1, F3, KNIGHT), 2},
      {Move::normal(B1, C3, KNIGHT), ORDER_KILLER1},  // killers before any history
      {Move::normal(A2, A3, PAWN), ORDER_KILLER2},
      {Move::normal(H2, H3, PAWN), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(n.score_move(c.move), c.score) << c.move.str();
  n.history = nullptr;
  EXPECT_EQ(n.score_move(Move::normal(G1, F3, KNIGHT)), 0);
}

TEST(Node, FullWidthOrderCapturesThenQuietMoves) {
  Tree tree;
  // White: e4xd5 (PxP), Bf1xa6 (BxB), Nc3xd5 (NxP, 200 below them, won
  // back by e4xd5 after Rxd5), Qd1xd5 (QxP, loses the queen to the rook:
  // after every quiet move).
  const char* fen = "4k3/3r4/b7/3p4/4P3/2N5/8/3QKB2 w - - 0 1";
  Node& n = node_on(tree, fen);
  std::vector<Move> moves = all_moves(n);
  std::vector<std::string> all_names = names(moves);
  std::vector<std::string> first_three(all_names.begin(), all_names.begin() + 3);
  // Equal scores keep generation order: pawns are generated before bishops.
  EXPECT_EQ(first_three, (std::vector<std::string>{"e4d5", "f1a6", "c3d5"}));
  for (size_t i = 3; i + 1 < moves.size(); i++)
    EXPECT_FALSE(moves[i].is_capture()) << moves[i].str();
  EXPECT_EQ(all_names.back(), "d1d5");
  // Every pseudo-legal move exactly once.
  Movelist all;
  Board(fen).generate_moves(all, false);
  EXPECT_EQ(moves.size(), all.size());
  std::vector<Move> sorted = moves;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_TRUE(n.captures_done && n.noncaptures_done);
  EXPECT_EQ(n.status, PICK_DONE);
}

TEST(Node, HashMoveComesFirstAndOnlyOnce) {
  Tree tree;
  const char* fen = "4k3/3r4/b7/3p4/4P3/2N5/8/3QKB2 w - - 0 1";
  struct Case {
    Move hashmove;
  };
  const Case cases[] = {{Move::capture(D1, D5, QUEEN, PAWN)}, {Move::normal(C3, B5, KNIGHT)}};
  for (const Case& c : cases) {
    Node& n = node_on(tree, fen);
    n.hashmove = c.hashmove;
    std::vector<Move> moves = all_moves(n);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves[0], c.hashmove);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), c.hashmove), 1);
    Movelist all;
    Board(fen).generate_moves(all, false);
    EXPECT_EQ(moves.size(), all.size());
  }
  // A hash-move cutoff generates nothing.
  Node& n = node_on(tree, fen);
  n.hashmove = Move::normal(C3, B5, KNIGHT);
  EXPECT_EQ(n.first(), n.hashmove);
  EXPECT_EQ(n.get_movelist_size(), 0u);
  EXPECT_FALSE(n.captures_done);
}

TEST(Node, QuietMovesByKillerAndHistory) {
  Tree tree;
  Node& n = node_on(tree, INITIAL_FEN);
  HistoryTable history;
  for (int i = 0; i < 3; i++) history.add(B1, C3);
  history.add(E2, E4);
  n.history = &history;
  n.killer1 = Move::normal(D2, D4, PAWN);
  std::vector<std::string> order = names(all_moves(n));
  ASSERT_EQ(order.size(), 20u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
            (std::vector<std::string>{"d2d4", "b1c3", "e2e4"}));

  // With all scores equal the generation order stands.
  Node& plain = node_on(tree, INITIAL_FEN);
  order = names(all_moves(plain));
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
            (std::vector<std::string>{"h2h4", "h2h3", "g2g4", "g2g3"}));
}

TEST(Node, ReusesMovesGeneratedEarlierAtThePly) {
  Tree tree;
  const char* fen = "4k3/3r4/b7/3p4/4P3/2N5/8/3QKB2 w - - 0 1";
  Node& n = node_on(tree, fen);
  std::vector<Move> first_pass = all_moves(n);
  // A second search of the node (after internal iterative deepening)
  // picks from the whole list at once.
  n.hashmove = Move::normal(C3, B5, KNIGHT);
  EXPECT_EQ(n.first(), n.hashmove);
  EXPECT_EQ(n.status, PICK_SCORE_ALL);
  Move m = n.next();
  EXPECT_EQ(n.status, PICK_ALL);
  EXPECT_TRUE(m.is_capture());
  std::vector<Move> rest{m};
  for (m = n.next(); m; m = n.next()) rest.push_back(m);
  EXPECT_EQ(rest.size() + 1, first_pass.size());
  EXPECT_EQ(std::count(rest.begin(), rest.end(), n.hashmove), 0);
  EXPECT_EQ(n.get_movelist_size(), first_pass.size());  // nothing generated twice

  // Only captures generated so far: they are scored again, then the
  // quiet moves follow.
  Node& c = node_on(tree, fen);
  EXPECT_TRUE(c.first().is_capture());
  c.status = PICK_GENERATE_CAPTURES;
  c.current = -1;
  EXPECT_TRUE(c.captures_done);
  EXPECT_FALSE(c.noncaptures_done);
  c.first();
  EXPECT_EQ(c.status, PICK_GOOD_CAPTURES);
}

TEST(Node, QuiescenceNodeReturnsOnlyCapturesAndPromotions) {
  Tree tree;
  Node& n = node_on(tree, "4k3/1P1r4/b7/3p4/4P3/2N5/8/3QKB2 w - - 0 1", NODE_QUIESCENCE);
  std::vector<Move> moves = all_moves(n);
  // Three captures (not Qxd5, which loses the queen), b8=Q and b8=N.
  EXPECT_EQ(moves.size(), 3u + 2u);
  for (Move m : moves) {
    EXPECT_TRUE(m.is_capture() || m.is_promotion() || m.is_enpassant()) << m.str();
    EXPECT_NE(m.str(), "d1d5");
  }
  EXPECT_FALSE(n.noncaptures_done);
  EXPECT_EQ(n.status, PICK_DONE);
}

TEST(Node, InCheckReturnsEveryGeneratedMoveOnce) {
  Tree tree;
  // White is in check from the rook; Kd1/Kf1 legal, Ke2 illegal, etc.
  const char* fen = "4r1k1/8/8/8/8/2N5/8/4K3 w - - 0 1";
  for (int type : {NODE_FULLWIDTH, NODE_QUIESCENCE}) {
    Node& n = node_on(tree, fen, type);
    EXPECT_TRUE(n.in_check);
    n.hashmove = Move::normal(C3, E2, KNIGHT);
    std::vector<Move> moves = all_moves(n);
    Movelist all;
    Board(fen).generate_moves(all, false);
    EXPECT_EQ(moves.size(), all.size());
    EXPECT_EQ(moves[0], n.hashmove);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), n.hashmove), 1);
    EXPECT_TRUE(n.allmoves_done);
    EXPECT_EQ(n.status, PICK_DONE);
    // A second pass at the ply reuses the list.
    n.first();
    EXPECT_EQ(n.status, PICK_SCORE_EVASIONS);
  }
}

TEST(Node, RootPicksByStoredScores) {
  Tree tree;
  tree.set_root(Board(INITIAL_FEN));
  Node& root = *tree[0];
  std::vector<Move> generated(root.movelist.moves, root.movelist.moves + root.get_movelist_size());
  EXPECT_EQ(all_moves(root), generated);  // first iteration: generation order
  // Scores written back by the root search order the next iteration; the
  // root never scores moves itself.
  root.movelist.scores[5] = 30;
  root.movelist.scores[7] = 20;
  Move fifth = root.movelist[5], seventh = root.movelist[7];
  std::vector<Move> again = all_moves(root);
  EXPECT_EQ(again[0], fifth);
  EXPECT_EQ(again[1], seventh);
  EXPECT_EQ(again.size(), generated.size());
}

TEST(Node, Killers) {
  Tree tree;
  Node& n = node_on(tree, INITIAL_FEN);
  Move a = Move::normal(G1, F3, KNIGHT), b = Move::normal(B1, C3, KNIGHT),
       c = Move::normal(E2, E4, PAWN);
  n.add_killer(a);
  EXPECT_EQ(n.killer1, a);
  EXPECT_EQ(n.killer2, Move());
  n.add_killer(a);  // the same move twice never fills both slots
  EXPECT_EQ(n.killer1, a);
  EXPECT_EQ(n.killer2, Move());
  n.add_killer(b);  // the newest first, the older one second
  EXPECT_EQ(n.killer1, b);
  EXPECT_EQ(n.killer2, a);
  n.add_killer(c);  // a third pushes the oldest out
  EXPECT_EQ(n.killer1, c);
  EXPECT_EQ(n.killer2, b);
  n.add_killer(b);  // the second slot's move again: no duplicate
  EXPECT_EQ(n.killer1, b);
  EXPECT_EQ(n.killer2, c);
  tree.clear_killers();
  EXPECT_EQ(n.killer1, Move());
  EXPECT_EQ(n.killer2, Move());
}

TEST(NodeDeathTest, Faults) {
  Tree tree;
  Node& n = node_on(tree, INITIAL_FEN);
  all_moves(n);
  EXPECT_DEATH(n.next(), "node status is bad: " + std::to_string(PICK_DONE));
  Node& fresh = node_on(tree, INITIAL_FEN, NODE_FRESH);
  EXPECT_DEATH(fresh.first(), "node type is bad: 0");
}

TEST(HistoryTable, CountsPerFromAndTo) {
  HistoryTable h;
  EXPECT_EQ(h.get(E2, E4), 0);
  h.add(E2, E4);
  h.add(E2, E4);
  h.add(E4, E2);
  EXPECT_EQ(h.get(E2, E4), 2);
  EXPECT_EQ(h.get(E4, E2), 1);
  h.clear();
  EXPECT_EQ(h.get(E2, E4), 0);
}

TEST(HistoryTable, BonusAndMalusStayWithinTheBound) {
  HistoryTable h;
  h.update(E2, E4, 100);
  EXPECT_EQ(h.get(E2, E4), 100);
  h.update(E2, E4, -100);  // back, less the pull towards the bound
  EXPECT_EQ(h.get(E2, E4), 100 - 100 - 100 * 100 / HistoryTable::MAX);
  h.clear();
  // Any run of the largest bonus or malus approaches the bound, never passes it.
  for (int i = 0; i < 1000; i++) h.update(G1, F3, 1536);
  EXPECT_LE(h.get(G1, F3), HistoryTable::MAX);
  EXPECT_GT(h.get(G1, F3), HistoryTable::MAX * 9 / 10);
  for (int i = 0; i < 1000; i++) h.update(G1, F3, -1536);
  EXPECT_GE(h.get(G1, F3), -HistoryTable::MAX);
  EXPECT_LT(h.get(G1, F3), -HistoryTable::MAX * 9 / 10);
  for (int i = 0; i < 100000; i++) h.add(G1, F3);
  EXPECT_LE(h.get(G1, F3), HistoryTable::MAX);
  // A malus may take an untried move below zero, after every quiet move
  // with no history.
  static_assert(HistoryTable::MAX < ORDER_KILLER2);
}

TEST(ContinuationHistory, ByKindSideAndPreviousMove) {
  auto c = std::make_unique<ContinuationHistory>();
  const Move prev = Move::normal(E7, E5, PAWN);
  const Move knight = Move::normal(G1, F3, KNIGHT);
  // No previous move (the root) and a null move have no slice.
  EXPECT_EQ(c->slice(ContinuationHistory::COUNTER, WHITE, Move()), nullptr);
  EXPECT_EQ(c->slice(ContinuationHistory::COUNTER, WHITE, NULL_MOVE), nullptr);
  EXPECT_EQ(ContinuationHistory::get(nullptr, knight), 0);
  ContinuationHistory::update(nullptr, knight, 100);  // ignored, no crash

  ContinuationHistory::Slice* s = c->slice(ContinuationHistory::COUNTER, WHITE, prev);
  ContinuationHistory::update(s, knight, 100);
  EXPECT_EQ(ContinuationHistory::get(s, knight), 100);
  // The entry is by piece type and to-square: another knight to f3 shares it.
  EXPECT_EQ(ContinuationHistory::get(s, Move::normal(E1, F3, KNIGHT)), 100);
  EXPECT_EQ(ContinuationHistory::get(s, Move::normal(G2, F3, PAWN)), 0);
  // Each kind, side and previous piece/to-square has its own slice; the
  // previous move's from-square does not count.
  EXPECT_EQ(c->slice(ContinuationHistory::COUNTER, WHITE, Move::normal(E6, E5, PAWN)), s);
  struct Case {
    int kind, side;
    Move prev;
  };
  const Case others[] = {
      {ContinuationHistory::FOLLOWUP, WHITE, prev},
      {ContinuationHistory::COUNTER, BLACK, prev},
      {ContinuationHistory::COUNTER, WHITE, Move::normal(E7, E6, PAWN)},
      {ContinuationHistory::COUNTER, WHITE, Move::normal(D6, E5, BISHOP)},
  };
  for (const Case& o : others)
    EXPECT_EQ(ContinuationHistory::get(c->slice(o.kind, o.side, o.prev), knight), 0)
        << o.kind << " " << o.side << " " << o.prev.str();
  // The same bound as the plain history, within 16 bits.
  for (int i = 0; i < 1000; i++) ContinuationHistory::update(s, knight, 1536);
  EXPECT_LE(ContinuationHistory::get(s, knight), ContinuationHistory::MAX);
  EXPECT_GT(ContinuationHistory::get(s, knight), ContinuationHistory::MAX * 9 / 10);
  for (int i = 0; i < 1000; i++) ContinuationHistory::update(s, knight, -1536);
  EXPECT_GE(ContinuationHistory::get(s, knight), -ContinuationHistory::MAX);
  c->clear();
  EXPECT_EQ(ContinuationHistory::get(s, knight), 0);
}

TEST(Node, QuietMovesByHistoryAndContinuation) {
  Tree tree;
  Node& n = node_on(tree, INITIAL_FEN);
  auto c = std::make_unique<ContinuationHistory>();
  HistoryTable history;
  history.update(B1, C3, 300);
  history.update(E2, E4, 200);
  n.history = &history;
  const Move previous = Move::normal(D7, D5, PAWN), before = Move::normal(A2, A3, PAWN);
  n.cont[ContinuationHistory::COUNTER] = c->slice(ContinuationHistory::COUNTER, WHITE, previous);
  n.cont[ContinuationHistory::FOLLOWUP] = c->slice(ContinuationHistory::FOLLOWUP, WHITE, before);
  ContinuationHistory::update(n.cont[ContinuationHistory::COUNTER], Move::normal(E2, E4, PAWN),
                              150);
  ContinuationHistory::update(n.cont[ContinuationHistory::FOLLOWUP], Move::normal(G1, F3, KNIGHT),
                              250);
  ContinuationHistory::update(n.cont[ContinuationHistory::COUNTER], Move::normal(G1, F3, KNIGHT),
                              100);
  // The three are summed: Nf3 250 + 100, e4 200 + 150, Nc3 300 alone.
  EXPECT_EQ(n.score_move(Move::normal(G1, F3, KNIGHT)), 350);
  EXPECT_EQ(n.score_move(Move::normal(E2, E4, PAWN)), 350);
  EXPECT_EQ(n.score_move(Move::normal(B1, C3, KNIGHT)), 300);
  ContinuationHistory::update(n.cont[ContinuationHistory::FOLLOWUP], Move::normal(E2, E4, PAWN),
                              10);
  std::vector<std::string> order = names(all_moves(n));
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
            (std::vector<std::string>{"e2e4", "g1f3", "b1c3"}));
  // Even the largest sum stays below the killers.
  for (int i = 0; i < 1000; i++) {
    history.update(H2, H3, 1536);
    ContinuationHistory::update(n.cont[0], Move::normal(H2, H3, PAWN), 1536);
    ContinuationHistory::update(n.cont[1], Move::normal(H2, H3, PAWN), 1536);
  }
  n.killer2 = Move::normal(A2, A4, PAWN);
  EXPECT_LT(n.score_move(Move::normal(H2, H3, PAWN)), n.score_move(n.killer2));
  // A fresh node has no continuation entries.
  Node& plain = node_on(tree, INITIAL_FEN);
  EXPECT_EQ(plain.cont[0], nullptr);
  EXPECT_EQ(plain.cont[1], nullptr);
}

// The order of a picker that asks the exchange evaluator about every
// capture as soon as it is generated, each pick the first best of what is
// left: what the lazy picker must give move for move.
std::vector<Move> eager_order(Node& n) {
  std::vector<Move> out;
  if (n.hashmove) out.push_back(n.hashmove);
  Movelist list;
  auto pick_all = [&](unsigned& at, int32_t floor) {
    for (; at < list.size(); at++) {
      unsigned best = at;
      for (unsigned i = at + 1; i < list.size(); i++)
        if (list.scores[i] > list.scores[best]) best = i;
      if (list.scores[best] < floor || list[best] == n.hashmove) return false;
      std::swap(list.moves[at], list.moves[best]);
      std::swap(list.scores[at], list.scores[best]);
      out.push_back(list[at]);
    }
    return true;
  };
  auto add_scores = [&](unsigned from) {
    for (unsigned i = from; i < list.size(); i++)
      list.scores[i] = list[i] == n.hashmove ? INT32_MIN : n.score_move(list[i]);
  };
  unsigned at = 0;
  n.board.generate_captures(list, false);
  if (n.in_check) {
    n.board.generate_noncaptures(list);
    add_scores(0);
    pick_all(at, INT32_MIN);
    return out;
  }
  add_scores(0);
  pick_all(at, ORDER_GOOD_CAPTURE_MIN);
  if (n.type == NODE_QUIESCENCE) return out;
  unsigned from = list.size();
  n.board.generate_noncaptures(list);
  add_scores(from);
  pick_all(at, INT32_MIN);
  return out;
}

TEST(Node, LazyExchangeEvaluationKeepsTheOrder) {
  // The benchmark positions and those a fixed pseudo-random walk reaches
  // from them, as full-width and quiescence nodes, with and without a
  // hash move and killers.
  uint64_t seed = 4242;
  auto random = [&seed](unsigned n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (unsigned)(seed >> 33) % n;
  };
  Tree tree;
  HistoryTable history;
  int nodes = 0;
  for (int p = 0; bench_positions[p] != nullptr; p++) {
    Board board(bench_positions[p]);
    for (int ply = 0; ply < 24; ply++) {
      Movelist legal;
      board.generate_moves(legal, false);
      legal.filter_illegal(board);
      if (legal.size() == 0) break;
      const std::string fen = board.get_fen();
      for (int type : {NODE_FULLWIDTH, NODE_QUIESCENCE}) {
        for (int variant = 0; variant < 2; variant++) {
          Node& n = node_on(tree, fen.c_str(), type);
          n.history = &history;
          if (variant == 1) {
            n.hashmove = legal[random(legal.size())];
            n.killer1 = legal[random(legal.size())];
            n.killer2 = legal[random(legal.size())];
          }
          Node& reference = *tree[1];
          reference.board = n.board;
          reference.in_check = n.in_check;
          reference.type = type;
          reference.hashmove = n.hashmove;
          reference.killer1 = n.killer1;
          reference.killer2 = n.killer2;
          reference.history = &history;
          reference.cont[0] = reference.cont[1] = nullptr;
          ASSERT_EQ(names(all_moves(n)), names(eager_order(reference))) << fen << " type " << type;
          nodes++;
        }
      }
      Move m = legal[random(legal.size())];
      if (!m.is_capture()) history.add(m.from(), m.to());
      board.make_move(m);
    }
  }
  EXPECT_GT(nodes, 1000);
}

}  // namespace
