// The position: FEN, modifiers, make-move and the fatal errors.
#include <gtest/gtest.h>

#include <random>

#include "board/board.h"

namespace {

struct FenCase {
  const char* fen;
  const char* written;  // get_fen() afterwards; nullptr = the same text
};

// Runs each text through parse_fen and compares the board's own get_fen() with the expected
// spelling. A null `written` demands the same text back; the other entries show how tolerated
// input is normalised, such as "K16" to "K7" or "qkQK" to "KQkq".
TEST(Fen, AcceptedForms) {
  const FenCase cases[] = {
      {INITIAL_FEN, nullptr},
      {"8/8/8/8/8/8/8/K6k w - - 0 1", nullptr},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", nullptr},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", nullptr},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", nullptr},
      // A closing "/" is harmless; digits may follow each other.
      {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/K16 w - - 0 1", "4k3/8/8/8/8/8/8/K7 w - - 0 1"},
      // Castling field: "-" anywhere, repeats, any order; each right with
      // its king and rook at home.
      {"r3k2r/8/8/8/8/8/8/R3K2R w -K-q - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KK - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1"},
      {"4k2r/8/8/8/8/8/8/R3K3 b Qk - 0 1", nullptr},
      // Counters as read, from 0 to the largest int; white space of any
      // kind; text after the sixth field.
      {"4k3/8/8/8/8/8/8/4K3 b - - 57 203", nullptr},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 +7", "4k3/8/8/8/8/8/8/4K3 w - - 0 7"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 150 0", nullptr},
      {"  4k3/8/8/8/8/8/8/4K3\tw\n-  -  0  1 and more", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 2147483647", nullptr},
      // Sixteen pieces and eight pawns a side, promoted pieces among them.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", nullptr},
      {"QQQQQQQQ/QQQQQQQK/8/8/8/8/8/k7 b - - 0 1", nullptr},
      // The side to move may be in check; an en passant square needs only
      // the pawn that passed it, not one that can take.
      {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", nullptr},
      {"4k3/8/8/p7/8/8/8/4K3 w - a6 0 1", nullptr},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", nullptr},
      {"4k3/8/8/8/7P/8/8/4K3 b - h3 0 1", nullptr},
      // The move counters may be left out together.
      {"8/8/8/8/8/8/8/K6k w - -", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e3", "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 w - -  \t", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
  };
  for (const FenCase& c : cases) {
    SCOPED_TRACE(c.fen);
    Board b;
    // Starts as a non-null text so that the check below proves a successful parse resets the
    // reason to nullptr, rather than leaving it untouched.
    const char* why = "unset";
    ASSERT_TRUE(b.parse_fen(c.fen, &why));
    EXPECT_EQ(why, nullptr);
    EXPECT_EQ(b.get_fen(), c.written ? c.written : c.fen);
    std::string problem;
    EXPECT_TRUE(b.check_invariants(&problem)) << problem;
    // The written FEN reads back to the same position and keys.
    Board again;
    ASSERT_TRUE(again.parse_fen(b.get_fen()));
    EXPECT_EQ(again.get_fen(), b.get_fen());
    EXPECT_EQ(again.get_hashkey(), b.get_hashkey());
    EXPECT_EQ(again.get_pawn_hashkey(), b.get_pawn_hashkey());
  }
}

// A null `why` marks a control that must be accepted.
struct RefusedFen {
  const char* fen;
  const char* why;
};

// The reasons are compared as whole strings, so rewording a message in the parser means changing
// it here too. The names below hold texts shared by several cases; the rest are written out in the
// table.
TEST(Fen, RefusedFormsWithTheirReason) {
  const char* fields = "fewer than six fields";
  const char* ep_rank = "the en passant square is not on the rank the last move passed";
  const char* ep_pawn = "the en passant square has no pawn that just passed it";
  const char* fewer_squares = "a rank has fewer than 8 squares";
  const char* more_squares = "a rank has more than 8 squares";
  const char* letter = "a character of the placement is no piece, digit or \"/\"";
  const char* rights = "a castling right without its king and rook at home";
  const char* half = "the halfmove clock is no whole number from 0 to 2147483647";
  const char* full = "the move number is no whole number from 0 to 2147483647";
  const char* ep = "the en passant field is no square on rank 3 or 6";
  const char* castling = "the castling field holds a letter other than K, Q, k, q or \"-\"";
  const char* side = "the side to move is not \"w\" or \"b\"";
  // Some texts break two rules, and the expected reason then fixes which check comes first. The
  // board with a white pawn added on a3 has 17 white pieces and 9 white pawns, and must report the
  // pieces. In "4k3//8/..." the empty rank is reported before the surplus of ranks. The number
  // padded with many zeros is refused although its value is 1, so length matters as well as value.
  const RefusedFen cases[] = {
      {"", fields},
      {"   ", fields},
      {"8/8/8/8/8/8/8/K6k w -", fields},
      {"8/8/8/8/8/8/8/K6k w - - 0", fields},
      {"8/8/8/8/8/8/8/K6k", fields},
      // Counters: whole numbers from 0 to the largest int.
      {"8/8/8/8/8/8/8/K6k w - - x 1", half},
      {"8/8/8/8/8/8/8/K6k w - - 0 -", full},
      {"4k3/8/8/8/8/8/8/4K3 w - - -3 7", half},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 -1", full},
      {"4k3/8/8/8/8/8/8/4K3 w - - 12abc 1", half},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1.5", full},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 2147483648", full},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999", full},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 000000000000000000000000001", full},
      // Placement: eight ranks of eight squares.
      {"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", more_squares},
      {"8p/8/8/8/8/8/8/K6k w - - 0 1", more_squares},
      {"44k/8/8/8/8/8/8/4K3 w - - 0 1", more_squares},
      {"4k3/8/8/8/8/8/8/4K9 w - - 0 1", letter},
      {"4k3/8/8/8/8/8/8/71K w - - 0 1", more_squares},
      {"4k/8/8/8/8/8/8/4K w - - 0 1", fewer_squares},
      {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", fewer_squares},
      {"4k3/8/4K3 w - - 0 1", "fewer than 8 ranks"},
      {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "fewer than 8 ranks"},
      {"4k3/8/8/8/8/8/8/4K3/8 w - - 0 1", "more than 8 ranks"},
      {"4k3/8/8/8/8/8/8/4K3// w - - 0 1", "more than 8 ranks"},
      {"4k3//8/8/8/8/8/8/4K3 w - - 0 1", fewer_squares},
      {"4k3/8/8/8/8/8/8/4K2x w - - 0 1", letter},
      {"4k3/8/8/8/8/8/8/4K2X w - - 0 1", letter},
      {"4k3/8/8/8/8/8/8/0K6 w - - 0 1", letter},
      // Material a game can hold.
      {"rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "more than 16 white pieces"},
      {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "more than 8 white pawns"},
      {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", "more than 8 black pawns"},
      {"rnbqkbnr/pppppppp/n7/8/8/8/8/4K3 w - - 0 1", "more than 16 black pieces"},
      {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", "white needs exactly one king"},
      {"4k3/8/8/8/8/8/8/8 w - - 0 1", "white needs exactly one king"},
      {"8/8/8/8/8/8/8/8 w - - 0 1", "white needs exactly one king"},
      {"4k3/4k3/8/8/8/8/8/4K3 w - - 0 1", "black needs exactly one king"},
      {"3Pk3/8/8/8/8/8/8/4K3 w - - 0 1", "a pawn on rank 1 or 8"},
      {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", "a pawn on rank 1 or 8"},
      // The side that is not to move stands in check; kings side by side.
      {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "the side not to move is in check"},
      {"8/8/8/8/8/8/8/4Kk2 w - - 0 1", "the side not to move is in check"},
      // Side and castling fields.
      {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", side},
      {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", side},
      {"4k3/8/8/8/8/8/8/4K3 white - - 0 1", side},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQx - 0 1", castling},
      {"4k3/8/8/8/8/8/8/4K3 w A - 0 1", castling},
      {"4k3/8/8/8/8/8/8/4K3 w 0 - 0 1", castling},
      // A field too long for its kind.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkqK - 0 1", castling},
      {"4k3/8/8/8/8/8/8/4K3 w - e3x 0 1", ep},
      {"4k3/8/8/8/8/8/8/4K3/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8 w "
       "- - 0 1",
       "the placement is longer than 80 characters"},
      // Rights need their king and their rook at home.
      {"K7/8/8/8/8/8/8/7k w KQkq - 0 1", rights},
      {"4k3/8/8/8/8/8/P7/7K w KQkq - 0 1", rights},
      {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", rights},
      {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1", rights},
      {"4k3/8/8/8/8/8/8/R4K1R w KQ - 0 1", rights},
      {"4k3/8/8/8/8/8/8/r3K2r w KQ - 0 1", rights},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 ", nullptr},  // (accepted: a control)
      {"r4k1r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", rights},
      {"R3k2r/8/8/8/8/8/8/4K2R w q - 0 1", rights},
      // En passant field.
      {"4k3/8/8/8/8/8/8/4K3 w - e4 0 1", ep},
      {"4k3/8/8/8/8/8/8/4K3 w - i3 0 1", ep},
      {"4k3/8/8/8/8/8/8/4K3 w - e 0 1", ep},
      {"4k3/8/8/8/8/8/8/4K3 w - E3 0 1", ep},
      {"4k3/8/8/8/8/8/8/4K3 w - 33 0 1", ep},
      // An en passant square that no pawn of the side that just moved has
      // passed: the wrong rank for the side to move, no pawn in front of it,
      // or a piece on it.
      {"4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1", ep_rank},
      {"4k3/8/8/p7/8/8/8/4K3 b - a6 0 1", ep_rank},
      {"4k3/8/8/8/8/8/8/4K3 w - a6 0 1", ep_pawn},
      {"4k3/8/8/8/8/8/8/4K3 b - h3 0 1", ep_pawn},
      {"4k3/8/8/8/8/8/8/4K3 b - e3 0 1", ep_pawn},
      {"4k3/8/8/4P3/8/8/8/4K3 w - e6 0 1", ep_pawn},  // a pawn of the side to move
      {"4k3/8/4n3/4p3/8/8/8/4K3 w - e6 0 1", ep_pawn},
  };
  for (const RefusedFen& c : cases) {
    SCOPED_TRACE(c.fen);
    Board b;
    const char* why = nullptr;
    if (c.why == nullptr) {
      EXPECT_TRUE(b.parse_fen(c.fen, &why)) << why;
      continue;
    }
    EXPECT_FALSE(b.parse_fen(c.fen, &why));
    EXPECT_STREQ(why, c.why);
    // The reason pointer may be left out; the refusal must not depend on it.
    EXPECT_FALSE(b.parse_fen(std::string(c.fen)));
  }
}

// The counters stop at the largest int: the position's own FEN must stay
// one the reader takes.
TEST(Fen, CountersStopAtTheLargestInt) {
  // The clock starts one below the largest int and the move number at it, with Black to move. Kd8
  // brings the clock to 2147483647 and would raise the move number; Nf3 and Ke8 would push
  // further. The moves are neither captures nor pawn moves, so nothing resets the clock and both
  // counters must hold. An overflow would write a negative number, which the parser refuses.
  Board b("4k3/8/8/8/8/8/8/4K1N1 b - - 2147483646 2147483647");
  const Move moves[] = {Move::normal(E8, D8, KING), Move::normal(G1, F3, KNIGHT),
                        Move::normal(D8, E8, KING)};
  for (Move m : moves) b.make_move(m);
  EXPECT_EQ(b.get_fen(), "4k3/8/8/8/8/5N2/8/4K3 w - - 2147483647 2147483647");
  EXPECT_TRUE(Board().parse_fen(b.get_fen()));
}

TEST(Fen, OpeningPosition) {
  Board b(INITIAL_FEN);
  EXPECT_EQ(b.get_pieces(WHITE).popcnt(), 16);
  EXPECT_EQ(b.get_pieces(BLACK).popcnt(), 16);
  // Eight pawns at 100, two knights at 300, two bishops at 325, two rooks at 500 and a queen at
  // 900 make 3950; the king adds nothing.
  EXPECT_EQ(b.get_material(WHITE), 3950);
  EXPECT_EQ(b.get_material(BLACK), 3950);
  EXPECT_EQ(b.get_flags(), 15);
  EXPECT_EQ(b.get_epsq(), -1);
  EXPECT_EQ(b.get_side(), WHITE);
  EXPECT_EQ(b.get_moveno(), 1);
  EXPECT_EQ(b.get_halfmoves(), 0);
  EXPECT_EQ(b.get_king(WHITE), E1);
  EXPECT_EQ(b.get_king(BLACK), E8);
  // Squares count from a1 = 0 along the ranks, so White's pawns fill bits 8 to 15. The occupied
  // squares further down are likewise the lowest and the highest sixteen bits.
  EXPECT_EQ(b.get_pawns(WHITE).value(), 0xff00ULL);
  EXPECT_EQ(b.get_knights(BLACK).value(), (1ULL << B8) | (1ULL << G8));
  EXPECT_EQ(b.get_bishops(WHITE).value(), (1ULL << C1) | (1ULL << F1));
  EXPECT_EQ(b.get_rooks(BLACK).value(), (1ULL << A8) | (1ULL << H8));
  EXPECT_EQ(b.get_queens(WHITE).value(), 1ULL << D1);
  EXPECT_EQ(b.get_kings(BLACK).value(), 1ULL << E8);
  EXPECT_EQ(b.get_blocker().value(), 0xffff00000000ffffULL);
  EXPECT_EQ(b.get_fen(), INITIAL_FEN);
  EXPECT_EQ(b.piece_at(D1), QUEEN);
  EXPECT_EQ(b.piece_at(E4), -1);
  EXPECT_EQ(b.color_at(A7), BLACK);
  EXPECT_EQ(b.color_at(A2), WHITE);
  EXPECT_EQ(b.color_at(E4), -1);
  EXPECT_FALSE(b.has_castled(WHITE));
  // The stored key is kept up to date piece by piece; compute_hashkey gives an independent value
  // to hold it against.
  EXPECT_EQ(b.compute_hashkey(), b.get_hashkey());
}

TEST(Fen, EmptyBoard) {
  Board b;
  EXPECT_EQ(b.get_side(), WHITE);
  EXPECT_EQ(b.get_xside(), BLACK);
  EXPECT_EQ(b.get_moveno(), 1);
  EXPECT_EQ(b.get_king(WHITE), -1);
  EXPECT_EQ(b.get_epsq(), -1);
  // White to move, no castling rights and no en passant square add nothing to the key, so an empty
  // board must hash to zero.
  EXPECT_EQ(b.get_hashkey(), 0u);
  EXPECT_EQ(b.get_fen(), "8/8/8/8/8/8/8/8 w - - 0 1");
}

// Any text: accepted or refused, never a broken board.
TEST(Fen, MangledTextNeverBreaksTheBoard) {
  const char* bases[] = {
      INITIAL_FEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 2",
  };
  const char alphabet[] = "pnbrqkPNBRQK012345678/ wb-abcdefgh36x\t";
  // The fixed seed makes each run try the same texts, so a failure can be reproduced.
  std::mt19937 rng(12345);
  int accepted = 0;
  for (int round = 0; round < 8000; round++) {
    std::string fen = bases[round % 4];
    // One to four edits, each replacing, deleting or inserting one character, keep many texts
    // close to a valid FEN. Purely random text would rarely get past the first checks of the
    // parser.
    int edits = 1 + rng() % 4;
    for (int e = 0; e < edits; e++) {
      size_t pos = rng() % fen.size();
      switch (rng() % 3) {
        case 0: fen[pos] = alphabet[rng() % (sizeof(alphabet) - 1)]; break;
        case 1: fen.erase(pos, 1); break;
        default: {
          std::string longer(fen, 0, pos);
          longer.push_back(alphabet[rng() % (sizeof(alphabet) - 1)]);
          longer.append(fen, pos, std::string::npos);
          fen = longer;
          break;
        }
      }
      // An empty text would make the next rng() % fen.size() a division by zero.
      if (fen.empty()) fen.push_back('x');
    }
    Board b;
    if (!b.parse_fen(fen)) continue;
    accepted++;
    std::string why;
    ASSERT_TRUE(b.check_invariants(&why)) << fen << ": " << why;
    // Every legal move keeps the board whole, whatever rights and en
    // passant square the text claimed.
    Movelist list;
    b.generate_moves(list);
    // The generator may offer moves that leave the mover's own king in check. Those must still be
    // accepted by is_valid_move and keep the invariants after make_move; they are dropped by
    // is_legal() just before the piece count is compared.
    for (unsigned i = 0; i < list.size(); i++) {
      ASSERT_TRUE(b.is_valid_move(list[i])) << fen << " " << list[i].str();
      Board c = b;
      c.make_move(list[i]);
      ASSERT_TRUE(c.check_invariants(&why)) << fen << " " << list[i].str() << ": " << why;
      if (!c.is_legal()) continue;
      // The bracketed condition counts as 1 or 0: a capture or en passant move must remove exactly
      // one piece, and another move none. A promotion swaps the pawn for a piece and leaves the
      // total unchanged.
      ASSERT_EQ(c.get_pieces(WHITE).popcnt() + c.get_pieces(BLACK).popcnt(),
                b.get_pieces(WHITE).popcnt() + b.get_pieces(BLACK).popcnt() -
                    (list[i].is_capture() || list[i].is_enpassant()))
          << fen << " " << list[i].str();
    }
  }
  // Guards against a run that proves nothing because the parser refused nearly all of the texts.
  EXPECT_GT(accepted, 100);
}

// Drives the low-level modifiers directly, without make_move, and checks after each group that
// piece sets, material, king squares and both keys still agree. The position need not be playable:
// later steps remove the black king.
TEST(Board, Modifiers) {
  Board b;
  b.place_piece(E1, WHITE, KING);
  b.place_piece(E8, BLACK, KING);
  b.place_piece(D4, WHITE, PAWN);
  b.place_piece(C6, BLACK, QUEEN);
  EXPECT_EQ(b.get_king(WHITE), E1);
  EXPECT_EQ(b.get_material(WHITE), 100);
  EXPECT_EQ(b.get_material(BLACK), 900);
  EXPECT_EQ(b.get_hashkey(), hashkey_piece[WHITE][KING][E1] ^ hashkey_piece[BLACK][KING][E8] ^
                                 hashkey_piece[WHITE][PAWN][D4] ^ hashkey_piece[BLACK][QUEEN][C6]);
  // The queen and the kings stay out of the pawn key, which here holds the d4 pawn alone.
  EXPECT_EQ(b.get_pawn_hashkey(), hashkey_piece[WHITE][PAWN][D4]);
  EXPECT_TRUE(b.check_invariants());

  b.move_piece(D4, D5, WHITE, PAWN);
  EXPECT_EQ(b.get_pawn_hashkey(), hashkey_piece[WHITE][PAWN][D5]);
  EXPECT_EQ(b.get_material(WHITE), 100);
  b.move_piece(E1, F2, WHITE, KING);
  EXPECT_EQ(b.get_king(WHITE), F2);
  EXPECT_TRUE(b.check_invariants());

  b.remove_piece(C6, BLACK, QUEEN);
  EXPECT_EQ(b.get_material(BLACK), 0);
  b.remove_piece(E8, BLACK, KING);
  EXPECT_EQ(b.get_king(BLACK), -1);
  EXPECT_TRUE(b.check_invariants());

  uint64_t key = b.get_hashkey();
  b.set_epsq(E3);
  EXPECT_EQ(b.get_hashkey(), key ^ hashkey_ep[E3]);
  // Setting a second square must first take out the first one's key. If E3 stayed in, the result
  // would hold both en passant keys and the final return to `key` would fail.
  b.set_epsq(D6);
  EXPECT_EQ(b.get_hashkey(), key ^ hashkey_ep[D6]);
  b.set_epsq(-1);
  EXPECT_EQ(b.get_hashkey(), key);

  uint64_t pawnkey = b.get_pawn_hashkey();
  // White is already to move, so this must change nothing; a setter that toggled the side key
  // without comparing would fail here.
  b.set_side(WHITE);
  EXPECT_EQ(b.get_hashkey(), key);
  b.set_side(BLACK);
  EXPECT_EQ(b.get_side(), BLACK);
  EXPECT_EQ(b.get_xside(), WHITE);
  EXPECT_EQ(b.get_hashkey(), key ^ hashkey_side);
  // The side to move is part of the pawn key as well, so one pawn structure has two keys.
  EXPECT_EQ(b.get_pawn_hashkey(), pawnkey ^ hashkey_side);
  b.switch_sides();
  EXPECT_EQ(b.get_side(), WHITE);
  EXPECT_EQ(b.get_hashkey(), key);
}

// Clearing CASTLE_WQ takes 2 from the flags, 15 to 13, and XORs the right's key out. XOR undoes
// itself, so a second clear that did not first test the flag would put the key back in.
TEST(Board, ClearFlagDropsAHeldRightOnce) {
  Board b("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  uint64_t key = b.get_hashkey();
  b.clear_flag(CASTLE_WQ);
  EXPECT_EQ(b.get_flags(), 13);
  EXPECT_EQ(b.get_hashkey(), key ^ hashkey_castle[CASTLE_WQ]);
  b.clear_flag(CASTLE_WQ);
  EXPECT_EQ(b.get_hashkey(), key ^ hashkey_castle[CASTLE_WQ]);
}

// The pawn that can be taken stands one rank beyond the en passant square, seen from its own side:
// e4 for e3, e5 for e6. The same board is parsed into repeatedly, so the last check also shows
// that the old square does not survive a new FEN.
TEST(Board, EnPassantPawn) {
  Board b("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  EXPECT_EQ(b.get_eppawn(), E4);
  b.parse_fen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
  EXPECT_EQ(b.get_eppawn(), E5);
  b.parse_fen(INITIAL_FEN);
  EXPECT_EQ(b.get_eppawn(), -1);
}

// Covers pawn, knight, bishop, rook and king attacks from one position. An attack counts on a
// square whoever stands there, even for an occupied one such as a1 or d5, while a sliding piece
// stops at the first piece it meets: the bishop on f3 reaches d5 but not c6.
TEST(Board, IsAttacked) {
  Board b("4k3/8/8/3p4/8/1n3B2/8/R3K3 w - - 0 1");
  EXPECT_TRUE(b.is_attacked(E4, BLACK));   // pawn d5
  EXPECT_TRUE(b.is_attacked(C4, BLACK));   // pawn d5
  EXPECT_TRUE(b.is_attacked(D4, BLACK));   // knight b3
  EXPECT_FALSE(b.is_attacked(D6, BLACK));  // behind the pawn
  EXPECT_TRUE(b.is_attacked(A1, BLACK));   // knight b3, through the rook's square
  EXPECT_TRUE(b.is_attacked(D5, WHITE));   // bishop f3
  EXPECT_FALSE(b.is_attacked(C6, WHITE));  // behind d5
  EXPECT_TRUE(b.is_attacked(A8, WHITE));   // rook a1
  EXPECT_TRUE(b.is_attacked(D2, WHITE));   // king e1
  EXPECT_TRUE(b.is_attacked(D7, BLACK));   // king e8
  EXPECT_FALSE(b.in_check());
  EXPECT_TRUE(b.is_legal());
  EXPECT_TRUE(b.is_valid());
}

// Plays a short line and, at several points, compares the key updated by make_move with the key of
// a fresh board parsed from the resulting FEN. A term left in or forgotten, such as the old en
// passant square, makes the two differ.
TEST(MakeMove, DoubleStepsSetTheEnPassantSquare) {
  Board b(INITIAL_FEN);
  b.make_move(Move::normal(E2, E4, PAWN));
  EXPECT_EQ(b.get_epsq(), E3);
  EXPECT_EQ(b.get_side(), BLACK);
  // The move number rises after Black's move, so it is still 1 here and becomes 2 after e7-e5.
  EXPECT_EQ(b.get_moveno(), 1);
  EXPECT_EQ(b.get_fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  EXPECT_EQ(b.get_hashkey(), Board(b.get_fen()).get_hashkey());
  b.make_move(Move::normal(E7, E5, PAWN));
  EXPECT_EQ(b.get_moveno(), 2);
  EXPECT_EQ(b.get_epsq(), E6);
  EXPECT_EQ(b.get_hashkey(), Board(b.get_fen()).get_hashkey());
  b.make_move(Move::normal(G1, F3, KNIGHT));
  EXPECT_EQ(b.get_epsq(), -1);
  EXPECT_EQ(b.get_halfmoves(), 1);
  // The count belongs to the piece and travels with it: 1 on f3, 0 on the vacated g1, then 2 once
  // the knight is back on g1.
  EXPECT_EQ(b.get_move_count(F3), 1);
  EXPECT_EQ(b.get_move_count(G1), 0);
  b.make_move(Move::normal(B8, C6, KNIGHT));
  b.make_move(Move::normal(F3, G1, KNIGHT));
  EXPECT_EQ(b.get_move_count(G1), 2);
  EXPECT_EQ(b.get_halfmoves(), 3);
  EXPECT_EQ(b.get_fen(), "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 3 3");
  EXPECT_EQ(b.get_hashkey(), Board(b.get_fen()).get_hashkey());
}

TEST(MakeMove, Castling) {
  Board b("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 7 10");
  b.make_move(Move::castle(E1, G1));
  EXPECT_EQ(b.get_fen(), "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 0 10");
  EXPECT_TRUE(b.has_castled(WHITE));
  EXPECT_FALSE(b.has_castled(BLACK));
  // The king carries its count to g1, while the rook's arrival on f1 is not counted as a move of
  // its own. The vacated squares e1 and h1 must read 0.
  EXPECT_EQ(b.get_move_count(G1), 1);
  EXPECT_EQ(b.get_move_count(E1), 0);
  EXPECT_EQ(b.get_move_count(F1), 0);
  EXPECT_EQ(b.get_move_count(H1), 0);
  EXPECT_EQ(b.get_hashkey(), Board(b.get_fen()).get_hashkey());
  b.make_move(Move::castle(E8, C8));
  EXPECT_EQ(b.get_fen(), "2kr3r/8/8/8/8/8/8/R4RK1 w - - 0 11");
  EXPECT_TRUE(b.has_castled(BLACK));
  EXPECT_EQ(b.get_hashkey(), Board(b.get_fen()).get_hashkey());
  EXPECT_TRUE(b.check_invariants());
}

// The flags are bits: 1 and 2 for White's king and queen side, 4 and 8 for Black's. A rook
// capturing from corner to corner costs both sides a right: a1xa8 leaves 15 - 2 - 8 = 5 and h8xh1
// leaves 15 - 4 - 1 = 10. In the last case the rook comes to a1 without the Q right, and the flags
// stay 13, since a right is not regained.
TEST(MakeMove, RightsLostByRookAndKingMovesAndCaptures) {
  struct Case {
    const char* fen;
    Move move;
    int flags;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", Move::normal(A1, B1, ROOK), 13},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", Move::normal(H1, H5, ROOK), 14},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", Move::normal(E1, E2, KING), 12},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", Move::normal(E8, D8, KING), 3},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", Move::capture(A1, A8, ROOK, ROOK), 5},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", Move::capture(H8, H1, ROOK, ROOK), 10},
      // A rook taken on its corner by a promoting pawn.
      {"r3k2r/6P1/8/8/8/8/8/R3K2R w KQkq - 0 1", Move::promotion_capture(G7, H8, QUEEN, ROOK), 11},
      // Other pieces, and rooks elsewhere, leave the rights alone.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", Move::normal(A1, A2, ROOK), 13},
      {"r3k2r/8/8/8/8/8/R7/4K2R w Kkq - 0 1", Move::normal(A2, A1, ROOK), 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Board b(c.fen);
    // Confirms that the case itself is playable, so a wrong flag value below points at make_move
    // and not at a bad table entry.
    ASSERT_TRUE(b.is_valid_move(c.move)) << c.move.str();
    b.make_move(c.move);
    EXPECT_EQ(b.get_flags(), c.flags) << c.move.str();
    EXPECT_EQ(b.get_hashkey(), b.compute_hashkey());
  }
}

TEST(MakeMove, PromotionsAndEnPassant) {
  Board b("r3k3/1P6/8/3pP3/8/8/8/4K3 w q d6 0 1");
  // The three special moves are played from copies of one position, so none of them sees the
  // effects of another.
  Board c = b;
  c.make_move(Move::enpassant(E5, D6));
  EXPECT_EQ(c.get_fen(), "r3k3/1P6/3P4/8/8/8/8/4K3 b q - 0 1");
  // The captured pawn stood on d5, not on the target square d6. With it gone Black has just the
  // rook, worth 500; a pawn left behind would make it 600.
  EXPECT_EQ(c.get_material(BLACK), 500);
  EXPECT_EQ(c.get_hashkey(), Board(c.get_fen()).get_hashkey());
  EXPECT_EQ(c.get_pawn_hashkey(), Board(c.get_fen()).get_pawn_hashkey());
  c = b;
  c.make_move(Move::promotion_capture(B7, A8, KNIGHT, ROOK));
  // Capturing on a8 also ends Black's queen-side right, hence "-" in the castling field. White is
  // left with the new knight at 300 and the e5 pawn at 100.
  EXPECT_EQ(c.get_fen(), "N3k3/8/8/3pP3/8/8/8/4K3 b - - 0 1");
  EXPECT_EQ(c.get_material(WHITE), 400);
  EXPECT_EQ(c.get_hashkey(), Board(c.get_fen()).get_hashkey());
  // The promoted pawn must leave the pawn key although the piece replacing it never enters.
  EXPECT_EQ(c.get_pawn_hashkey(), Board(c.get_fen()).get_pawn_hashkey());
  c = b;
  c.make_move(Move::promotion(B7, B8, QUEEN));
  EXPECT_EQ(c.get_fen(), "rQ2k3/8/8/3pP3/8/8/8/4K3 b q - 0 1");
  // The queen's 900 and the e5 pawn's 100; the promoted pawn's own value must be gone.
  EXPECT_EQ(c.get_material(WHITE), 1000);
  EXPECT_EQ(c.get_move_count(B8), 1);
  EXPECT_TRUE(c.check_invariants());
}

// A null move passes the turn: the side changes, the en passant square is dropped and the clock
// goes from 4 to 5. The move number rises because it was Black who passed. The en passant term
// leaves the main key, but the pawn key changes by the side alone, and the per-square move counts
// stay as they were.
TEST(MakeMove, NullMove) {
  Board b("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 4 1");
  Board c = b;
  c.make_move(NULL_MOVE);
  EXPECT_EQ(c.get_epsq(), -1);
  EXPECT_EQ(c.get_side(), WHITE);
  EXPECT_EQ(c.get_halfmoves(), 5);
  EXPECT_EQ(c.get_moveno(), 2);
  EXPECT_EQ(c.get_hashkey(), b.get_hashkey() ^ hashkey_side ^ hashkey_ep[E3]);
  EXPECT_EQ(c.get_pawn_hashkey(), b.get_pawn_hashkey() ^ hashkey_side);
  for (int sq = 0; sq < 64; sq++) EXPECT_EQ(c.get_move_count(sq), b.get_move_count(sq));
  EXPECT_TRUE(c.check_invariants());
}

// EXPECT_DEATH runs its statement in a child process and looks for the text in what that process
// writes to stderr, so `b` stays in the opening position here. The first case shows that a
// default-built Move is not the null move accepted above. In the second, 12 is the number of e2,
// no square a king castles to. The third shows that the constructor aborts on a FEN which
// parse_fen would merely refuse.
TEST(MakeMoveDeathTest, FatalErrors) {
  Board b(INITIAL_FEN);
  EXPECT_DEATH(b.make_move(Move()), "unknown move flags: 0");
  EXPECT_DEATH(b.make_move(Move::castle(E1, E2)), "invalid 'to' square for castling: 12");
  EXPECT_DEATH(Board("nonsense"), "Constructor called with illegal FEN: nonsense");
}

}  // namespace
