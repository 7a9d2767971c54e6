// Move generation order, escapes, attack queries and the move checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "any_rights.h"
#include "board/board.h"

namespace {

std::vector<std::string> texts(const Movelist& list) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < list.size(); i++) out.push_back(list[i].str());
  return out;
}

std::set<uint32_t> legal_set(const Board& b) {
  Movelist list;
  b.generate_moves(list);
  list.filter_illegal(b);
  std::set<uint32_t> out;
  for (unsigned i = 0; i < list.size(); i++) out.insert(list[i]);
  return out;
}

Bitboard squares(std::initializer_list<int> list) {
  Bitboard b;
  for (int sq : list) b.setbit(sq);
  return b;
}

TEST(Generate, OpeningPositionOrder) {
  Board b(INITIAL_FEN);
  Movelist captures;
  b.generate_captures(captures);
  EXPECT_EQ(captures.size(), 0u);
  Movelist list;
  b.generate_moves(list);
  EXPECT_EQ(texts(list),
            (std::vector<std::string>{"h2h4", "h2h3", "g2g4", "g2g3", "f2f4", "f2f3", "e2e4",
                                      "e2e3", "d2d4", "d2d3", "c2c4", "c2c3", "b2b4", "b2b3",
                                      "a2a4", "a2a3", "g1h3", "g1f3", "b1c3", "b1a3"}));
  for (unsigned i = 0; i < list.size(); i++) {
    EXPECT_EQ(list[i].flags(), 1u);
    EXPECT_EQ(list.scores[i], 0);
  }
}

