// The static evaluator: material with a lazy exit, an evaluation cache, a
// pawn-structure cache and a table of scoring plugins.
#ifndef TARNWICK_EVAL_EVAL_H
#define TARNWICK_EVAL_EVAL_H

#include <algorithm>
#include <cstdint>
#include <string>

#include "board/bitboard.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "eval/weights.h"

class Board;

// The game phase by the material left on the board; the pawn and king
// tables and some terms depend on it.
enum Phase : int { PHASE_OPENING = 0, PHASE_MIDDLEGAME = 1, PHASE_ENDGAME = 2 };

// Weight of controlling a square and the most attackers that count there
// (rings from the edge to the centre), by square.
extern const int control_weight[64];
extern const int control_limit[64];

class Evaluator {
 public:
  // One scoring plugin: a printable name and the member function that
  // scores one side (0 white, 1 black).
  struct Plugin {
    const char* name;
    int (Evaluator::*func)(int side);
  };
  // Run for every full evaluation, in this order (pawns before rooks: the
  // rooks read the passed pawns; the piece plugins before combo: its
  // threats read the squares they attack); ends with a null name.
  static const Plugin plugins[];
  // Square control, run only when the others nearly cancel out.
  static const Plugin plugins2[];

  Evaluator() = default;

  // Team size of the square-control loop; 0 leaves it to OpenMP. Start-up
  // sets it once: the per-thread default set by omp_set_num_threads does not
  // reach the search thread, which is a plain thread of its own.
  static int control_threads;

  // The score of `board` for its side to move; alpha and beta are the
  // search window, engine_side the engine's colour (recorded only).
  int eval(const Board& board, int alpha, int beta, int engine_side);

  // ((73728 - own - opp) * (own - opp)) / 65536 in 32-bit arithmetic: a
  // material lead counts more as material comes off.
  static int material_balance(int own, int opp) {
    return ((73728 - own - opp) * (own - opp)) / 65536;
  }
  // Opening above 7000, endgame at 3200 or less, middlegame between.
  static int get_phase(int total_material) {
    return total_material > 7000    ? PHASE_OPENING
           : total_material <= 3200 ? PHASE_ENDGAME
                                    : PHASE_MIDDLEGAME;
  }
  int get_phase() const;

  // How much of the score a balance that is known to be hard to win keeps,
  // out of DRAW_SCALE_MAX: a few narrow cases (rook and minor against rook,
  // rook against minor, two rooks against rook and minor, or bishop and
  // knight against a minor, without pawns or queens; queen and pawn
  // against queen; bishops of opposite colours alone with at most one pawn
  // between them; rook pawns the king stops in the corner). All others
  // keep everything.
  static constexpr int DRAW_SCALE_MAX = 64;
  static int draw_scale(const Board& board);

  // The middlegame's share of a blend, 0 (bare kings and pawns) to TAPER_MAX
  // (all the pieces), from the non-pawn material on the board; the terms
  // that differ between middlegame and endgame are blended by it.
  static constexpr int TAPER_MAX = 24;
  static int get_taper(int non_pawn_material) {
    return std::min(TAPER_MAX, non_pawn_material * TAPER_MAX / 6300);
  }
  int get_taper() const { return taper; }
  // What a pawn entry depends on besides the pawns: the phase's table and
  // the blend.
  int pawn_phase() const { return phase * (TAPER_MAX + 1) + taper; }
  int blend(int middlegame, int endgame) const {
    return (middlegame * taper + endgame * (TAPER_MAX - taper)) / TAPER_MAX;
  }

  // Per-evaluation state: remembers the board, the phase and the pawn
  // entry (from the pawn table when it holds one); finish() stores the
  // entry back.
  void setup(const Board& board);
  void finish();

  void set_pawnhashtable(PawnHashTable* table) { pawnhashtable = table; }
  void set_evalcache(EvaluationCache* cache) { evalcache = cache; }
  PawnHashTable* get_pawnhashtable() const { return pawnhashtable; }
  EvaluationCache* get_evalcache() const { return evalcache; }

  // The weights the plugins read; the tuner swaps in its own set. Not
  // owned; must outlive the evaluator's use of it.
  void set_weights(const EvalWeights* w) { weights = w; }
  const EvalWeights& get_weights() const { return *weights; }

  // Accepts every name and value; nothing is tunable yet.
  void set_param(const std::string& name, const std::string& value) {}

  void reset_statistics();
  // Counts the evaluations of another evaluator (a helper thread's) too.
  void add_statistics(const Evaluator& other) {
    nr_evals += other.nr_evals;
    nr_full_evals += other.nr_full_evals;
    nr_control_evals += other.nr_control_evals;
  }
  // The parts of one evaluation, for the shell's breakdown of it: the
  // material, the phase, and each plugin's score for both sides. Probes
  // the pawn table (in setup) but stores nothing and counts no evaluation.
  struct Term {
    const char* name;
    int white, black;
  };
  struct Breakdown {
    static constexpr unsigned MAX_TERMS = 16;
    int material[2] = {0, 0};
    int balance = 0;
    int phase = 0;
    int myside = -1;
    Term terms[MAX_TERMS] = {};  // the plugins, in their order
    unsigned nr_terms = 0;
    Term control = {};  // square control, reckoned apart
  };
  Breakdown breakdown(const Board& board, int engine_side);

  uint64_t get_nr_evals() const { return nr_evals; }
  uint64_t get_nr_full_evals() const { return nr_full_evals; }
  uint64_t get_nr_control_evals() const { return nr_control_evals; }
  int get_myside() const { return myside; }
  const PawnHashEntry& get_pawn_entry() const { return pawn_entry; }
  Bitboard get_passed(int side) const { return passed[side]; }

  // The plugins; valid between setup() and the next evaluation.
  int score_pawns(int side);
  int score_knights(int side);
  int score_bishops(int side);
  int score_rooks(int side);
  int score_queens(int side);
  int score_king(int side);
  int score_devel(int side);
  int score_combo(int side);
  int score_control(int side);

  // Parts of the plugins above.
  int score_pawn_structure(int side);
  int score_passers(int side);
  int score_king_safety(int side, int king_square);
  int score_mating_drive(int side, int king_square) const;
  int score_threats(int side) const;
  bool is_outpost(int side, int square) const;
  int mobility(int middlegame, int endgame, Bitboard squares) const {
    const int n = squares.popcnt();
    return blend(middlegame * n, endgame * n);
  }

 private:
  PawnHashTable* pawnhashtable = nullptr;
  EvaluationCache* evalcache = nullptr;
  uint64_t nr_evals = 0;
  uint64_t nr_full_evals = 0;
  uint64_t nr_control_evals = 0;
  const Board* board = nullptr;
  const EvalWeights* weights = &default_eval_weights;
  int phase = PHASE_OPENING;
  int taper = TAPER_MAX;
  int myside = -1;
  PawnHashEntry pawn_entry;
  Bitboard passed[2];
  // The squares each side's pawns attack, filled by setup: mobility leaves
  // out the squares the enemy pawns hold.
  Bitboard pawn_attacks[2];
  // The squares each side's pawns and pieces but the king attack (the pawns
  // from setup, the others added by their plugins), and those its knights
  // and bishops and its rooks attack, for the threats.
  Bitboard attacked[2];
  Bitboard attacked_minor[2];
  Bitboard attacked_rook[2];
};

#endif
