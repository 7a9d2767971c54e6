// The scoring plugins. Each scores one side of the position set up by
// Evaluator::setup.
#include <omp.h>

#include <algorithm>

#include "board/board.h"
#include "eval/eval.h"
#include "util/tsan.h"

namespace {

// Piece-square tables are written as seen from white with rank 8 on top, so
// white reads a table at sq ^ 56 and, where a table is mirrored for black,
// black reads it at sq.
inline int white_sq(int sq) { return sq ^ 56; }

// Pawns, by phase (opening, middlegame, endgame); mirrored for black.
const int pawn_table[3][64] = {
    {
        0,  0,  0,  0,   0,   0,  0,  0,   //
        0,  8,  8,  8,   8,   8,  8,  0,   //
        0,  0,  8,  8,   8,   8,  0,  0,   //
        0,  0,  0,  12,  12,  0,  0,  0,   //
        -5, -5, -5, 24,  32,  -5, -5, -5,  //
        -5, 5,  0,  -8,  -8,  0,  5,  -5,  //
        8,  5,  8,  -10, -15, 8,  5,  8,   //
        0,  0,  0,  0,   0,   0,  0,  0,   //
    },
    {
        0, 0, 0, 0,   0,   0, 0, 0,  //
        0, 8, 8, 8,   8,   8, 8, 0,  //
        0, 0, 8, 8,   8,   8, 0, 0,  //
        0, 0, 0, 12,  12,  0, 0, 0,  //
        0, 0, 0, 32,  32,  0, 0, 0,  //
        0, 0, 0, -10, -10, 0, 0, 0,  //
        5, 5, 4, -25, -25, 4, 5, 5,  //
        0, 0, 0, 0,   0,   0, 0, 0,  //
    },
    {
        0,  0,  0,  0,  0,  0,  0,  0,   //
        16, 16, 16, 16, 16, 16, 16, 16,  //
        12, 12, 12, 12, 12, 12, 12, 12,  //
        8,  8,  8,  8,  8,  8,  8,  8,   //
        4,  4,  4,  4,  4,  4,  4,  4,   //
        2,  2,  2,  2,  2,  2,  2,  2,   //
        0,  0,  0,  0,  0,  0,  0,  0,   //
        0,  0,  0,  0,  0,  0,  0,  0,   //
    },
};

// Knights, the same for both colours.
const int knight_table[64] = {
    -15, -5, -5, -5, -5, -5, -5, -15,  //
    -5,  0,  0,  0,  0,  0,  0,  -5,   //
    -5,  0,  5,  5,  5,  5,  0,  -5,   //
    -5,  0,  5,  10, 10, 5,  0,  -5,   //
    -5,  0,  5,  10, 10, 5,  0,  -5,   //
    -5,  0,  5,  5,  5,  5,  0,  -5,   //
    -5,  0,  0,  0,  0,  0,  0,  -5,   //
    -15, -5, -5, -5, -5, -5, -5, -15,  //
};

// The king while there is enough material to attack it: stay on the back
// ranks. The same for both colours.
const int king_table[64] = {
    12, 12,  10,  0,   0,   10,  16,  16,  //
    0,  -70, -70, -70, -70, -70, -70, 0,   //
    0,  -70, -75, -75, -75, -75, -70, 0,   //
    0,  -70, -75, -80, -80, -75, -70, 0,   //
    0,  -70, -75, -80, -80, -75, -70, 0,   //
    0,  -70, -75, -75, -75, -75, -70, 0,   //
    0,  -70, -70, -70, -70, -70, -70, 0,   //
    12, 12,  10,  0,   0,   10,  16,  16,  //
};

// The king in the endgame: towards the centre.
const int king_endgame_table[64] = {
    0, 0, 0,  0,  0,  0,  0, 0,  //
    0, 5, 5,  5,  5,  5,  5, 0,  //
    0, 5, 15, 15, 15, 15, 5, 0,  //
    0, 5, 15, 20, 20, 15, 5, 0,  //
    0, 5, 15, 20, 20, 15, 5, 0,  //
    0, 5, 15, 15, 15, 15, 5, 0,  //
    0, 5, 5,  5,  5,  5,  5, 0,  //
    0, 0, 0,  0,  0,  0,  0, 0,  //
};

}  // namespace