TEST(Generate, BlackPawnsStepOnceBeforeTwice) {
  Board b("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  Movelist list;
  b.generate_noncaptures(list);
  std::vector<std::string> t = texts(list);
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(t[0], "h7h6");
  EXPECT_EQ(t[1], "h7h5");
  EXPECT_EQ(t[2], "g7g6");
  EXPECT_EQ(t[3], "g7g5");
}

TEST(Generate, PromotionOrder) {
  Board b("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  Movelist some, all;
  b.generate_captures(some, false);
  EXPECT_EQ(texts(some), (std::vector<std::string>{"b7a8q", "b7a8n", "b7b8q", "b7b8n"}));
  EXPECT_EQ(some[0], Move::promotion_capture(B7, A8, QUEEN, ROOK));
  EXPECT_EQ(some[2], Move::promotion(B7, B8, QUEEN));
  b.generate_captures(all, true);
  EXPECT_EQ(texts(all), (std::vector<std::string>{"b7a8q", "b7a8n", "b7a8b", "b7a8r", "b7b8q",
                                                  "b7b8n", "b7b8b", "b7b8r"}));
  // The quiet moves hold no promotions.
  Movelist quiet;
  b.generate_noncaptures(quiet);
  for (unsigned i = 0; i < quiet.size(); i++) EXPECT_FALSE(quiet[i].is_promotion());
}

TEST(Generate, CaptureOrderAndTargets) {
  // Pawns (descending), then knight, bishop, rook, queen, king, each with
  // its targets from the highest square down.
  Board b("r3k3/8/2p1p3/bn1P4/2Q5/1N6/5p2/R3K3 w - - 0 1");
  Movelist list;
  b.generate_captures(list);
  EXPECT_EQ(texts(list),
            (std::vector<std::string>{"d5e6", "d5c6", "b3a5", "a1a5", "c4c6", "c4b5", "e1f2"}));
  EXPECT_EQ(list[0], Move::capture(D5, E6, PAWN, PAWN));
  EXPECT_EQ(list[2], Move::capture(B3, A5, KNIGHT, BISHOP));
  EXPECT_EQ(list[5], Move::capture(C4, B5, QUEEN, KNIGHT));
}

TEST(Generate, EnPassant) {
  Board b(INITIAL_FEN);
  for (const char* m : {"e2e4", "d7d5", "e4e5", "f7f5"}) b.make_move(b.parse_move(m));
  Movelist list;
  b.generate_captures(list);
  ASSERT_EQ(texts(list), (std::vector<std::string>{"e5f6"}));
  EXPECT_EQ(list[0], Move::enpassant(E5, F6));
  EXPECT_EQ(list[0].cap_ptype(), PAWN);
  EXPECT_EQ(list[0].flags(), 8u);
}

TEST(Generate, CastlingConditions) {
  struct Case {
    const char* fen;
    std::vector<std::string> castles;  // generated
    std::vector<std::string> legal;    // left by filter_illegal
  } cases[] = {
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}, {"e1g1", "e1c1"}},
      {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", {"e8g8", "e8c8"}, {"e8g8", "e8c8"}},
      {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", {}, {}},             // in check
      {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1c1"}, {"e1c1"}},  // f1 attacked
      {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1"}, {"e1g1"}},  // d1 attacked
      {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", {"e1g1"}, {"e1g1"}},  // b1 occupied
      {"4k3/8/8/8/8/8/8/R3KB1R w KQ - 0 1", {"e1c1"}, {"e1c1"}},  // f1 occupied
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
       {"e1g1", "e1c1"},
       {"e1g1", "e1c1"}},                                                  // b1 attacked is no bar
      {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}, {"e1c1"}},  // lands in check
      {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", {"e1c1"}, {"e1c1"}},
      {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", {}, {}},
      // Rights without the pieces to use them.
      {"K7/8/8/8/8/8/8/7k w KQkq - 0 1", {}, {}},
      {"7k/8/8/8/8/8/8/4K3 w KQ - 0 1", {}, {}},
      {"6k1/8/8/8/8/8/8/4K2R w KQ - 0 1", {"e1g1"}, {"e1g1"}},
      {"6k1/8/8/8/8/8/8/R4K1R w KQ - 0 1", {}, {}},
      {"7k/8/8/8/8/8/8/r3K2r w KQ - 0 1", {}, {}},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQ - 0 1", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Board b = with_any_rights(c.fen);
    Movelist list;
    b.generate_noncaptures(list);
    std::vector<std::string> castles, legal;
    for (unsigned i = 0; i < list.size(); i++)
      if (list[i].is_castle()) castles.push_back(list[i].str());
    EXPECT_EQ(castles, c.castles);
    list.filter_illegal(b);
    for (unsigned i = 0; i < list.size(); i++)
      if (list[i].is_castle()) legal.push_back(list[i].str());
    std::sort(legal.begin(), legal.end());
    std::vector<std::string> want = c.legal;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(legal, want);
    // The move checks agree with the generator.
    for (Move m :
         {Move::castle(E1, G1), Move::castle(E1, C1), Move::castle(E8, G8), Move::castle(E8, C8)}) {
      bool generated = std::find(castles.begin(), castles.end(), m.str()) != castles.end();
      EXPECT_EQ(b.is_valid_move(m), generated) << m.str();
    }
  }
}

TEST(Generate, CastlingChecksTheKingsSquare) {
  Board b("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_TRUE(b.is_valid_move(Move::castle(E1, G1)));
  EXPECT_FALSE(b.is_valid_move(Move::castle(D1, G1)));
  EXPECT_FALSE(b.is_valid_move(Move::castle(E8, G8)));  // not black's turn
  EXPECT_FALSE(b.is_valid_move(Move::castle(E1, E2)));  // no castling square
  EXPECT_FALSE(b.is_valid_move(Move(E1, G1, KING, 7, Move::CASTLE | Move::QUIET)));
}

TEST(Escapes, NothingOutsideCheck) {
  Board b(INITIAL_FEN);
  Movelist list;
  b.generate_escapes(list);
  EXPECT_EQ(list.size(), 0u);
}

TEST(Escapes, Cases) {
  struct Case {
    const char* fen;
    std::vector<std::string> escapes;  // in generation order
  } cases[] = {
      // Double check: king moves only, attacked squares skipped.
      {"4k3/8/8/8/8/8/3n4/r3K3 w - - 0 1", {"e1f2", "e1e2", "e1d2"}},
      // Knight check: the king's squares the knight covers are skipped; the
      // knight can be taken but not blocked.
      {"4k3/8/8/8/8/3n4/8/4K3 w - - 0 1", {"e1e2", "e1d2", "e1f1", "e1d1"}},
      {"4k3/8/8/8/8/3n4/8/1B2K3 w - - 0 1", {"e1e2", "e1d2", "e1f1", "e1d1", "b1d3"}},
      // Slider check: king moves, then blockers square by square from the
      // highest; a pawn may step twice to block.
      {"4k3/8/8/b7/8/8/1PN5/4K2R w - - 0 1", {"e1f2", "e1e2", "e1f1", "e1d1", "c2b4", "b2b4"}},
      {"k7/8/8/8/r5K1/8/1P6/8 w - - 0 1",
       {"g4h5", "g4g5", "g4f5", "g4h4", "g4h3", "g4g3", "g4f3", "b2b4"}},
      // A checking pawn that has just stepped twice can be taken en passant.
      {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
       {"c5d6", "c5c6", "c5b6", "c5d5", "c5b5", "c5d4", "c5c4", "c5b4", "e4d3"}},
      // An en passant capture can block a check on the capture square's line,
      // beside the pawn's plain step.
      {"8/8/8/8/3Pp3/k6R/8/4K3 b - d3 0 1", {"a3b4", "a3a4", "a3b2", "a3a2", "e4e3", "e4d3"}},
      // The step straight away from a rook is not skipped (the king still
      // stands in the way); filter_illegal removes it.
      {"4k3/8/8/8/8/8/2P5/r3K3 w - - 0 1", {"e1f2", "e1e2", "e1d2", "e1f1"}},
      {"k7/8/8/8/8/8/4PPPP/r5K1 w - - 0 1", {"g1h1"}},
      // Taking the checker with a promotion gives all four pieces.
      {"1r2k3/P7/8/8/8/8/8/1K6 w - - 0 1",
       {"b1c2", "b1a2", "b1c1", "b1a1", "a7b8q", "a7b8n", "a7b8b", "a7b8r"}},
      // So does blocking with one.
      {"8/8/8/8/8/5K2/1p6/R6k b - - 0 1",
       {"h1h2", "b2a1q", "b2a1n", "b2a1b", "b2a1r", "b2b1q", "b2b1n", "b2b1b", "b2b1r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Board b(c.fen);
    Movelist list;
    b.generate_escapes(list);
    if (!b.in_check()) {
      EXPECT_EQ(list.size(), 0u);
      continue;
    }
    EXPECT_EQ(texts(list), c.escapes);
  }
}

TEST(Attacks, AttackersAndPinned) {
  Board b("1k2r3/8/b7/8/8/2n5/3B1P1q/4K3 w - - 0 1");
  EXPECT_EQ(b.attackers(E1, BLACK), squares({E8}));
  EXPECT_EQ(b.attackers(D1, BLACK), squares({C3}));
  EXPECT_EQ(b.attackers(E2, BLACK), squares({E8, A6, C3}));  // not the queen behind f2
  EXPECT_EQ(b.attackers(E2, WHITE), squares({E1}));
  EXPECT_EQ(b.attackers(E3, WHITE), squares({D2, F2}));
  Board p("1k2r3/8/b7/8/7q/8/3BNP2/4K3 w - - 0 1");
  EXPECT_EQ(p.pinned(E1, WHITE), squares({E2, F2}));
  // Two pieces in between, or a piece of the slider's own colour, pin nothing.
  Board q("1k2r3/4p3/8/8/7q/6p1/4NP2/4K3 w - - 0 1");
  EXPECT_EQ(q.pinned(E1, WHITE), squares({}));
  Board r("1k2r3/8/8/8/8/8/4N3/4KR1q w - - 0 1");
  EXPECT_EQ(r.pinned(E1, WHITE), squares({E2, F1}));
  EXPECT_EQ(r.pinned(B8, BLACK), squares({}));
}

TEST(Attacks, PawnTargets) {
  Board b("4k3/8/8/3pP3/8/1p6/P7/4K3 w - d6 0 1");
  EXPECT_EQ(b.pawn_noncaptures(A2, WHITE), squares({A3, A4}));
  EXPECT_EQ(b.pawn_noncaptures(E5, WHITE), squares({E6}));
  EXPECT_EQ(b.pawn_noncaptures(D5, BLACK), squares({D4}));
  EXPECT_EQ(b.pawn_noncaptures(B3, BLACK), squares({B2}));
  EXPECT_EQ(b.pawn_captures(E5, WHITE), squares({D6}));
  EXPECT_EQ(b.pawn_captures(A2, WHITE), squares({B3}));
  Board c("4k3/8/8/8/8/p7/P7/4K3 w - - 0 1");
  EXPECT_EQ(c.pawn_noncaptures(A2, WHITE), squares({}));
  Board d("4k3/8/8/8/p7/8/P7/4K3 w - - 0 1");
  EXPECT_EQ(d.pawn_noncaptures(A2, WHITE), squares({A3}));
}

// Slider attacks through the rotated sets against a plain board walk, on
// random boards.
TEST(Attacks, SlidersOnRandomBoards) {
  std::mt19937_64 rng(99);
  for (int round = 0; round < 200; round++) {
    Board b;
    for (int sq = 0; sq < 64; sq++)
      if (rng() % 3 == 0) b.place_piece(sq, rng() % 2, PAWN + rng() % 5);
    for (int sq = 0; sq < 64; sq++) {
      Bitboard rook, bishop;
      const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
      for (int d = 0; d < 8; d++) {
        int f = file_of(sq) + dirs[d][0], r = rank_of(sq) + dirs[d][1];
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
          (d < 4 ? rook : bishop).setbit(square(f, r));
          if (b.get_blocker().testbit(square(f, r))) break;
          f += dirs[d][0];
          r += dirs[d][1];
        }
      }
      ASSERT_EQ(b.rook_attacks(sq), rook) << round << " " << square_name[sq];
      ASSERT_EQ(b.bishop_attacks(sq), bishop) << round << " " << square_name[sq];
      ASSERT_EQ(b.queen_attacks(sq), rook | bishop);
    }
  }
}

TEST(ValidMove, Cases) {
  Board b("r3k2r/1P6/8/3pP3/8/5n2/8/R3K2R w KQkq d6 0 1");
  struct Case {
    Move move;
    bool valid;
  } cases[] = {
      {NULL_MOVE, true},
      {Move::normal(A1, A5, ROOK), true},
      {Move::normal(A1, A8, ROOK), false},         // quiet onto an occupied square
      {Move::capture(A1, A5, ROOK, PAWN), false},  // capture onto an empty square
      {Move::normal(A1, A5, QUEEN), false},        // not the piece on a1
      {Move::normal(E1, F2, KING), true},
      {Move::normal(E1, E3, KING), false},  // out of reach
      {Move::capture(A1, A8, ROOK, ROOK), true},
      {Move::capture(A1, A8, ROOK, KNIGHT), false},  // wrong captured piece
      {Move::enpassant(E5, D6), true},
      {Move::capture(E5, D6, PAWN, PAWN), false},
      {Move::normal(E5, E6, PAWN), true},
      {Move::normal(E5, E7, PAWN), false},
      {Move::promotion(B7, B8, QUEEN), true},
      {Move::promotion(B7, B8, KNIGHT), true},
      {Move::promotion(B7, B8, KING), false},
      {Move::promotion(B7, B8, PAWN), false},
      {Move::normal(B7, B8, PAWN), false},      // the last rank needs a promotion
      {Move::promotion(E5, E6, QUEEN), false},  // and nothing else does
      {Move::promotion_capture(B7, A8, QUEEN, ROOK), true},
      {Move::promotion_capture(B7, A8, QUEEN, PAWN), false},
      {Move::capture(B7, A8, PAWN, ROOK), false},
      {Move::normal(F3, G1, KNIGHT), false},  // not white's piece
      {Move::castle(E1, G1), false},          // in check from f3
      {Move(), false},
      {Move(A1, A5, ROOK, 7, 0), false},     // no flags
      {Move(A1, A5, ROOK, 7, 3), false},     // quiet and capture at once
      {Move(0x0083ffff | 1u << 18), false},  // null plus quiet
  };
  for (const Case& c : cases)
    EXPECT_EQ(b.is_valid_move(c.move), c.valid)
        << c.move.str() << " " << std::hex << (uint32_t)c.move;
  EXPECT_TRUE(NULL_MOVE.is_valid(b));
  EXPECT_FALSE(Move::normal(A1, A5, ROOK).is_legal(b));  // leaves the check
  EXPECT_FALSE(Move::normal(E1, D2, KING).is_legal(b));  // the knight covers d2
  EXPECT_TRUE(Move::normal(E1, F2, KING).is_legal(b));
  EXPECT_TRUE(Move::capture(A1, A8, ROOK, ROOK).is_valid(b));
}

TEST(FilterIllegal, RemovalPullsInTheLastMove) {
  Board b("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
  Movelist list;
  Move m1 = Move::normal(E1, D1, KING), m2 = Move::normal(E2, C3, KNIGHT),
       m3 = Move::normal(E1, F1, KING), m4 = Move::normal(E1, D2, KING);
  list.add(m1);
  list.add(m2);
  list.add(m3);
  list.add(m4);
  for (int i = 0; i < 4; i++) list.scores[i] = i + 1;
  list.filter_illegal(b);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], m1);
  EXPECT_EQ(list[1], m4);
  EXPECT_EQ(list[2], m3);
  EXPECT_EQ(list.scores[1], 4);
  EXPECT_EQ(list.scores[2], 3);
  // Several illegal moves in a row, the last one included.
  Movelist all_bad;
  all_bad.add(m2);
  all_bad.add(Move::normal(E2, G3, KNIGHT));
  all_bad.add(m1);
  all_bad.add(Move::normal(E2, C1, KNIGHT));
  all_bad.filter_illegal(b);
  ASSERT_EQ(all_bad.size(), 1u);
  EXPECT_EQ(all_bad[0], m1);
}

TEST(FilterIllegal, MatchesLegalSet) {
  Board b("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  EXPECT_EQ(legal_set(b).size(), 48u);
}

}  // namespace
