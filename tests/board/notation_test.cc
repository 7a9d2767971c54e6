// Move text in both directions, the game-end tests and the board printouts.
#include <gtest/gtest.h>

#include <cstdio>

#include "any_rights.h"
#include "board/board.h"
#include "common/test_util.h"
#include "util/debug.h"

namespace {

// One row of the San table. The move is stored as coordinate text rather than as a Move, so the
// loop has to parse it in the row's own position, and each row checks parse_move and str() before
// it checks san().
struct SanCase {
  const char* fen;
  const char* move;  // coordinate text
  // Chooses how much the text spells out. SAN_FROM_FILE, SAN_FROM_RANK and SAN_FROM_SQUARE add the
  // origin even where no rival exists, SAN_NO_CAPTURE drops the "x", and SAN_NO_CHECK drops both
  // "+" and "#". Pawn pushes and castling gain no origin: with SAN_FROM_SQUARE, e2e4 is still "e4"
  // and e8c8 is still "O-O-O".
  SanFormat form;
  const char* san;
};

// Writes each move in the form its row asks for and compares the exact text, so a missing or extra
// sign fails as surely as a wrong square.
TEST(San, Forms) {
  // Worked example for the rows with queens on a1, a5 and e1, all able to reach e5. The a1 queen
  // shares its file with a5 and its rank with e1, so neither coordinate alone is enough and the
  // text is "Qa1e5". The e1 queen is alone on the e-file, so the file settles it: "Qee5".
  const SanCase cases[] = {
      {INITIAL_FEN, "e2e4", SAN_STANDARD, "e4"},
      {INITIAL_FEN, "g1f3", SAN_STANDARD, "Nf3"},
      {INITIAL_FEN, "g1f3", SAN_FROM_FILE, "Ngf3"},
      {INITIAL_FEN, "g1f3", SAN_FROM_RANK, "N1f3"},
      {INITIAL_FEN, "g1f3", SAN_FROM_SQUARE, "Ng1f3"},
      {INITIAL_FEN, "e2e4", SAN_FROM_SQUARE, "e4"},
      // Disambiguation: file first, rank when the file is shared, both when
      // needed.
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", SAN_STANDARD, "Nbd2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3d2", SAN_STANDARD, "Nfd2"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", SAN_STANDARD, "R1a3"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a5a3", SAN_STANDARD, "R5a3"},
      {"8/7k/8/Q7/8/8/8/Q3Q2K w - - 0 1", "a1e5", SAN_STANDARD, "Qa1e5"},
      {"8/7k/8/Q7/8/8/8/Q3Q2K w - - 0 1", "a5e5", SAN_STANDARD, "Qa5e5"},
      {"8/7k/8/Q7/8/8/8/Q3Q2K w - - 0 1", "e1e5", SAN_STANDARD, "Qee5"},
      // A pinned knight is no rival.
      {"4k3/8/8/8/4b3/5N2/6K1/1N6 w - - 0 1", "b1d2", SAN_STANDARD, "Nd2"},
      // Captures, promotions, en passant.
      {"4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1", "f3e5", SAN_STANDARD, "Nxe5"},
      {"4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1", "f3e5", SAN_NO_CAPTURE, "Ne5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", SAN_STANDARD, "exd5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", SAN_NO_CAPTURE, "ed5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", SAN_STANDARD, "exd6"},
      {"r6k/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8n", SAN_STANDARD, "bxa8=N"},
      {"r6k/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", SAN_STANDARD, "b8=Q+"},
      {"r6k/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", SAN_NO_CHECK, "b8=Q"},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", SAN_STANDARD, "exd8=Q+"},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8r", SAN_STANDARD, "e8=R+"},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", SAN_STANDARD, "e8=N"},
      // Check and mate signs.
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", "d1h5", SAN_STANDARD,
       "Qh5"},
      {"rnbqkbnr/ppppp1pp/5p2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "d1h5", SAN_STANDARD,
       "Qh5+"},
      {"rnbqkbnr/ppppp1pp/5p2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "d1h5", SAN_NO_CHECK, "Qh5"},
      {"rnbqkbnr/ppppp2p/5p2/6p1/4P3/8/PPPP1PPP/RNBQKBNR w KQkq g6 0 3", "d1h5", SAN_STANDARD,
       "Qh5#"},
      {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", SAN_STANDARD, "Ra8#"},
      {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", SAN_NO_CHECK, "Ra8"},
      // Castling, with the rook giving check.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", SAN_STANDARD, "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", SAN_STANDARD, "O-O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", SAN_FROM_SQUARE, "O-O-O"},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", SAN_STANDARD, "O-O+"},
      {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", SAN_STANDARD, "O-O-O+"},
  };
  for (const SanCase& c : cases) {
    Board b(c.fen);
    Move m = b.parse_move(c.move);
    // Move() is the parser's answer for no match. This is an ASSERT because the text checks below
    // mean nothing without a real move; a failure here ends the test and leaves the later rows
    // unchecked.
    ASSERT_NE(m, Move()) << c.fen << " " << c.move;
    EXPECT_EQ(m.str(), c.move);
    // san() gets the board as it stands before the move. Rival pieces, the captured piece and the
    // mate sign all depend on that position, so the move must not be made first.
    EXPECT_EQ(m.san(b, c.form), c.san) << c.fen << " " << c.move << " form " << c.form;
  }
}

// Neither value is a playable move, so san() falls back on the from and to squares. The two texts
// differ, which shows that NULL_MOVE and Move() are separate values and that a check against
// Move() does not cover NULL_MOVE.
TEST(San, MovesWithoutSanGetTheirCoordinates) {
  Board b(INITIAL_FEN);
  EXPECT_EQ(NULL_MOVE.san(b), "h8h8");
  EXPECT_EQ(Move().san(b), "a1a1");
}

// parse_move takes coordinates or SAN, and the signs in the text have to be true. In the position
// with the f6 pawn, "Qh5" and "Qh5+" both find d1h5, but "Qh5#" finds nothing because the queen
// gives check without mate. A capture may leave out its "x", so "Ne5" finds f3e5. Castling needs
// the letter O; "0-0" with zeros is refused.
TEST(ParseMove, FindsEveryTextOfALegalMove) {
  struct Case {
    const char* fen;
    const char* text;
    // A promotion with no piece named counts as no move: "e7e8" and "e8" both expect nullptr, as
    // does a promotion letter on a move that does not promote, such as "e2e4q".
    const char* move;  // coordinate text, or nullptr for no move
  } cases[] = {
      {INITIAL_FEN, "e2e4", "e2e4"},
      {INITIAL_FEN, "e4", "e2e4"},
      {INITIAL_FEN, "Nf3", "g1f3"},
      {INITIAL_FEN, "Ng1f3", "g1f3"},
      {INITIAL_FEN, "Ngf3", "g1f3"},
      {INITIAL_FEN, "N1f3", "g1f3"},
      {INITIAL_FEN, "e5", nullptr},
      {INITIAL_FEN, "e2e5", nullptr},
      {INITIAL_FEN, "nf3", nullptr},
      {INITIAL_FEN, "E2E4", nullptr},
      {INITIAL_FEN, "", nullptr},
      {"4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1", "Nxe5", "f3e5"},
      {"4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1", "Ne5", "f3e5"},
      {"rnbqkbnr/ppppp1pp/5p2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "Qh5", "d1h5"},
      {"rnbqkbnr/ppppp1pp/5p2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "Qh5+", "d1h5"},
      {"rnbqkbnr/ppppp1pp/5p2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "Qh5#", nullptr},
      {"4k3/4P3/8/8/8/8/8/K7 b - - 0 1", "e8e7", "e8e7"},
      {"4k3/4P3/8/8/8/8/8/K7 b - - 0 1", "Kxe7", "e8e7"},
      {"4k3/4P3/8/8/8/8/8/K7 b - - 0 1", "Ke7", "e8e7"},
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", "e7e8q"},
      // Some interfaces write the promotion piece in capitals.
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8Q", "e7e8q"},
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8N", "e7e8n"},
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8", nullptr},
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8k", nullptr},
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8x", nullptr},
      {INITIAL_FEN, "e2e4q", nullptr},
      // Coordinates of a pseudo-legal move that leaves the king in check.
      {"4k3/8/8/8/8/8/4r3/3QK3 w - - 0 1", "d1d2", nullptr},
      {"4k3/8/8/8/8/8/4r3/3QK3 w - - 0 1", "e1e2", "e1e2"},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", "e5f6"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "e8c8"},
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=Q+", "e7e8q"},
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=N", "e7e8n"},
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e8", nullptr},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", nullptr},
      // Nothing to castle with, whatever the rights say.
      {"K7/8/8/8/8/8/8/7k w KQkq - 0 1", "O-O", nullptr},
  };
  for (const auto& c : cases) {
    // Some rows carry castling letters with no king and rook at home to match, such as
    // "K7/8/8/8/8/8/8/7k w KQkq". These boards are therefore built through with_any_rights, not
    // with the plain constructor used for the San rows.
    Board b = with_any_rights(c.fen);
    Move m = b.parse_move(c.text);
    // The nullptr rows must be split off first, since comparing a string with a null character
    // pointer is undefined. For them the parser has to return exactly Move(), and the message
    // shows what it returned instead.
    if (c.move == nullptr) EXPECT_EQ(m, Move()) << c.fen << " '" << c.text << "' gave " << m.str();
    else EXPECT_EQ(m.str(), c.move) << c.fen << " '" << c.text << "'";
  }
}

// Checks the direct parser in two stages: the raw move read from the text, then the same text with
// legality applied. Its rules differ from parse_move's. It accepts a wrong check sign ("O-O-O#"
// where there is no mate) and trailing marks ("Nf3!?"), but it wants the "x" on a SAN capture and
// refuses "e7e8Q" with a capital.
TEST(ParseMove1, DirectParser) {
  struct Case {
    const char* fen;
    const char* text;
    // A raw move may be impossible. For White in the initial position "e5" gives a pawn move from
    // e4, although e4 is empty, and "b1d2" gives a capture of White's own pawn. "O-O" there gives
    // e1g1 with the bishop and knight still in the way. Without the castling right, however, "O-O"
    // gives Move(), while "e1g1" gives an ordinary king move.
    Move raw;    // what parse_move_unchecked makes of it
    // When this is false, parse_move_direct has to return Move() and not the raw move. Where raw
    // is already Move(), this is false as well.
    bool legal;  // parse_move_direct returns it too
  } cases[] = {
      {INITIAL_FEN, "Nf3", Move::normal(G1, F3, KNIGHT), true},
      {INITIAL_FEN, "Ng1f3", Move::normal(G1, F3, KNIGHT), true},
      {INITIAL_FEN, "Ngf3", Move::normal(G1, F3, KNIGHT), true},
      {INITIAL_FEN, "N1f3", Move::normal(G1, F3, KNIGHT), true},
      {INITIAL_FEN, "Nf3+", Move::normal(G1, F3, KNIGHT), true},
      {INITIAL_FEN, "Nf3!?", Move::normal(G1, F3, KNIGHT), true},
      {INITIAL_FEN, "nf3", Move(), false},
      {INITIAL_FEN, "Nxf3", Move(), false},
      {INITIAL_FEN, "Nf", Move(), false},
      {INITIAL_FEN, "Nfx", Move(), false},
      {INITIAL_FEN, "Ng1x", Move(), false},
      {INITIAL_FEN, "Ng1f", Move(), false},
      {INITIAL_FEN, "N", Move(), false},
      {INITIAL_FEN, "Nd4", Move(), false},
      {INITIAL_FEN, "Bb5", Move(), false},
      {INITIAL_FEN, "Ng2f3", Move(), false},
      {INITIAL_FEN, "", Move(), false},
      {INITIAL_FEN, "e4", Move::normal(E2, E4, PAWN), true},
      {INITIAL_FEN, "e3", Move::normal(E2, E3, PAWN), true},
      {INITIAL_FEN, "e2e4", Move::normal(E2, E4, PAWN), true},
      {INITIAL_FEN, "E2E4", Move(), false},
      {INITIAL_FEN, "e5", Move::normal(E4, E5, PAWN), false},
      {INITIAL_FEN, "a1", Move(), false},
      {INITIAL_FEN, "ex", Move(), false},
      {INITIAL_FEN, "exd", Move(), false},
      {INITIAL_FEN, "e-4", Move(), false},
      {INITIAL_FEN, "O-O", Move::castle(E1, G1), false},
      {INITIAL_FEN, "0-0", Move(), false},
      {INITIAL_FEN, "e2e4q", Move::promotion(E2, E4, QUEEN), false},
      {INITIAL_FEN, "e2e4x", Move(), false},
      {INITIAL_FEN, "b1c3", Move::normal(B1, C3, KNIGHT), true},
      {INITIAL_FEN, "b1d2", Move::capture(B1, D2, KNIGHT, PAWN), false},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 2", "Nf3", Move(), false},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 2", "Nxe5",
       Move::capture(F3, E5, KNIGHT, PAWN), true},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 2", "Ne5", Move(), false},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 2", "f3e5",
       Move::capture(F3, E5, KNIGHT, PAWN), true},
      // Promotions: "=" and a capital letter, or a lower-case fifth letter.
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q", Move::promotion(E7, E8, QUEEN), true},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=N+", Move::promotion(E7, E8, KNIGHT), true},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=K", Move(), false},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=q", Move(), false},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8Q", Move::normal(E7, E8, PAWN), false},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8", Move::normal(E7, E8, PAWN), false},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8=R", Move::promotion_capture(E7, D8, ROOK, ROOK),
       true},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8=P", Move(), false},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8", Move::capture(E7, D8, PAWN, ROOK), false},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8b", Move::promotion_capture(E7, D8, BISHOP, ROOK),
       true},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", Move::promotion(E7, E8, KNIGHT), true},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8Q", Move(), false},
      // En passant, written either way; another piece onto the en passant
      // square just moves there.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", Move::enpassant(E5, D6), true},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", Move::enpassant(E5, D6), true},
      {"4k3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "d1d6", Move::normal(D1, D6, ROOK), false},
      {"4k3/8/8/3pP3/8/8/8/4K1N1 w - d6 0 1", "Nf3", Move::normal(G1, F3, KNIGHT), true},
      {"4k3/8/8/3pP3/4N3/8/8/4K3 w - d6 0 1", "e4d6", Move::normal(E4, D6, KNIGHT), true},
      {"4k3/8/8/3pP3/4N3/8/8/4K3 w - d6 0 1", "Nd6+", Move::normal(E4, D6, KNIGHT), true},
      // A FEN may name an en passant square that holds a piece: taking it is
      // a plain capture.
      {"4k3/8/3n4/2P5/8/8/8/4K3 w - d6 0 1", "cxd6", Move::capture(C5, D6, PAWN, KNIGHT), true},
      {"4k3/8/3n4/2P5/8/8/8/4K3 w - d6 0 1", "c5d6", Move::capture(C5, D6, PAWN, KNIGHT), true},
      {"4k3/8/8/2P5/8/8/8/4K3 w - d6 0 1", "cxd6", Move::capture(C5, D6, PAWN, 7), false},
      // Black pawns step downwards.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e5",
       Move::normal(E7, E5, PAWN), true},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e6",
       Move::normal(E7, E6, PAWN), true},
      {"4k3/8/8/8/8/8/4p3/K7 b - - 0 1", "e1=Q+", Move::promotion(E2, E1, QUEEN), true},
      {"4k3/8/8/8/8/8/4p3/K7 b - - 0 1", "e8", Move(), false},
      // Castling.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", Move::castle(E1, G1), true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O+", Move::castle(E1, C1), true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O#", Move::castle(E1, C1), true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", Move::castle(E1, G1), true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", Move::castle(E1, C1), true},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", Move::castle(E8, G8), true},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", Move::castle(E8, C8), true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "O-O", Move(), false},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", Move::normal(E1, G1, KING), false},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "o-o", Move(), false},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-", Move(), false},
      {"K7/8/8/8/8/8/8/7k w KQkq - 0 1", "O-O", Move(), false},
      {"K7/8/8/8/8/8/8/7k w KQkq - 0 1", "O-O-O", Move(), false},
      {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "O-O", Move(), false},
      // Several candidates: the first, from the highest square down, that
      // may leave its square.
      {"4k3/8/8/8/4b3/5N2/6K1/1N6 w - - 0 1", "Nd2", Move::normal(B1, D2, KNIGHT), true},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", Move::normal(F3, D2, KNIGHT), true},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", Move::normal(B1, D2, KNIGHT), true},
      {"4r1k1/8/8/8/4R3/R7/8/4K3 w - - 0 1", "Re3", Move::normal(E4, E3, ROOK), true},
      {"4r1k1/8/8/R7/8/8/4R3/4K3 w - - 0 1", "Re5", Move::normal(A5, E5, ROOK), true},
      {"4r1k1/8/8/R7/8/8/4R3/4K3 w - - 0 1", "Ree5", Move::normal(E2, E5, ROOK), true},
      {"4r1k1/8/8/8/8/8/3NN3/1N2K3 w - - 0 1", "Nc4", Move::normal(D2, C4, KNIGHT), true},
      // Both bishops are pinned, but g3 stays on its line moving towards the
      // king: "Bf2" is the one legal move and must be found.
      {"4r1k1/8/8/8/7b/4B1B1/8/4K3 w - - 0 1", "Bf2", Move::normal(G3, F2, BISHOP), true},
      {"4r1k1/8/8/8/7b/4B1B1/8/4K3 w - - 0 1", "Bef2", Move::normal(E3, F2, BISHOP), false},
      // The king cannot be left in check.
      {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "Kd1", Move::normal(E1, D1, KING), true},
      {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "Kf2", Move::normal(E1, F2, KING), false},
      {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "Kxe2", Move::capture(E1, E2, KING, ROOK), true},
  };
  // Both parsers run on the same unchanged board, so a row that fails only the second check points
  // at the legality stage and not at the reading of the text.
  for (const auto& c : cases) {
    Board b = with_any_rights(c.fen);
    Move raw = b.parse_move_unchecked(c.text);
    EXPECT_EQ(raw, c.raw) << c.fen << " '" << c.text << "' gave " << raw.str();
    Move checked = b.parse_move_direct(c.text);
    // A legal row must give back the very move the raw parser built, including its kind and the
    // pieces recorded in it, not merely the same two squares.
    EXPECT_EQ(checked, c.legal ? c.raw : Move()) << c.fen << " '" << c.text << "'";
  }
}

