// The scoring plugins. Each scores one side of the position set up by
// Evaluator::setup.
#include <omp.h>

#include <algorithm>
#include <cstdlib>

#include "board/board.h"
#include "eval/eval.h"
#include "util/tsan.h"

namespace {

// Piece-square tables are written as seen from white with rank 8 on top, so
// white reads a table at sq ^ 56 and, where a table is mirrored for black,
// black reads it at sq.
inline int white_sq(int sq) { return sq ^ 56; }

// King steps between two squares.
inline int distance(int a, int b) {
  return std::max(std::abs(file_of(a) - file_of(b)), std::abs(rank_of(a) - rank_of(b)));
}

// The files beside a file.
inline Bitboard adjacent_files(int file) {
  Bitboard b;
  if (file > 0) b |= file_bb[file - 1];
  if (file < 7) b |= file_bb[file + 1];
  return b;
}

// Pawns, by phase (opening, middlegame, endgame); mirrored for black. The
// opening's or the middlegame's table is blended with the endgame's.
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

// The mating drive against a bare king, per step of the enemy king from the
// centre and per step the kings are closer than seven.
const int MATING_EDGE = 25;
const int MATING_NEAR = 25;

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

// Pawn structure: doubled, isolated and backward pawns, the phase's table
// and passed pawns. That much reads nothing but the pawns and the phase, so
// the pawn hash table keeps it; what the passed pawns are worth against the
// pieces (a free path, the kings' distances) is added on top every time.
int Evaluator::score_pawns(int side) {
  // Step 1: the pawn hash table's entry, if it was made in this phase.
  int score;
  if (pawn_entry.phase != -1 && pawn_entry.phase == pawn_phase()) {
    passed[side] = pawn_entry.passed[side];
    score = pawn_entry.score[side];
  } else {
    score = score_pawn_structure(side);
  }
  return score + score_passers(side);
}

int Evaluator::score_pawn_structure(int side) {
  const EvalWeights& w = *weights;
  // No entry, so score the pawns afresh.
  passed[side] = Bitboard();
  int score = 0;
  const Bitboard own = board->get_pawns(side);
  const Bitboard opp = board->get_pawns(!side);

  // Step 3: doubled pawns, once per file however many.
  for (int f = 0; f < 8; f++)
    if ((own & file_bb[f]).popcnt() >= 2) score += w.doubled;

  // Step 4: h8 first, so of two neighbouring passed pawns the one seen
  // second (the lower square) gets the connection bonus.
  const int* table = pawn_table[phase == PHASE_OPENING ? PHASE_OPENING : PHASE_MIDDLEGAME];
  const int* table_endgame = pawn_table[PHASE_ENDGAME];
  int middlegame = 0, endgame = 0;  // the parts the phase blends
  const int forward = side == WHITE ? 8 : -8;
  for (Bitboard b = own; b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    const int tsq = side == WHITE ? white_sq(sq) : sq;
    middlegame += table[tsq] + w.piece[PAWN];
    endgame += table_endgame[tsq] + w.piece_endgame[PAWN];
    // A pawn on its last rank (only a board edited by hand can have one)
    // has nothing ahead and no steps left: no passer, and no division by 0.
    const int steps = side == WHITE ? 7 - rank_of(sq) : rank_of(sq);
    if (steps == 0) continue;
    const Bitboard beside = adjacent_files(file_of(sq));
    if (!(own & beside)) {
      score += w.isolated;
    } else if (!(pawn_front_bb[!side][sq + forward] & beside & own) &&
               (pawn_capt_bb[side][sq + forward] & opp)) {
      // No own pawn beside or behind on the next files can come to its
      // help, and an enemy pawn holds the square in front.
      score += w.backward;
    }
    if (!(pawn_front_bb[side][sq] & opp)) {
      passed[side].setbit(sq);
      middlegame += w.passed[steps];
      endgame += w.passed_endgame[steps];
      if (neighbour_bb[sq] & passed[side]) score += w.passed_connected;
      if (pawn_capt_bb[!side][sq] & own) score += w.passed_protected;
    }
  }

  score += blend(middlegame, endgame);

  // Step 5: the side's half of the entry; finish() stores it.
  pawn_entry.score[side] = score;
  pawn_entry.passed[side] = passed[side];
  return score;
}

// The passed pawns against the pieces, worth more the closer they are to
// promotion: nothing in the way to the last rank, and, more as the pieces
// come off, the opponent's king far from the square in front and the own
// king near it.
int Evaluator::score_passers(int side) {
  const EvalWeights& w = *weights;
  const Bitboard occupied = board->get_blocker();
  const int own_king = board->get_king(side);
  const int opp_king = board->get_king(!side);
  int score = 0;
  for (Bitboard b = passed[side]; b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    const int steps = side == WHITE ? 7 - rank_of(sq) : rank_of(sq);
    const int scale = w.passed_scale[steps];
    if (scale == 0) continue;
    int bonus = 0;
    const int stop = sq + (side == WHITE ? 8 : -8);
    if (!(pawn_front_bb[side][sq] & file_bb[file_of(sq)] & occupied)) bonus += w.passed_free;
    else if (board->get_pieces(!side).testbit(stop)) bonus += w.passed_blocked;
    if (taper < TAPER_MAX && own_king >= 0 && opp_king >= 0) {
      bonus += blend(0, w.passed_own_king * distance(own_king, stop) +
                            w.passed_opp_king * distance(opp_king, stop));
    }
    score += bonus * scale / 8;
  }
  return score;
}

// Squares on the fourth to sixth rank (from the side's view) that an own
// pawn defends and no enemy pawn on a neighbouring file can ever attack.
bool Evaluator::is_outpost(int side, int sq) const {
  const int rank = side == WHITE ? rank_of(sq) : 7 - rank_of(sq);
  if (rank < 3 || rank > 5 || !pawn_attacks[side].testbit(sq)) return false;
  return !(pawn_front_bb[side][sq] & adjacent_files(file_of(sq)) & board->get_pawns(!side));
}

int Evaluator::score_knights(int side) {
  const EvalWeights& w = *weights;
  const Bitboard safe = ~(board->get_pieces(side) | pawn_attacks[!side]);
  const Bitboard knights = board->get_knights(side);
  int score = knights.popcnt() * blend(w.piece[KNIGHT], w.piece_endgame[KNIGHT]);
  for (Bitboard b = knights; b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    const Bitboard attacks = board->knight_attacks(sq);
    attacked_minor[side] |= attacks;
    score += knight_table[white_sq(sq)] +
             mobility(w.mobility_knight, w.mobility_knight_endgame, attacks & safe);
    if (is_outpost(side, sq)) score += w.knight_outpost;
  }
  return score;
}

int Evaluator::score_bishops(int side) {
  const EvalWeights& w = *weights;
  const Bitboard safe = ~(board->get_pieces(side) | pawn_attacks[!side]);
  const Bitboard pawns = board->get_pawns(side);
  // The fianchetto squares.
  const int fianchetto1 = side == WHITE ? B2 : B7;
  const int fianchetto2 = side == WHITE ? G2 : G7;
  const Bitboard bishops = board->get_bishops(side);
  int score = bishops.popcnt() * blend(w.piece[BISHOP], w.piece_endgame[BISHOP]) +
              (bishops.popcnt() >= 2 ? w.bishop_pair : 0);
  for (Bitboard b = bishops; b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    const Bitboard attacks = board->bishop_attacks(sq);
    attacked_minor[side] |= attacks;
    score += mobility(w.mobility_bishop, w.mobility_bishop_endgame, attacks & safe);
    if (is_outpost(side, sq)) score += w.bishop_outpost;
    // Own pawns that attack the square protect the bishop.
    score += w.bishop_protected * (pawn_capt_bb[!side][sq] & pawns).popcnt();
    if (sq == fianchetto1 || sq == fianchetto2) score += w.bishop_fianchetto;
  }
  return score;
}

int Evaluator::score_rooks(int side) {
  const EvalWeights& w = *weights;
  const Bitboard safe = ~(board->get_pieces(side) | pawn_attacks[!side]);
  const Bitboard own_pawns = board->get_pawns(side);
  const Bitboard opp_pawns = board->get_pawns(!side);
  const int seventh = side == WHITE ? 6 : 1;
  const int opp_back = side == WHITE ? 7 : 0;
  const int opp_king = board->get_king(!side);
  const Bitboard rooks = board->get_rooks(side);
  int score = rooks.popcnt() * blend(w.piece[ROOK], w.piece_endgame[ROOK]);
  for (Bitboard b = rooks; b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    const Bitboard file = file_bb[file_of(sq)];

    // Step 1: mobility.
    const Bitboard attacks = board->rook_attacks(sq);
    attacked_rook[side] |= attacks;
    score += mobility(w.mobility_rook, w.mobility_rook_endgame, attacks & safe);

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
  const Bitboard safe = ~(board->get_pieces(side) | pawn_attacks[!side]);
  const Bitboard queens = board->get_queens(side);
  int score = queens.popcnt() * blend(w.piece[QUEEN], w.piece_endgame[QUEEN]);
  for (Bitboard b = queens; b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    const Bitboard attacks = board->queen_attacks(sq);
    attacked[side] |= attacks;
    score += mobility(w.mobility_queen, w.mobility_queen_endgame, attacks & safe);
  }
  attacked[side] |= attacked_minor[side] | attacked_rook[side];
  return score;
}

// The king's square, and while there are pieces to attack it its safety:
// the pawn shield in front of it and the enemy pieces that attack the
// squares around it. Both fade into the endgame's table, which brings the
// king to the centre.
int Evaluator::score_king(int side) {
  int sq = board->get_king(side);
  if (sq < 0) return 0;
  const int endgame = king_endgame_table[white_sq(sq)] + score_mating_drive(side, sq);
  if (taper == 0) return endgame;
  return blend(king_table[white_sq(sq)] + score_king_safety(side, sq), endgame);
}

// Against a bare king with a rook's worth of pieces or more: the enemy king
// to the edge and the own king next to it. The mobility of a queen or rook
// pulls it to the centre and outweighs the king's table; without this the
// search has to find the mate by itself.
int Evaluator::score_mating_drive(int side, int ksq) const {
  const int opp_king = board->get_king(!side);
  if (opp_king < 0 || !board->bare_king(!side)) return 0;
  const int pieces =
      board->get_material(side) - board->get_pawns(side).popcnt() * piece_value[PAWN];
  if (pieces < piece_value[ROOK]) return 0;
  const int f = file_of(opp_king), r = rank_of(opp_king);
  const int edge = std::max(3 - f, f - 4) + std::max(3 - r, r - 4);  // 0 to 6
  return MATING_EDGE * edge + MATING_NEAR * (7 - distance(ksq, opp_king));
}

int Evaluator::score_king_safety(int side, int ksq) {
  const EvalWeights& w = *weights;
  const int opp = !side;
  int score = 0;

  // The shield, for a king on its first two ranks.
  const int rank = side == WHITE ? rank_of(ksq) : 7 - rank_of(ksq);
  if (rank <= 1) {
    const Bitboard pawns = board->get_pawns(side);
    const int forward = side == WHITE ? 1 : -1;
    const int file = file_of(ksq);
    const Bitboard storm = board->get_pawns(opp) & pawn_front_bb[side][ksq];
    const int r = rank_of(ksq);
    for (int f = std::max(file - 1, 0); f <= std::min(file + 1, 7); f++) {
      if (pawns.testbit(square(f, r + forward))) score += w.shield_near;
      else if (pawns.testbit(square(f, r + 2 * forward))) score += w.shield_far;
      else if (!(pawns & file_bb[f] & pawn_front_bb[side][ksq])) score += w.shield_open;
      // The nearest enemy pawn on the file, if it is within four ranks.
      const Bitboard on_file = storm & file_bb[f];
      if (!on_file) continue;
      const int psq = side == WHITE ? on_file.lastbit() : on_file.firstbit();
      const int ranks = std::abs(rank_of(psq) - r);
      if (ranks > 4) continue;
      score -= pawns.testbit(psq - 8 * forward) ? w.storm_blocked : w.storm[ranks];
    }
  }

  // Attacks on the king zone, weighted by piece.
  Bitboard zone = king_attack_bb[ksq];
  zone.setbit(ksq);
  int units = 0, attackers = 0;
  auto add = [&](Bitboard attacks, int weight) {
    int n = (attacks & zone).popcnt();
    if (n > 0) {
      units += weight * n;
      attackers++;
    }
  };
  for (Bitboard b = board->get_knights(opp); b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    add(knight_attack_bb[sq], w.attack_knight);
  }
  for (Bitboard b = board->get_bishops(opp); b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    if (bishop_ray_bb[sq] & zone) add(board->bishop_attacks(sq), w.attack_bishop);
  }
  for (Bitboard b = board->get_rooks(opp); b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    if (rook_ray_bb[sq] & zone) add(board->rook_attacks(sq), w.attack_rook);
  }
  for (Bitboard b = board->get_queens(opp); b;) {
    int sq = b.firstbit();
    b.clearbit(sq);
    if (queen_ray_bb[sq] & zone) add(board->queen_attacks(sq), w.attack_queen);
  }
  int danger = units * w.attack_count[std::min(attackers, 7)] / 16;
  if (attackers >= 2) danger += units * units * w.attack_scale / 16;
  score -= std::min(danger, w.attack_limit);
  return score;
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
  if (board->has_castled(side)) score += w.devel_castled;
  else if (board->get_flags() & rights) score += w.devel_rights;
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
  return score + score_threats(side);
}

// Enemy pieces attacked by lesser ones, and those attacked and not
// defended (the king defends, but its attack alone makes nothing hang: a
// lone king would chase the pieces that mate it). Reads the squares
// attacked as the piece plugins left them.
int Evaluator::score_threats(int side) const {
  const EvalWeights& w = *weights;
  const int opp = !side;
  const Bitboard queens = board->get_queens(opp);
  const Bitboard majors = board->get_rooks(opp) | queens;
  const Bitboard pieces = board->get_knights(opp) | board->get_bishops(opp) | majors;
  const int king = board->get_king(opp);
  const Bitboard defended = attacked[opp] | (king >= 0 ? king_attack_bb[king] : Bitboard());
  const Bitboard loose = attacked[side] & ~defended;
  return w.threat_pawn * (pawn_attacks[side] & pieces).popcnt() +
         w.threat_minor * (attacked_minor[side] & majors).popcnt() +
         w.threat_rook * (attacked_rook[side] & queens).popcnt() +
         w.hanging_piece * (loose & pieces).popcnt() +
         w.hanging_pawn * (loose & board->get_pawns(opp)).popcnt();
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
  auto square = [&](int sq) {
    Bitboard attackers = (pawn_capt_bb[opp][sq] & pawns) | (knight_attack_bb[sq] & knights) |
                         (b.bishop_attacks(sq) & diagonal) | (b.rook_attacks(sq) & straight) |
                         (king_attack_bb[sq] & kings);
    return std::min(attackers.popcnt(), control_limit[sq]) * control_weight[sq];
  };

  // One thread (the default) runs the loop without a parallel region:
  // even a team of one costs the runtime's bookkeeping on every call.
  const int team = control_threads > 0 ? control_threads : omp_get_max_threads();
  if (team <= 1) {
    for (int sq = 0; sq < 64; sq++) total += square(sq);
    return total;
  }

  // A static schedule gives each thread one block of squares; the partial
  // sums are added under one lock, so the total does not depend on the
  // number of threads or the order they finish in.
  static char fork_join, lock;  // addresses for the sanitizer marks only
  OMP_HAPPENS_BEFORE(&fork_join);
#pragma omp parallel num_threads(team)
  {
    OMP_HAPPENS_AFTER(&fork_join);
    int partial = 0;
#pragma omp for schedule(static)
    for (int sq = 0; sq < 64; sq++) partial += square(sq);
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
