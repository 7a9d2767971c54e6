#include "eval/eval.h"

#include <algorithm>

#include "board/board.h"
#include "util/debug.h"

const Evaluator::Plugin Evaluator::plugins[] = {
    {"pawns", &Evaluator::score_pawns},
    {"knights", &Evaluator::score_knights},
    {"bishops", &Evaluator::score_bishops},
    {"rooks", &Evaluator::score_rooks},
    {"queens", &Evaluator::score_queens},
    {"king", &Evaluator::score_king},
    {"devel", &Evaluator::score_devel},
    {"combo", &Evaluator::score_combo},
    {nullptr, nullptr},
};

const Evaluator::Plugin Evaluator::plugins2[] = {
    {"control", &Evaluator::score_control},
    {nullptr, nullptr},
};

// The lazy exits are sound because the plugins' part of a score is held in
// bounds: the pawn structure (the first plugin, cheap from the pawn hash
// table) within PAWN_BOUND, the other plugins with square control within
// REST_BOUND. A material term that far outside the window, or material and
// pawns REST_BOUND outside it, decide the node: the full evaluation could
// only end on the same side. An exit returns the best guess at hand (the
// search stores quiescence results in its table).
static const int PAWN_BOUND = 300;
static const int REST_BOUND = 250;
// Square control only decides between positions the other plugins call
// (nearly) equal.
static const int CONTROL_GATE = 5;

int Evaluator::get_phase() const {
  return get_phase(board->get_material(WHITE) + board->get_material(BLACK));
}

int Evaluator::eval(const Board& b, int alpha, int beta, int engine_side) {
  // Step 1: bookkeeping.
  myside = engine_side;
  nr_evals++;

  // Step 2: material.
  const int side = b.get_side();
  const int opp = !side;
  int score = material_balance(b.get_material(side), b.get_material(opp));

  // Step 3: lazy exit on material, before either cache.
  const int margin = PAWN_BOUND + REST_BOUND;
  if (score - margin >= beta || score + margin <= alpha) return score;

  // Step 4: evaluation cache.
  int cached;
  if (evalcache != nullptr && evalcache->probe(b, &cached)) return cached;

  // Steps 5-7: the plugins, side to move first; the pawns first of all,
  // with a second lazy exit on material and pawns.
  setup(b);
  const Plugin* p = plugins;
  const int pawns = (this->*(p->func))(side) - (this->*(p->func))(opp);
  score += std::clamp(pawns, -PAWN_BOUND, PAWN_BOUND);
  if (score - REST_BOUND >= beta || score + REST_BOUND <= alpha) {
    finish();
    return score;
  }
  nr_full_evals++;
  int rest = 0;
  for (p++; p->name != nullptr; p++) {
    int own = (this->*(p->func))(side);
    rest += own - (this->*(p->func))(opp);
  }
  // Step 8: square control when the plugins nearly cancel out.
  const int sum = pawns + rest;
  if (sum >= -CONTROL_GATE && sum <= CONTROL_GATE) {
    nr_control_evals++;
    int own = score_control(side);
    rest += own - score_control(opp);
  }
  score += std::clamp(rest, -REST_BOUND, REST_BOUND);

  // Steps 9-11: the pawn entry to its table, the score to the cache.
  finish();
  if (evalcache != nullptr) evalcache->put(b, score);
  return score;
}

void Evaluator::setup(const Board& b) {
  board = &b;
  phase = get_phase();
  const int pawn_material =
      (b.get_pawns(WHITE).popcnt() + b.get_pawns(BLACK).popcnt()) * piece_value[PAWN];
  taper = get_taper(b.get_material(WHITE) + b.get_material(BLACK) - pawn_material);
  const uint64_t wp = b.get_pawns(WHITE).value(), bp = b.get_pawns(BLACK).value();
  const uint64_t not_a = ~file_bb[0].value(), not_h = ~file_bb[7].value();
  pawn_attacks[WHITE] = Bitboard(((wp & not_a) << 7) | ((wp & not_h) << 9));
  pawn_attacks[BLACK] = Bitboard(((bp & not_a) >> 9) | ((bp & not_h) >> 7));
  if (pawnhashtable == nullptr ||
      !pawnhashtable->probe(b.get_pawn_hashkey(), pawn_phase(), pawn_entry))
    pawn_entry.phase = -1;
}

void Evaluator::finish() {
  if (pawnhashtable == nullptr) return;
  pawn_entry.key = board->get_pawn_hashkey();
  pawn_entry.phase = pawn_phase();
  pawnhashtable->store(pawn_entry);
}

void Evaluator::reset_statistics() {
  nr_evals = nr_full_evals = nr_control_evals = 0;
  if (pawnhashtable != nullptr) pawnhashtable->reset_statistics();
  if (evalcache != nullptr) evalcache->reset_statistics();
}

void Evaluator::print_statistics(FILE* stream) const {
  fprintf(stream, "Evaluations: %lu/%lu/%lu\n", (unsigned long)nr_evals,
          (unsigned long)nr_full_evals, (unsigned long)nr_control_evals);
  if (pawnhashtable != nullptr) pawnhashtable->print_statistics(stream);
  if (evalcache != nullptr) evalcache->print_statistics(stream);
}

void Evaluator::print_eval(const Board& b, int engine_side, FILE* stream) {
  myside = engine_side;
  setup(b);

  const int white = b.get_material(WHITE);
  const int black = b.get_material(BLACK);
  fprintf(stream, "material: %d/%d\n", white, black);
  fprintf(stream, "material difference: %d\n", white - black);
  fprintf(stream, "material balance: %d\n", material_balance(white, black));
  fprintf(stream, "phase: %u\n", (unsigned)phase);
  fprintf(stream, "draw: %s\n", "no");
  fprintf(stream, "myside: %s\n", myside == WHITE ? "white" : myside == BLACK ? "black" : "none");

  fprintf(stream, "scoring plugins:\n");
  for (int i = 0; plugins[i].name != nullptr; i++) {
    ASSERT(plugins[i].func != NULL);
    const Plugin& plugin = plugins[i];
    int w = (this->*plugin.func)(WHITE);
    int bl = (this->*plugin.func)(BLACK);
    fprintf(stream, "\t%s: %d/%d\n", plugin.name, w, bl);
  }
  fprintf(stream, "scoring plugins2:\n");
  int w = score_control(WHITE);
  int bl = score_control(BLACK);
  fprintf(stream, "\t%s: %d/%d\n", "control", w, bl);
}