// Both results describe the side to move when it has no legal move; being in check tells them
// apart. With the white king on g6 and the black king on h8, a queen on f7 covers g8, g7 and h7
// without giving check, which is stalemate. The same queen on g7 gives check and is protected by
// its king, which is mate.
TEST(GameEnd, MateAndStalemate) {
  struct Case {
    const char* fen;
    // At most one of the two is true in a row. Two rows where both are false put the white king
    // between its rook and the black king's file or square: with the rook on g1 and the king on
    // g6, g8 stays open to Black.
    bool mate, stalemate;
  } cases[] = {
      {INITIAL_FEN, false, false},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true, false},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, true},
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", true, false},
      {"7k/8/6K1/8/8/8/8/6R1 b - - 0 1", false, false},
      {"k7/P7/K7/8/8/8/8/8 b - - 0 1", false, true},
      {"4k3/4Q3/4K3/8/8/8/8/8 b - - 0 1", true, false},
      {"4k3/8/4K3/8/8/8/8/4R3 b - - 0 1", false, false},
  };
  for (const auto& c : cases) {
    Board b(c.fen);
    EXPECT_EQ(b.is_mate(), c.mate) << c.fen;
    EXPECT_EQ(b.is_stalemate(), c.stalemate) << c.fen;
  }
}

