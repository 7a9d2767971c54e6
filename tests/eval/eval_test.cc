// The evaluator core: material term, phase, lazy exit, the control gate,
// the counters, both caches as eval uses them, and the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "board/board.h"
#include "eval/eval.h"
#include "eval_test_util.h"

namespace {

using evaltest::capture;

// The plugins' difference for the side to move, as eval adds it up.
int plugin_sum(const Board& b) {
  Evaluator ev;
  ev.setup(b);
  int side = b.get_side(), sum = 0;
  for (const Evaluator::Plugin* p = Evaluator::plugins; p->name != nullptr; p++)
    sum += (ev.*(p->func))(side) - (ev.*(p->func))(!side);
  return sum;
}

int control_diff(const Board& b) {
  Evaluator ev;
  ev.setup(b);
  return ev.score_control(b.get_side()) - ev.score_control(!b.get_side());
}

int material_term(const Board& b) {
  return Evaluator::material_balance(b.get_material(b.get_side()), b.get_material(!b.get_side()));
}

// The side to move's bonus, added to the material.
const int TEMPO = default_eval_weights.tempo;

// The pawn plugin's difference for the side to move.
int pawn_diff(const Board& b) {
  Evaluator ev;
  ev.setup(b);
  return ev.score_pawns(b.get_side()) - ev.score_pawns(!b.get_side());
}

// The bounds that make the lazy exits sound: the pawns within 300, the other
// plugins with square control within 250.
const int PAWN_BOUND = 300, REST_BOUND = 250;

// The full evaluation as eval adds it up.
int expected_eval(const Board& b) {
  int sum = plugin_sum(b);
  int pawns = pawn_diff(b);
  int rest = sum - pawns + (sum >= -5 && sum <= 5 ? control_diff(b) : 0);
  const bool bare =
      b.get_pieces(WHITE) == b.get_kings(WHITE) || b.get_pieces(BLACK) == b.get_kings(BLACK);
  const int scale = Evaluator::draw_scale(b);
  return (material_term(b) + std::clamp(pawns, -PAWN_BOUND, PAWN_BOUND) +
          (bare ? rest : std::clamp(rest, -REST_BOUND, REST_BOUND))) *
             scale / Evaluator::DRAW_SCALE_MAX +
         TEMPO * scale / Evaluator::DRAW_SCALE_MAX;
}

TEST(MaterialBalance, TruncatingArithmetic) {
  struct Case {
    int own, opp, expected;
  } cases[] = {
      {3950, 3950, 0},
      {0, 0, 0},
      {4000, 3100, 914},   // 914.996..., truncated
      {3100, 4000, -914},  // towards zero, not -915
      {425, 200, 250},
      {625, 400, 249},
      {3950, 3850, 100},  // factor just above 1 with nearly full material
      {100, 0, 112},      // (73628 * 100) / 65536 = 112.3
      {0, 100, -112},
      {55800, 0, 15264},  // a board full of queens: the product still fits in 32 bits
  };
  for (const Case& c : cases)
    EXPECT_EQ(Evaluator::material_balance(c.own, c.opp), c.expected) << c.own << "/" << c.opp;
}

TEST(Phase, Boundaries) {
  struct Case {
    int total, phase;
  } cases[] = {{7900, 0}, {7025, 0}, {7001, 0}, {7000, 1}, {3225, 1}, {3201, 1}, {3200, 2}, {0, 2}};
  for (const Case& c : cases) EXPECT_EQ(Evaluator::get_phase(c.total), c.phase) << c.total;

  // And from a board: the phase of its total material, pawns included.
  Evaluator ev;
  Board opening(INITIAL_FEN);
  ev.setup(opening);
  EXPECT_EQ(ev.get_phase(), 0);
  Board queenless("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1");  // 6100
  ev.setup(queenless);
  EXPECT_EQ(ev.get_phase(), 1);
  Board rooks("r3k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1");  // 1800
  ev.setup(rooks);
  EXPECT_EQ(ev.get_phase(), 2);
}

// A material term of 693 (with the tempo) against the window -1000..143
// decides the node before either table is looked at (693 - 550 >= 143);
// against -1000..144 it does not.
TEST(LazyExit, MaterialAloneTouchesNoTable) {
  Board b693("4k3/pp6/8/8/8/8/8/R1B1K3 w - - 0 1");  // rook and bishop against two pawns
  ASSERT_EQ(material_term(b693), 693);

  PawnHashTable pawns(64);
  EvaluationCache cache(64);
  Evaluator ev;
  ev.set_pawnhashtable(&pawns);
  ev.set_evalcache(&cache);

  EXPECT_EQ(ev.eval(b693, -1000, 143 + TEMPO, -1), 693 + TEMPO);
  EXPECT_EQ(ev.get_nr_evals(), 1u);
  EXPECT_EQ(ev.get_nr_full_evals(), 0u);
  EXPECT_EQ(cache.get_probes(), 0u);
  EXPECT_EQ(pawns.get_probes(), 0u);

  ev.eval(b693, -1000, 144 + TEMPO, -1);
  EXPECT_EQ(cache.get_probes(), 1u);
  EXPECT_EQ(pawns.get_probes(), 1u);

  // From black's side the material term is negated and alpha applies.
  Board black693 = b693;
  black693.switch_sides();
  Evaluator plain;
  EXPECT_EQ(plain.eval(black693, -143 + TEMPO, 1000, -1), -693 + TEMPO);
  EXPECT_EQ(plain.get_nr_full_evals(), 0u);
}

// The second exit: material and pawns 250 outside the window. It stores the
// pawn entry, but no evaluation, and counts no full evaluation.
TEST(LazyExit, MaterialAndPawns) {
  int tested = 0;
  for (const char* fen : evaltest::bench_fens) {
    SCOPED_TRACE(fen);
    Board b(fen);
    const int m = material_term(b) + TEMPO;
    const int mp = m + std::clamp(pawn_diff(b), -PAWN_BOUND, PAWN_BOUND);
    if (std::abs(mp - m) >= REST_BOUND) continue;  // the first exit would come first
    if (b.get_pieces(WHITE) == b.get_kings(WHITE) || b.get_pieces(BLACK) == b.get_kings(BLACK))
      continue;  // no exit against a bare king (LazyExit.NoneAgainstABareKing)
    tested++;
    PawnHashTable pawns(64);
    EvaluationCache cache(64);
    Evaluator ev;
    ev.set_pawnhashtable(&pawns);
    ev.set_evalcache(&cache);
    EXPECT_EQ(ev.eval(b, mp - 1000, mp - REST_BOUND, -1), mp);
    EXPECT_EQ(ev.get_nr_full_evals(), 0u);
    EXPECT_EQ(pawns.get_used(), 1u);
    EXPECT_EQ(cache.get_used(), 0u);
    EXPECT_EQ(ev.eval(b, mp + REST_BOUND, mp + 1000, -1), mp);
    EXPECT_EQ(ev.get_nr_full_evals(), 0u);
    ev.eval(b, mp - 1000, mp - REST_BOUND + 1, -1);
    EXPECT_EQ(ev.get_nr_full_evals(), 1u);
    EXPECT_EQ(cache.get_used(), 1u);
  }
  EXPECT_GE(tested, 20);
}

// Against a bare king the material is won and the plugins are all that
// tell positions apart: no exit whatever the window, and no clamp.
TEST(LazyExit, NoneAgainstABareKing) {
  for (const char* fen :
       {"7k/8/8/8/8/8/2Q5/K7 w - - 0 1", "7k/8/8/8/8/8/2Q5/K7 b - - 0 1",
        "8/8/3k4/8/8/8/8/2R1KB2 b - - 0 1", "k7/8/8/8/8/8/1QQQQQ2/4K3 w - - 0 1"}) {
    SCOPED_TRACE(fen);
    Board b(fen);
    Evaluator full;
    const int exact = full.eval(b, -100000, 100000, -1);
    EXPECT_EQ(exact, expected_eval(b));
    for (int window : {-3000, -1000, 1000, 3000}) {
      Evaluator ev;
      EXPECT_EQ(ev.eval(b, window, window + 1, -1), exact) << window;
      EXPECT_EQ(ev.get_nr_full_evals(), 1u) << window;
    }
  }
  // Five queens' mobility and the drive are far past the clamp.
  Board queens("k7/8/8/8/8/8/1QQQQQ2/4K3 w - - 0 1");
  Evaluator ev;
  EXPECT_GT(ev.eval(queens, -100000, 100000, -1) - material_term(queens) - TEMPO -
                std::clamp(pawn_diff(queens), -PAWN_BOUND, PAWN_BOUND),
            REST_BOUND);
}

// Whatever the window, an exit never changes the outcome of a node: the
// score falls on the same side of the window as the full evaluation, and
// inside the window it is the full evaluation.
TEST(LazyExit, Sound) {
  for (const char* fen : evaltest::bench_fens) {
    SCOPED_TRACE(fen);
    Board b(fen);
    Evaluator full;
    const int exact = full.eval(b, -100000, 100000, -1);
    EXPECT_EQ(exact, expected_eval(b));
    for (int low = exact - 1200; low <= exact + 1200; low += 25) {
      for (int width : {1, 50, 300}) {
        Evaluator ev;
        const int alpha = low, beta = low + width;
        const int score = ev.eval(b, alpha, beta, -1);
        EXPECT_EQ(score >= beta, exact >= beta) << alpha << ".." << beta;
        EXPECT_EQ(score <= alpha, exact <= alpha) << alpha << ".." << beta;
        if (exact > alpha && exact < beta) {
          EXPECT_EQ(score, exact);
        }
      }
    }
  }
}

// Positions of equal material found by random play, whose plugins differ
// by exactly 5, -5, 6 and -6 for the side to move.
TEST(ControlGate, RunsWithinFiveEitherWay) {
  struct Case {
    const char* fen;
    int sum;
    bool control;
  } cases[] = {
      {"rn1qkb1r/p1p1pp1p/5n2/1p1p2pb/P1P1P3/2NB4/RP1P1PPP/2BQK1NR b Kkq - 1 8", 5, true},
      {"r1b1kbnr/pppp1ppp/n3pq2/8/3P2P1/7N/PPPBPP1P/RN1QKB1R w KQ - 5 8", -5, true},
      {"r1bk1b1r/1ppnpp1p/4qnp1/p2p2B1/P1P5/3P2PB/1PQ1PP1P/RN3KNR b - - 8 9", 6, false},
      {"rnb1k1nr/1pp1pp1p/p3B1pb/3q4/2P1P2N/3p4/PP1P1PPP/RNBQ1K1R w kq - 3 8", -6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Board b(c.fen);
    ASSERT_EQ(material_term(b), 0);
    ASSERT_EQ(plugin_sum(b), c.sum);
    Evaluator ev;
    int score = ev.eval(b, -100000, 100000, -1);
    EXPECT_EQ(ev.get_nr_control_evals(), c.control ? 1u : 0u);
    EXPECT_EQ(score, expected_eval(b));
  }
}

TEST(Eval, SumOfMaterialAndPluginDifferences) {
  for (const char* fen : evaltest::bench_fens) {
    SCOPED_TRACE(fen);
    Board b(fen);
    Evaluator ev;
    EXPECT_EQ(ev.eval(b, -100000, 100000, 1), expected_eval(b));
    EXPECT_EQ(ev.get_myside(), 1);
  }
}

TEST(Eval, OpeningPositionScoresOnlyTheTempo) {
  Board b(INITIAL_FEN);
  Evaluator ev;
  EXPECT_EQ(ev.eval(b, -100000, 100000, -1), TEMPO);
  EXPECT_EQ(ev.get_nr_control_evals(), 1u);  // the plugins cancel out
}

TEST(EvalCache, SecondEvaluationIsAHitAndCountsOnlyAsAnEvaluation) {
  EvaluationCache cache(1024);
  for (const char* fen : evaltest::bench_fens) {
    SCOPED_TRACE(fen);
    cache.clear();
    Board b(fen);
    Evaluator ev;
    ev.set_evalcache(&cache);
    int first = ev.eval(b, -100000, 100000, -1);
    unsigned full = ev.get_nr_full_evals(), control = ev.get_nr_control_evals();
    EXPECT_EQ(ev.eval(b, -100000, 100000, -1), first);
    EXPECT_EQ(ev.get_nr_evals(), 2u);
    EXPECT_EQ(ev.get_nr_full_evals(), full);
    EXPECT_EQ(ev.get_nr_control_evals(), control);
    EXPECT_EQ(cache.get_hits(), 1u);

    // The other side to move shares the entry and reads the negation,
    // the tempo apart (it moves to the other side), which is also what a
    // fresh evaluation gives.
    Board other = b;
    other.switch_sides();
    const int tempo = TEMPO * Evaluator::draw_scale(b) / Evaluator::DRAW_SCALE_MAX;
    EXPECT_EQ(ev.eval(other, -100000, 100000, -1), -first + 2 * tempo);
    EXPECT_EQ(ev.get_nr_full_evals(), full);
    EXPECT_EQ(cache.get_hits(), 2u);
    Evaluator fresh;
    EXPECT_EQ(fresh.eval(other, -100000, 100000, -1), -first + 2 * tempo);
  }
}

// The key covers the position, not how it came about: knights that went
// out and back count as developed, yet the cache answers with the score of
// the same placement reached without moves. Accepted for speed.
TEST(EvalCache, MoveHistoryIsNotPartOfTheKey) {
  Board start(INITIAL_FEN);
  Board shuffled(INITIAL_FEN);
  for (const char* text : {"Nf3", "Nc6", "Ng1", "Nb8", "Nf3", "Nf6", "Ng1", "Ng8"}) {
    Board next = shuffled;
    next.make_move(shuffled.parse_move(text));
    shuffled = next;
  }
  ASSERT_EQ(shuffled.get_hashkey(), start.get_hashkey());
  Evaluator plain;
  plain.set_weights(&evaltest::classic);
  // White: the g-knight has moved, -45 + 16; black: both, -30 + 16.
  EXPECT_EQ(plain.eval(shuffled, -100000, 100000, -1), -29 - (-14));

  EvaluationCache cache(64);
  Evaluator ev;
  ev.set_weights(&evaltest::classic);
  ev.set_evalcache(&cache);
  EXPECT_EQ(ev.eval(start, -100000, 100000, -1), 0);
  EXPECT_EQ(ev.eval(shuffled, -100000, 100000, -1), 0);
}

TEST(EvalCache, HitLeavesThePawnTableAlone) {
  EvaluationCache cache(64);
  PawnHashTable pawns(64);
  Evaluator ev;
  ev.set_evalcache(&cache);
  ev.set_pawnhashtable(&pawns);
  Board b(INITIAL_FEN);
  ev.eval(b, -100000, 100000, -1);
  EXPECT_EQ(pawns.get_probes(), 1u);
  ev.eval(b, -100000, 100000, -1);
  EXPECT_EQ(pawns.get_probes(), 1u);
  EXPECT_EQ(cache.get_hits(), 1u);
}

// With the pawn table the pawn scores come from it on the second visit,
// and the scores are those of an evaluation without it.
TEST(PawnTable, SecondVisitUsesTheStoredScores) {
  PawnHashTable pawns(4096);
  for (const char* fen : evaltest::bench_fens) {
    SCOPED_TRACE(fen);
    Board b(fen);
    Evaluator plain, cached;
    cached.set_pawnhashtable(&pawns);
    pawns.clear();
    int expected = plain.eval(b, -100000, 100000, -1);
    EXPECT_EQ(cached.eval(b, -100000, 100000, -1), expected);
    EXPECT_EQ(pawns.get_used(), 1u);
    EXPECT_EQ(pawns.get_hits(), 0u);
    const PawnHashEntry stored = cached.get_pawn_entry();
    EXPECT_EQ(stored.key, b.get_pawn_hashkey());

    EXPECT_EQ(cached.eval(b, -100000, 100000, -1), expected);
    EXPECT_EQ(pawns.get_hits(), 1u);
    EXPECT_EQ(pawns.get_phase_hits(), 1u);
    EXPECT_EQ(pawns.get_used(), 1u);
    EXPECT_EQ(pawns.get_collisions(), 0u);
    for (int side : {WHITE, BLACK}) EXPECT_EQ(cached.get_passed(side), plain.get_passed(side));
  }
}

// An entry of the same pawns made in another phase is found but not used:
// the scores are recomputed and stored again with the current phase.
TEST(PawnTable, EntryOfAnotherPhaseIsRecomputed) {
  PawnHashTable pawns(64);
  // The same pawns; queens on the board make the opening, without them the
  // middlegame.
  Board opening("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1");
  Board middle("rnb1kbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNB1KBNR w KQkq - 0 1");
  ASSERT_EQ(opening.get_pawn_hashkey(), middle.get_pawn_hashkey());
  Evaluator ev, plain;
  ev.set_pawnhashtable(&pawns);
  ev.eval(opening, -100000, 100000, -1);
  EXPECT_EQ(ev.eval(middle, -100000, 100000, -1), plain.eval(middle, -100000, 100000, -1));
  EXPECT_EQ(pawns.get_hits(), 1u);
  EXPECT_EQ(pawns.get_phase_hits(), 0u);
  EXPECT_EQ(pawns.get_used(), 1u);
  EXPECT_EQ(ev.get_phase(), PHASE_MIDDLEGAME);
  EXPECT_EQ(ev.get_pawn_entry().phase, ev.pawn_phase());
  ev.eval(middle, -100000, 100000, -1);
  EXPECT_EQ(pawns.get_phase_hits(), 1u);

  // Still the middlegame, but a knight fewer moves the blend with the
  // endgame: the entry no longer fits.
  Board lighter("r1b1kbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNB1KBNR w KQkq - 0 1");
  ASSERT_EQ(lighter.get_pawn_hashkey(), middle.get_pawn_hashkey());
  EXPECT_EQ(ev.eval(lighter, -100000, 100000, -1), plain.eval(lighter, -100000, 100000, -1));
  EXPECT_EQ(ev.get_phase(), PHASE_MIDDLEGAME);
  EXPECT_EQ(pawns.get_phase_hits(), 1u);
  EXPECT_EQ(ev.get_pawn_entry().phase, ev.pawn_phase());
}

// Walks of pseudo-random legal moves: every position scores the same with
// no tables, with one-entry tables (every structure evicts the last, hits
// come from repeated and transposed structures) and with roomy ones. The
// positions are taken through their FEN, which drops the move history that
// the development score reads and the cache key leaves out.
// The parts of an evaluation, in the plugins' order; reckoning them
// counts no evaluation.
TEST(Evaluator, BreakdownOfTheStartPosition) {
  Evaluator ev;
  const Evaluator::Breakdown b = ev.breakdown(Board(INITIAL_FEN), WHITE);
  EXPECT_EQ(b.material[WHITE], 3950);
  EXPECT_EQ(b.material[BLACK], 3950);
  EXPECT_EQ(b.balance, 0);
  EXPECT_EQ(b.phase, PHASE_OPENING);
  EXPECT_EQ(b.myside, WHITE);
  ASSERT_EQ(b.nr_terms, 8u);
  const char* names[] = {"pawns",  "knights", "bishops", "rooks",
                         "queens", "king",    "devel",   "combo"};
  for (unsigned i = 0; i < b.nr_terms; i++) {
    EXPECT_STREQ(b.terms[i].name, names[i]);
    EXPECT_EQ(b.terms[i].white, b.terms[i].black) << names[i];  // a symmetric position
  }
  EXPECT_EQ(b.terms[0].white, 17);
  EXPECT_STREQ(b.control.name, "control");
  EXPECT_EQ(b.control.white, 74);
  EXPECT_EQ(ev.get_nr_evals(), 0u);
}

TEST(Tables, NeverChangeTheScore) {
  PawnHashTable pawns1(1), pawns(4096);
  EvaluationCache cache1(1), cache(4096);
  Evaluator plain, tiny, roomy;
  tiny.set_pawnhashtable(&pawns1);
  tiny.set_evalcache(&cache1);
  roomy.set_pawnhashtable(&pawns);
  roomy.set_evalcache(&cache);
  uint32_t seed = 12345;
  int positions = 0;
  for (int game = 0; game < 12; game++) {
    Board b(game % 2 ? INITIAL_FEN : evaltest::bench_fens[game]);
    for (int ply = 0; ply < 60; ply++) {
      Movelist list;
      b.generate_moves(list);
      list.filter_illegal(b);
      if (list.size() == 0) break;
      seed = seed * 1103515245 + 12345;
      Board next = b;
      next.make_move(list[(seed >> 16) % list.size()]);
      b = next;
      Board p(b.get_fen());
      int expected = plain.eval(p, -100000, 100000, -1);
      ASSERT_EQ(tiny.eval(p, -100000, 100000, -1), expected) << b.get_fen();
      ASSERT_EQ(roomy.eval(p, -100000, 100000, -1), expected) << b.get_fen();
      // Narrow windows take the lazy exits at times, whose score is a guess
      // on the right side of the window; a table hit may give the exact
      // score instead. The outcome must agree.
      int narrow = plain.eval(p, -20, 20, -1);
      int cached = roomy.eval(p, -20, 20, -1);
      ASSERT_EQ(cached >= 20, narrow >= 20) << b.get_fen();
      ASSERT_EQ(cached <= -20, narrow <= -20) << b.get_fen();
      if (expected > -20 && expected < 20) {
        ASSERT_EQ(cached, expected) << b.get_fen();
      }
      positions++;
    }
  }
  EXPECT_GT(positions, 500);
  EXPECT_GT(pawns.get_phase_hits(), 0u);
  EXPECT_GT(cache.get_hits(), 0u);
  EXPECT_GT(pawns1.get_collisions(), 0u);
}

TEST(Evaluator, SetParamChangesNothing) {
  Evaluator ev;
  ev.set_param("pawn", "1000");
  ev.set_param("", "");
  Board b(evaltest::bench_fens[4]);
  Evaluator fresh;
  EXPECT_EQ(ev.eval(b, -100000, 100000, -1), fresh.eval(b, -100000, 100000, -1));
}

TEST(Evaluator, PluginTables) {
  const char* names[] = {"pawns",  "knights", "bishops", "rooks",
                         "queens", "king",    "devel",   "combo"};
  int i = 0;
  for (; Evaluator::plugins[i].name != nullptr; i++) {
    ASSERT_LT(i, 8);
    EXPECT_STREQ(Evaluator::plugins[i].name, names[i]);
    EXPECT_NE(Evaluator::plugins[i].func, nullptr);
  }
  EXPECT_EQ(i, 8);
  EXPECT_STREQ(Evaluator::plugins2[0].name, "control");
  EXPECT_TRUE(Evaluator::plugins2[0].func == &Evaluator::score_control);
  EXPECT_EQ(Evaluator::plugins2[1].name, nullptr);
}

// The tuner walks the weights as an array of ints and names them from the
// table: every int must belong to exactly one named entry, in order.
TEST(Weights, InfoTableCoversEveryWeightOnce) {
  int next = 0;
  for (int i = 0; i < eval_weight_info_count; i++) {
    SCOPED_TRACE(eval_weight_info[i].name);
    EXPECT_EQ(eval_weight_info[i].offset, next);
    EXPECT_GT(eval_weight_info[i].count, 0);
    next = eval_weight_info[i].offset + eval_weight_info[i].count;
  }
  EXPECT_EQ(next, (int)(sizeof(EvalWeights) / sizeof(int)));
}

// Other weights change the score; the defaults are those of a fresh
// evaluator.
TEST(Weights, EvaluatorReadsTheSetItIsGiven) {
  Board b("4k3/8/8/3P4/8/8/8/4K3 w - - 0 1");
  Evaluator ev;
  EXPECT_EQ(&ev.get_weights(), &default_eval_weights);
  int before = ev.eval(b, -100000, 100000, -1);
  EvalWeights w;
  w.passed[3] += 40;  // the middlegame's value: no effect without pieces
  ev.set_weights(&w);
  EXPECT_EQ(ev.eval(b, -100000, 100000, -1), before);
  w.passed_endgame[3] += 40;
  EXPECT_EQ(ev.eval(b, -100000, 100000, -1), before + 40);
}

}  // namespace
