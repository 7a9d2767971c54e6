#include "search/see.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "board/bench_positions.h"
#include "board/board.h"
#include "board/movelist.h"

namespace {

TEST(See, ExchangesOnOneSquare) {
  struct Case {
    const char* fen;
    const char* move;
    int value;
  };
  const Case cases[] = {
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", 100},       // free pawn
      {"4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", 0},       // pawn for pawn
      {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "Nxd5", -200},    // knight for pawn
      {"4k3/3r4/8/3p4/8/8/3R4/4K3 w - - 0 1", "Rxd5", -400},    // rook for pawn
      {"4k3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "Rd2xd5", 100},  // the rook behind wins it back
      {"4k3/8/5n2/3p4/8/1B6/Q7/4K3 w - - 0 1", "Bxd5", 75},     // queen behind the bishop
      {"4k3/3q4/8/3p4/8/8/3Q4/3RK3 w - - 0 1", "Qxd5", 100},    // the rook stands behind the queen
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", 100},       // en passant
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8=Q", 800},         // free promotion
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8=Q", -100},       // the rook takes the queen
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "bxa8=Q", 1300},     // rook and promotion
      {"4k3/8/8/8/8/8/3R4/4K3 w - - 0 1", "Rd5", 0},            // quiet move to a safe square
      {"4k3/2p5/8/8/8/8/3R4/4K3 w - - 0 1", "Rd6", -500},       // quiet move into a pawn's reach
      {"3rk3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", 0},        // the rook takes back
      {"3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "exd6", 100},     // a rook behind the taken pawn
      {"3qk3/3r4/3r4/3p4/8/3R4/3R4/3QK3 w - - 0 1", "Rxd5",
       -400},  // three deep on both sides: Black has the last word
      {"4k3/6b1/8/4p3/8/8/1B6/Q3K3 w - - 0 1", "Bxe5", 100},  // queen two behind on a diagonal
      {"4k3/8/8/3r4/8/8/3P4/3RK3 w - - 0 1", "d3", 0},        // a push uncovers the rook behind
  };
  for (const Case& c : cases) {
    Board board(c.fen);
    Move m = board.parse_move(c.move);
    ASSERT_NE((uint32_t)m, 0u) << c.fen << " " << c.move;
    EXPECT_EQ(see(board, m), c.value) << c.fen << " " << c.move;
  }
  // Pins and legality are left out: a king taking a guarded pawn is as
  // bad as losing it.
  Board board("4k3/8/8/8/4p3/3p4/3K4/8 w - - 0 1");
  EXPECT_EQ(see(board, Move::capture(D2, D3, KING, PAWN)), 100 - SEE_VALUE[KING]);
}

// The exchange worked out the plain way: after every capture all the
// attackers of the square are found again from scratch.
int reference_see(const Board& b, Move m) {
  const int to = m.to();
  Bitboard occ = b.get_blocker();
  occ.clearbit(m.from());
  auto attackers = [&](Bitboard o) {
    Bitboard att;
    for (int c = WHITE; c <= BLACK; c++)
      for (int p = PAWN; p <= KING; p++)
        for (Bitboard s = b.get_piece_bb(c, p) & o; s;) {
          int from = s.firstbit();
          s.clearbit(from);
          bool hits = false;
          switch (p) {
            case PAWN: hits = pawn_capt_bb[c][from].testbit(to); break;
            case KNIGHT: hits = knight_attack_bb[from].testbit(to); break;
            case KING: hits = king_attack_bb[from].testbit(to); break;
            default: {
              bool diagonal = bishop_ray_bb[from].testbit(to),
                   straight = rook_ray_bb[from].testbit(to);
              bool moves_so = (p == QUEEN && (diagonal || straight)) || (p == BISHOP && diagonal) ||
                              (p == ROOK && straight);
              hits = moves_so && !(ray_bb[from][to] & o);
            }
          }
          if (hits) att.setbit(from);
        }
    return att;
  };
  int gain[40];
  int d = 0;
  gain[0] = 0;
  if (m.is_enpassant()) {
    gain[0] = SEE_VALUE[PAWN];
    occ.clearbit(b.get_side() == WHITE ? to - 8 : to + 8);
  } else if (m.is_capture()) {
    gain[0] = SEE_VALUE[m.cap_ptype()];
  }
  int on_square = m.ptype();
  if (m.is_promotion()) {
    gain[0] += SEE_VALUE[m.promote_to()] - SEE_VALUE[PAWN];
    on_square = m.promote_to();
  }
  for (int stm = !b.get_side();; stm = !stm) {
    Bitboard mine = attackers(occ) & b.get_pieces(stm);
    if (!mine) break;
    int p = PAWN;
    while (!(mine & b.get_piece_bb(stm, p))) p++;
    d++;
    gain[d] = SEE_VALUE[on_square] - gain[d - 1];
    if (std::max(-gain[d - 1], gain[d]) < 0 || d == 39) break;
    occ.clearbit((mine & b.get_piece_bb(stm, p)).firstbit());
    on_square = p;
  }
  for (; d > 0; d--) gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
  return gain[0];
}

TEST(See, AgreesWithTheExchangeWorkedOutFromScratch) {
  // Every move of the benchmark positions and of the positions a fixed
  // pseudo-random walk from each reaches: the incremental attackers must
  // give what finding them again after each capture gives.
  uint64_t seed = 12345;
  auto random = [&seed](unsigned n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (unsigned)(seed >> 33) % n;
  };
  int checked = 0;
  for (int p = 0; bench_positions[p] != nullptr; p++) {
    Board board(bench_positions[p]);
    for (int ply = 0; ply < 40; ply++) {
      Movelist list;
      board.generate_captures(list);
      board.generate_noncaptures(list);
      list.filter_illegal(board);
      if (list.size() == 0) break;
      for (unsigned i = 0; i < list.size(); i++) {
        ASSERT_EQ(see(board, list[i]), reference_see(board, list[i]))
            << board.get_fen() << " " << list[i].str();
        checked++;
      }
      board.make_move(list[random(list.size())]);
    }
  }
  EXPECT_GT(checked, 10000);
}

TEST(See, ColourSymmetric) {
  // The same exchange with the colours swapped has the same value.
  Board white("4k3/8/5n2/3p4/8/1B6/Q7/4K3 w - - 0 1");
  Board black("4k3/q7/1b6/8/3P4/5N2/8/4K3 b - - 0 1");
  EXPECT_EQ(see(white, white.parse_move("Bxd5")), see(black, black.parse_move("Bxd4")));
}

}  // namespace