// The search's draw (no side can force a mate) and the game's dead position
// (no mate can arise) side by side: they part in KN v KB, KB v KB on
// opposite colours and with two knights.
TEST(GameEnd, MaterialDrawAndDeadPosition) {
  // Neither flag implies the other, so each row states both. Bishops on a1 and c1 stand on one
  // colour and can never mate, so the position is dead, yet the material draw is expected to be
  // false, just as for the pair on c1 and d1. A knight against a knight goes the other way: a draw
  // for the search, but not dead.
  struct Case {
    const char* fen;
    bool draw;
    bool dead;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true, true},
      {"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", true, true},
      {"4k3/8/8/8/8/8/8/3BK3 w - - 0 1", true, true},
      {"3bk3/8/8/8/8/8/8/3NK3 w - - 0 1", true, false},
      {"3bk3/8/8/8/8/8/8/3BK3 w - - 0 1", true, false},    // d1 and d8: opposite colours
      {"2b1k3/8/8/8/8/8/8/3BK3 w - - 0 1", true, true},    // d1 and c8: both light
      {"2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true, false},  // c1 and c8: opposite colours
      {"4k3/8/8/8/8/8/8/2NNK3 w - - 0 1", true, false},
      {"2nnk3/8/8/8/8/8/8/2NNK3 w - - 0 1", true, false},
      {"4k3/8/8/8/8/8/8/2BBK3 w - - 0 1", false, false},
      {"4k3/8/8/8/8/8/8/B1B1K3 w - - 0 1", false, true},  // a1 and c1: both dark
      {"4k3/8/8/8/8/8/8/2BNK3 w - - 0 1", false, false},
      {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", false, false},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false, false},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false, false},
      {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", false, false},
      {"2nnk3/8/8/8/8/8/8/2BBK3 w - - 0 1", false, false},
      {"2n1k3/8/8/8/8/8/8/2N1K3 w - - 0 1", true, false},
      {"1nnnk3/8/8/8/8/8/8/4K3 w - - 0 1", false, false},
  };
  for (const auto& c : cases) {
    Board b(c.fen);
    EXPECT_EQ(b.is_material_draw(), c.draw) << c.fen;
    EXPECT_EQ(b.is_dead_position(), c.dead) << c.fen;
  }
}

// Returns what the board prints as a string, by handing the print call the FILE that
// testutil::capture supplies. print_small takes no move, so last has no effect when small is true.
std::string printed(const Board& b, Move last, bool small) {
  return testutil::capture([&](FILE* f) {
    if (small) b.print_small(f);
    else b.print(f, last);
  });
}

// Compares the framed board character by character, so a changed space or frame line fails here.
// The later checks look only at the text below the frame.
TEST(Print, Framed) {
  const char* expected =
      "  +---+---+---+---+---+---+---+---+\n"
      "8 | r | n | b | q | k | b | n | r |\n"
      "  +---+---+---+---+---+---+---+---+\n"
      "7 | p | p | p | p | p | p | p | p |\n"
      "  +---+---+---+---+---+---+---+---+\n"
      "6 |   |   |   |   |   |   |   |   |\n"
      "  +---+---+---+---+---+---+---+---+\n"
      "5 |   |   |   |   |   |   |   |   |\n"
      "  +---+---+---+---+---+---+---+---+\n"
      "4 |   |   |   |   |   |   |   |   |\n"
      "  +---+---+---+---+---+---+---+---+\n"
      "3 |   |   |   |   |   |   |   |   |\n"
      "  +---+---+---+---+---+---+---+---+\n"
      "2 | P | P | P | P | P | P | P | P |\n"
      "  +---+---+---+---+---+---+---+---+\n"
      "1 | R | N | B | Q | K | B | N | R |\n"
      "  +---+---+---+---+---+---+---+---+\n"
      "    a   b   c   d   e   f   g   h\n"
      "\n"
      "  [1] White  KQkq  -\n";
  // The status line gives the move number, the side to move, the castling rights and the en
  // passant square, with "-" when there is none.
  EXPECT_EQ(printed(Board(INITIAL_FEN), Move(), false), expected);
  // Colour goes to standard output only.
  bool saved = use_color;
  // use_color is shared by the whole program, so its old value is put back afterwards; otherwise
  // this test would change the output seen by tests that run later. EXPECT checks do not leave the
  // function on failure, so the restore below is still reached.
  use_color = true;
  EXPECT_EQ(printed(Board(INITIAL_FEN), Move(), false), expected);
  use_color = saved;

  Board b("r3k3/8/8/3pP3/8/8/8/4K2R w Kq d6 0 31");
  // Each printed line is 36 characters with its newline: 2 for the margin, 33 for eight cells and
  // their bars, 1 for the newline. Nine frame lines and eight ranks make 17 lines, so the offset
  // is 18 * 36 - 36 = 612 and the substring starts at the file letters. The missing Q and k rights
  // print as blanks, which keeps the columns aligned.
  EXPECT_EQ(printed(b, Move(), false).substr(18 * 36 - 36),
            "    a   b   c   d   e   f   g   h\n\n  [31] White  K  q  d6\n");
  b.make_move(Move::enpassant(E5, D6));
  // The en passant chance has gone after the move, so d6 becomes "-". The number stays at 31
  // because it goes up only after Black has moved.
  EXPECT_EQ(printed(b, Move(), false).substr(18 * 36 - 36),
            "    a   b   c   d   e   f   g   h\n\n  [31] Black  K  q  -\n");
}

// The compact form has no frame or coordinates, shows empty squares as dots and indents the status
// line by one space instead of two.
TEST(Print, Small) {
  EXPECT_EQ(printed(Board(INITIAL_FEN), Move(), true),
            " r n b q k b n r\n"
            " p p p p p p p p\n"
            " . . . . . . . .\n"
            " . . . . . . . .\n"
            " . . . . . . . .\n"
            " . . . . . . . .\n"
            " P P P P P P P P\n"
            " R N B Q K B N R\n"
            "\n"
            " [1] White  KQkq  -\n");
  // Without any castling right the four letter places print as blanks, not as "-". Together with
  // the two spaces on either side, that leaves eight spaces between "Black" and "e3".
  EXPECT_EQ(printed(Board("8/8/8/8/4P3/8/8/k6K b - e3 0 1"), Move(), true),
            " . . . . . . . .\n"
            " . . . . . . . .\n"
            " . . . . . . . .\n"
            " . . . . . . . .\n"
            " . . . . P . . .\n"
            " . . . . . . . .\n"
            " . . . . . . . .\n"
            " k . . . . . . K\n"
            "\n"
            " [1] Black        e3\n");
}

// Colour needs the real stdout, so this test uses gtest's own capture; output through printed()
// would come out plain, as the framed test shows.
TEST(Print, ColourOnStandardOutput) {
  Board b(INITIAL_FEN);
  Move e4 = b.parse_move("e4");
  // The move is made before printing, so the pawn already stands on e4 and e2 is empty. print is
  // given the move separately to know which squares to highlight.
  b.make_move(e4);
  bool saved = use_color;
  use_color = true;
  testing::internal::CaptureStdout();
  b.print(stdout, e4);
  // This also ends the redirection. gtest allows one stdout capture at a time, so it must come
  // before the second CaptureStdout further down.
  std::string out = testing::internal::GetCapturedStdout();
  use_color = saved;
  // Light squares on white, dark on black; white pieces red, black blue;
  // the last move's squares in reverse, in the colour of the side that made it.
  const std::string L = "\033[47m", D = "\033[40m", R = "\033[0m", W = "\033[31;1m",
                    B = "\033[34;1m", H = "\033[7m";
  // Builds the expected bytes of one square, starting with its uncoloured left bar. R clears the
  // background as well as the text colour, so bg is sent again before the closing space; without
  // it the right edge of the square would lose its colour.
  auto cell = [&](const std::string& bg, const std::string& fg, const std::string& hl, char ch) {
    return "|" + bg + " " + fg + hl + std::string(1, ch) + R + bg + " " + R;
  };
  // a4 is a light square, so the colours start with L and alternate. Empty squares carry no text
  // colour; e4 is the one highlighted square on this rank.
  std::string rank4 = "4 " + cell(L, "", "", ' ') + cell(D, "", "", ' ') + cell(L, "", "", ' ') +
                      cell(D, "", "", ' ') + cell(L, W, H, 'P') + cell(D, "", "", ' ') +
                      cell(L, "", "", ' ') + cell(D, "", "", ' ') + "|\n";
  // The vacated e2 square is blank but still carries White's colour and the highlight, unlike an
  // ordinary empty square.
  std::string rank2 = "2 " + cell(L, W, "", 'P') + cell(D, W, "", 'P') + cell(L, W, "", 'P') +
                      cell(D, W, "", 'P') + cell(L, W, H, ' ') + cell(D, W, "", 'P') +
                      cell(L, W, "", 'P') + cell(D, W, "", 'P') + "|\n";
  std::string rank8 = "8 " + cell(L, B, "", 'r') + cell(D, B, "", 'n') + cell(L, B, "", 'b') +
                      cell(D, B, "", 'q') + cell(L, B, "", 'k') + cell(D, B, "", 'b') +
                      cell(L, B, "", 'n') + cell(D, B, "", 'r') + "|\n";
  EXPECT_NE(out.find(rank4), std::string::npos) << out;
  EXPECT_NE(out.find(rank2), std::string::npos) << out;
  // Position 0 means that the output opens with the frame line and that no colour code comes
  // before it.
  EXPECT_EQ(out.find("  +---+---+---+---+---+---+---+---+\n" + rank8), 0u) << out;
  // The newlines on both sides show that the status line has no colour codes either. e3 is
  // reported although no black pawn could capture there.
  EXPECT_NE(out.find("\n  [1] Black  KQkq  e3\n"), std::string::npos);
  // White to move after black's reply: the highlight is blue.
  Move e5 = b.parse_move("e5");
  // Black is to move on this board, so "e5" was read as e7e5. Making it puts a black pawn on e5
  // and empties e7, the two squares that the next print should mark.
  b.make_move(e5);
  use_color = true;
  testing::internal::CaptureStdout();
  b.print(stdout, e5);
  out = testing::internal::GetCapturedStdout();
  use_color = saved;
  // In this position e5 is the one dark square that can match a highlighted black pawn, so finding
  // the cell anywhere in the output is enough.
  EXPECT_NE(out.find(cell(D, B, H, 'p')), std::string::npos) << out;
  // Follows rank 7 from a7, a dark square, as far as the vacated e7, which has to be blank, blue
  // and highlighted. The f, g and h squares are not checked.
  EXPECT_NE(out.find("7 " + cell(D, B, "", 'p') + cell(L, B, "", 'p') + cell(D, B, "", 'p') +
                     cell(L, B, "", 'p') + cell(D, B, H, ' ')),
            std::string::npos)
      << out;
}

}  // namespace