// Square control in four concentric rings: edge, b2-g7, c3-f6, centre.
const int control_weight[64] = {
    1, 1, 1, 1, 1, 1, 1, 1,  //
    1, 2, 2, 2, 2, 2, 2, 1,  //
    1, 2, 3, 3, 3, 3, 2, 1,  //
    1, 2, 3, 4, 4, 3, 2, 1,  //
    1, 2, 3, 4, 4, 3, 2, 1,  //
    1, 2, 3, 3, 3, 3, 2, 1,  //
    1, 2, 2, 2, 2, 2, 2, 1,  //
    1, 1, 1, 1, 1, 1, 1, 1,  //
};
const int control_limit[64] = {
    5, 5, 5, 5, 5, 5, 5, 5,  //
    5, 5, 5, 5, 5, 5, 5, 5,  //
    5, 5, 7, 7, 7, 7, 5, 5,  //
    5, 5, 7, 8, 8, 7, 5, 5,  //
    5, 5, 7, 8, 8, 7, 5, 5,  //
    5, 5, 7, 7, 7, 7, 5, 5,  //
    5, 5, 5, 5, 5, 5, 5, 5,  //
    5, 5, 5, 5, 5, 5, 5, 5,  //
};

// Pawn structure: doubled pawns, the phase's table and passed pawns. It
// reads nothing but the pawns and the phase, so the pawn hash table can keep
// it.
int Evaluator::score_pawns(int side) {
  const EvalWeights& w = *weights;
  // Step 1: the pawn hash table's entry, if it was made in this phase.
  if (pawn_entry.phase != -1 && pawn_entry.phase == phase) {
    passed[side] = pawn_entry.passed[side];
    return pawn_entry.score[side];
  }

  // Step 2.
  passed[side] = Bitboard();
  int score = 0;
  const Bitboard own = board->get_pawns(side);
  const Bitboard opp = board->get_pawns(!side);

  // Step 3: doubled pawns, once per file however many.
  for (int f = 0; f < 8; f++)
    if ((own & file_bb[f]).popcnt() >= 2) score += w.doubled;

  // Step 4: h8 first, so of two neighbouring passed pawns the one seen
  // second (the lower square) gets the connection bonus.
  const int* table = pawn_table[phase];
  for (Bitboard b = own; b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    score += table[side == WHITE ? white_sq(sq) : sq];
    // A pawn on its last rank (only a board edited by hand can have one)
    // has nothing ahead and no steps left: no passer, and no division by 0.
    const int steps = side == WHITE ? 7 - rank_of(sq) : rank_of(sq);
    if (steps > 0 && !(pawn_front_bb[side][sq] & opp)) {
      passed[side].setbit(sq);
      score += w.passed[steps];
      if (neighbour_bb[sq] & passed[side]) score += w.passed_connected;
    }
  }

  // Step 5.
  pawn_entry.score[side] = score;
  pawn_entry.passed[side] = passed[side];
  return score;
}

int Evaluator::score_knights(int side) {
  const EvalWeights& w = *weights;
  const Bitboard own = board->get_pieces(side);
  int score = 0;
  for (Bitboard b = board->get_knights(side); b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    score += knight_table[white_sq(sq)] +
             w.mobility_knight * (board->knight_attacks(sq) & ~own).popcnt();
  }
  return score;
}

int Evaluator::score_bishops(int side) {
  const EvalWeights& w = *weights;
  const Bitboard own = board->get_pieces(side);
  const Bitboard pawns = board->get_pawns(side);
  // The fianchetto squares.
  const int fianchetto1 = side == WHITE ? B2 : B7;
  const int fianchetto2 = side == WHITE ? G2 : G7;
  int score = 0;
  for (Bitboard b = board->get_bishops(side); b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    score += w.mobility_bishop * (board->bishop_attacks(sq) & ~own).popcnt();
    // Own pawns that attack the square protect the bishop.
    score += w.bishop_protected * (pawn_capt_bb[!side][sq] & pawns).popcnt();
    if (sq == fianchetto1 || sq == fianchetto2) score += w.bishop_fianchetto;
  }
  return score;
}

int Evaluator::score_rooks(int side) {
  const EvalWeights& w = *weights;
  const Bitboard own = board->get_pieces(side);
  const Bitboard own_pawns = board->get_pawns(side);
  const Bitboard opp_pawns = board->get_pawns(!side);
  const int seventh = side == WHITE ? 6 : 1;
  const int opp_back = side == WHITE ? 7 : 0;
  const int opp_king = board->get_king(!side);
  int score = 0;
  for (Bitboard b = board->get_rooks(side); b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    const Bitboard file = file_bb[file_of(sq)];

    // Step 1: mobility.
    score += w.mobility_rook * (board->rook_attacks(sq) & ~own).popcnt();

    // Step 2: open and half-open files.
    if (!(own_pawns & file)) score += (opp_pawns & file) ? w.rook_half_open_file : w.rook_open_file;

    // Step 3: the seventh rank, while there are pieces to attack there.
    if (phase != PHASE_ENDGAME && rank_of(sq) == seventh) {
      if (opp_pawns & rank_bb[seventh]) score += w.rook_seventh_pawns;
      if (opp_king >= 0 && rank_of(opp_king) == opp_back) score += w.rook_seventh_king;
    }

    // Step 4: own passed pawns on the file; behind them is the place.
    for (Bitboard p = passed[side] & file; p;) {
      int psq = p.firstbit();
      p.clearbit(psq);
      bool behind = side == WHITE ? rank_of(sq) < rank_of(psq) : rank_of(sq) > rank_of(psq);
      score += behind ? w.rook_behind_passer : w.rook_before_passer;
    }
  }
  return score;
}

