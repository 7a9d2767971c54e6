// Chess960 on the board: the castling field in and out, castling moves'
// text, and what castling does to the pieces and the rights.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"

namespace {

struct FenCase {
  const char* in;
  const char* out;  // the FEN written back
};

// X-FEN and Shredder-FEN read alike; the FEN written uses K/Q for the
// outermost rook and a file letter for an inner one.
const FenCase fen_cases[] = {
    {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
     "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1"},
    {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
     "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1"},
    {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w CAca - 0 1",
     "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    // Two rooks on one side: the inner one by its file.
    {"1k2r2r/ppp1qppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP1QPPP/R2R2K1 w De - 0 1",
     "1k2r2r/ppp1qppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP1QPPP/R2R2K1 w De - 0 1"},
    {"1k2r2r/ppp1qppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP1QPPP/R2R2K1 w Ah - 0 1",
     "1k2r2r/ppp1qppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP1QPPP/R2R2K1 w Qk - 0 1"},
    {"rk2r3/pppbqppp/2n2n2/4p3/4P3/2N2N2/PPPBQPPP/2R2KR1 w GCea - 0 1",
     "rk2r3/pppbqppp/2n2n2/4p3/4P3/2N2N2/PPPBQPPP/2R2KR1 w KQkq - 0 1"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
};

TEST(Chess960, FenCastlingFieldsRoundTrip) {
  for (const FenCase& c : fen_cases) {
    Board b;
    const char* why = nullptr;
    ASSERT_TRUE(b.parse_fen(c.in, &why, true)) << c.in << ": " << (why ? why : "");
    EXPECT_TRUE(b.is_chess960());
    EXPECT_EQ(b.get_fen(), c.out) << c.in;
    Board again;
    ASSERT_TRUE(again.parse_fen(b.get_fen(), nullptr, true));
    EXPECT_EQ(again.get_fen(), c.out);
    EXPECT_EQ(again.get_hashkey(), b.get_hashkey());
  }
}

TEST(Chess960, RefusedCastlingFields) {
  struct Refused {
    const char* fen;
    const char* why;
  };
  const Refused cases[] = {
      {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w DAca - 0 1",
       "a castling right without its rook on the king's first rank"},
      {"1k2r2r/ppp1qppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP1QPPP/R2R2K1 w QD - 0 1",
       "two castling rights on one side of a king"},
      {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1",
       "a castling right without its king on its first rank, between two files"},
      {"4k3/8/8/8/8/8/8/R6K w Q - 0 1",
       "a castling right without its king on its first rank, between two files"},
      {"4k3/8/8/8/8/8/8/4K3 w K - 0 1",
       "a castling right without its rook on the king's first rank"},
      {"4k3/8/8/8/8/8/8/R3K3 w X - 0 1",
       "the castling field holds a letter other than K, Q, A-H (either case) or \"-\""},
  };
  for (const Refused& c : cases) {
    Board b;
    const char* why = nullptr;
    EXPECT_FALSE(b.parse_fen(c.fen, &why, true)) << c.fen;
    EXPECT_STREQ(why, c.why) << c.fen;
  }
  // Chess keeps its own rules: file letters, and rights off e1, are refused.
  Board b;
  const char* why = nullptr;
  EXPECT_FALSE(b.parse_fen("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", &why));
  EXPECT_STREQ(why, "the castling field holds a letter other than K, Q, k, q or \"-\"");
  EXPECT_FALSE(b.parse_fen("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", &why));
  EXPECT_STREQ(why, "a castling right without its king and rook at home");
}

struct CastleCase {
  const char* fen;
  const char* coordinates;  // the king taking its rook
  const char* san;
  const char* after;
};

// Each awkward castle, by both of its names, and the position it leaves.
const CastleCase castle_cases[] = {
    // King beside its rook: they change places.
    {"rk2r3/pppbqppp/2n2n2/4p3/4P3/2N2N2/PPPBQPPP/2R2KR1 w GCea - 0 1", "f1g1", "O-O",
     "rk2r3/pppbqppp/2n2n2/4p3/4P3/2N2N2/PPPBQPPP/2R2RK1 b kq - 0 1"},
    // The king lands on its rook's square.
    {"rk2r3/pppbqppp/2n2n2/4p3/4P3/2N2N2/PPPBQPPP/2R2KR1 w GCea - 0 1", "f1c1", "O-O-O",
     "rk2r3/pppbqppp/2n2n2/4p3/4P3/2N2N2/PPPBQPPP/2KR2R1 b kq - 0 1"},
    // The king already on its target: only the rook moves.
    {"r1k2r2/pp1bqppp/2nppn2/2p5/2P5/2NPPN2/PP1BQPPP/1R4KR w HBfa - 0 1", "g1h1", "O-O",
     "r1k2r2/pp1bqppp/2nppn2/2p5/2P5/2NPPN2/PP1BQPPP/1R3RK1 b kq - 0 1"},
    // The rook already on its target: only the king moves.
    {"r1k2r2/pp1bqppp/2nppn2/2p5/2P5/2NPPN2/PP1BQPPP/1R3RK1 b kq - 0 1", "c8f8", "O-O",
     "r4rk1/pp1bqppp/2nppn2/2p5/2P5/2NPPN2/PP1BQPPP/1R3RK1 w - - 0 2"},
    {"r1k2r2/pp1bqppp/2nppn2/2p5/2P5/2NPPN2/PP1BQPPP/1R3RK1 b kq - 0 1", "c8a8", "O-O-O",
     "2kr1r2/pp1bqppp/2nppn2/2p5/2P5/2NPPN2/PP1BQPPP/1R3RK1 w - - 0 2"},
    // The inner of two rooks, crossed by the king.
    {"1k2r2r/ppp1qppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP1QPPP/R2R2K1 w De - 0 1", "g1d1", "O-O-O",
     "1k2r2r/ppp1qppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP1QPPP/R1KR4 b e - 0 1"},
    // Chess itself, in the 960 notation.
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "O-O", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 0 1"},
};

TEST(Chess960, AwkwardCastles) {
  for (const CastleCase& c : castle_cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.san);
    Board b;
    ASSERT_TRUE(b.parse_fen(c.fen, nullptr, true));
    const Move by_coordinates = b.parse_move(c.coordinates);
    ASSERT_TRUE(by_coordinates.is_castle());
    EXPECT_EQ(b.parse_move_1(c.coordinates), by_coordinates);
    EXPECT_EQ(b.parse_move(c.san), by_coordinates);
    EXPECT_EQ(b.parse_move_1(c.san), by_coordinates);
    EXPECT_EQ(b.move_text(by_coordinates), c.coordinates);
    EXPECT_EQ(by_coordinates.san(b), c.san);
    Board after = b;
    after.make_move(by_coordinates);
    EXPECT_TRUE(after.is_legal());
    EXPECT_EQ(after.get_fen(), c.after);
    std::string why;
    EXPECT_TRUE(after.check_invariants(&why)) << why;
    EXPECT_TRUE(after.has_castled(b.get_side()));
  }
}

TEST(Chess960, CastlingRefused) {
  struct Refused {
    const char* fen;
    const char* move;
  };
  const Refused cases[] = {
      // The rook's square left empty lets the a1 rook see c1.
      {"r4k1r/ppp2ppp/8/8/8/8/PPP2PPP/rR1K3R w HBha - 0 1", "d1b1"},
      // The other rook stands on the king's target.
      {"rkr4b/pppq1ppp/3p4/4p3/4P3/3P4/PPPQ1PPP/RKR4B w KQkq - 0 1", "O-O-O"},
      // The outer rook's target holds the inner rook.
      {"1k2r2r/ppp1qppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP1QPPP/R2R2K1 w Qk - 0 1", "g1a1"},
      // A bishop sees a square the king crosses.
      {"1r4kr/8/8/8/8/8/6b1/1R4KR w HBhb - 0 1", "g1b1"},
      // In check.
      {"1r4kr/8/8/8/8/8/8/1R2r1KR w HBhb - 0 1", "O-O"},
      // A coordinate castle of chess is a king move in 960 mode.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1"},
  };
  for (const Refused& c : cases) {
    Board b;
    ASSERT_TRUE(b.parse_fen(c.fen, nullptr, true)) << c.fen;
    EXPECT_EQ(b.parse_move(c.move), Move()) << c.fen << " " << c.move;
  }
}

TEST(Chess960, RookMovesAndCapturesTakeTheirRight) {
  Board b;
  ASSERT_TRUE(b.parse_fen("1k2r2r/ppp1qppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP1QPPP/R2R2K1 w De - 0 1",
                          nullptr, true));
  // The outer rook's move keeps the inner rook's right.
  Board after = b;
  after.make_move(b.parse_move("a1b1"));
  EXPECT_EQ(after.get_flags(), CASTLE_WQ | CASTLE_BK);
  after = b;
  after.make_move(b.parse_move("d1e1"));
  EXPECT_EQ(after.get_flags(), CASTLE_BK);
  // Chess board and Chess960 board of the same position: one key.
  Board chess, fischer;
  ASSERT_TRUE(chess.parse_fen(INITIAL_FEN));
  ASSERT_TRUE(fischer.parse_fen(INITIAL_FEN, nullptr, true));
  EXPECT_EQ(chess.get_hashkey(), fischer.get_hashkey());
  EXPECT_EQ(chess.get_fen(), fischer.get_fen());
}

}  // namespace