int Evaluator::score_queens(int side) {
  const EvalWeights& w = *weights;
  const Bitboard own = board->get_pieces(side);
  int score = 0;
  for (Bitboard b = board->get_queens(side); b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    score += w.mobility_queen * (board->queen_attacks(sq) & ~own).popcnt();
  }
  return score;
}

int Evaluator::score_king(int side) {
  int sq = board->get_king(side);
  if (sq < 0) return 0;
  return (phase == PHASE_ENDGAME ? king_endgame_table : king_table)[white_sq(sq)];
}

// Development, in the opening only. The move counters are history: a piece
// placed by a FEN counts as unmoved wherever it stands.
int Evaluator::score_devel(int side) {
  const EvalWeights& w = *weights;
  if (phase != PHASE_OPENING) return 0;
  int score = 0;
  for (Bitboard b = board->get_knights(side) | board->get_bishops(side); b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    if (board->get_move_count(sq) == 0) score += w.devel_minor;
  }
  for (Bitboard b = board->get_rooks(side); b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    if (board->get_move_count(sq) != 0) score += w.devel_rook;
  }
  for (Bitboard b = board->get_queens(side); b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    if (board->get_move_count(sq) != 0) score += w.devel_queen;
  }
  const int rights = side == WHITE ? (CASTLE_WK | CASTLE_WQ) : (CASTLE_BK | CASTLE_BQ);
  if (board->has_castled(side))
    score += w.devel_castled;
  else if (board->get_flags() & rights)
    score += w.devel_rights;
  return score;
}

// Batteries: bishops and rooks lined up with a queen, nothing between. A
// slider's attack set stops at the first piece, so the pieces it contains
// are exactly those with an empty line to the queen.
int Evaluator::score_combo(int side) {
  const EvalWeights& w = *weights;
  const Bitboard bishops = board->get_bishops(side);
  const Bitboard rooks = board->get_rooks(side);
  int score = 0;
  for (Bitboard b = board->get_queens(side); b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    score += w.combo_bishop * (board->bishop_attacks(sq) & bishops).popcnt();
    score += w.combo_rook * (board->rook_attacks(sq) & rooks).popcnt();
  }
  return score;
}

// Square control: for every square the number of the side's pieces that
// attack it, capped and weighted by the square's ring. Attacks are
// symmetric, so the attackers of a square are found from the square itself.
int Evaluator::control_threads = 0;

int Evaluator::score_control(int side) {
  const Board& b = *board;
  const Bitboard pawns = b.get_pawns(side);
  const Bitboard knights = b.get_knights(side);
  const Bitboard diagonal = b.get_bishops(side) | b.get_queens(side);
  const Bitboard straight = b.get_rooks(side) | b.get_queens(side);
  const Bitboard kings = b.get_kings(side);
  const int opp = !side;
  int total = 0;

  // A static schedule gives each thread one block of squares; the partial
  // sums are added under one lock, so the total does not depend on the
  // number of threads or the order they finish in.
  const int team = control_threads > 0 ? control_threads : omp_get_max_threads();
  static char fork_join, lock;  // addresses for the sanitizer marks only
  OMP_HAPPENS_BEFORE(&fork_join);
#pragma omp parallel num_threads(team)
  {
    OMP_HAPPENS_AFTER(&fork_join);
    int partial = 0;
#pragma omp for schedule(static)
    for (int sq = 0; sq < 64; sq++) {
      Bitboard attackers = (pawn_capt_bb[opp][sq] & pawns) | (knight_attack_bb[sq] & knights) |
                           (b.bishop_attacks(sq) & diagonal) | (b.rook_attacks(sq) & straight) |
                           (king_attack_bb[sq] & kings);
      partial += std::min(attackers.popcnt(), control_limit[sq]) * control_weight[sq];
    }
#pragma omp critical(tarnwick_control)
    {
      OMP_HAPPENS_AFTER(&lock);
      total += partial;
      OMP_HAPPENS_BEFORE(&lock);
    }
    OMP_HAPPENS_BEFORE(&fork_join);
  }
  OMP_HAPPENS_AFTER(&fork_join);
  return total;
}
