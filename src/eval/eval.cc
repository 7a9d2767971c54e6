#include "eval/eval.h"

#include <algorithm>
#include <cstdlib>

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

namespace {

// King steps between two squares.
int distance(int a, int b) {
  return std::max(std::abs(file_of(a) - file_of(b)), std::abs(rank_of(a) - rank_of(b)));
}

// The scale for `strong` as the side ahead; DRAW_SCALE_MAX when none of
// the cases applies.
int scale_for(const Board& b, int strong) {
  const int weak = !strong;
  const int sp = b.get_pawns(strong).popcnt(), wp = b.get_pawns(weak).popcnt();
  const int sn = b.get_knights(strong).popcnt(), wn = b.get_knights(weak).popcnt();
  const int sb = b.get_bishops(strong).popcnt(), wb = b.get_bishops(weak).popcnt();
  const int sr = b.get_rooks(strong).popcnt(), wr = b.get_rooks(weak).popcnt();
  const int sq = b.get_queens(strong).popcnt(), wq = b.get_queens(weak).popcnt();
  const int wminors = wn + wb;
  if (sp == 0 && wp == 0 && sq == 0 && wq == 0) {
    const int sminors = sn + sb;
    // A minor more beside one rook a side, or a rook against a minor (with
    // a rook a side besides or not): the defender gives up nothing.
    if (sr == 1 && sminors == 1 && wr == 1 && wminors == 0) return 8;
    if (sr >= 1 && sr <= 2 && sminors == 0 && wr == sr - 1 && wminors == 1) return 8;
    if (sr == 0 && sb == 1 && sn == 1 && wr == 0 && wminors == 1) return 8;
  }
  if (sq == 1 && wq == 1 && sp == 1 && wp == 0 && sn + sb + sr + wminors + wr == 0) return 32;
  if (sb == 1 && wb == 1 && sn + sr + sq + wn + wr + wq == 0 && sp - wp <= 1 &&
      is_light_square(b.get_bishops(strong).firstbit()) !=
          is_light_square(b.get_bishops(weak).firstbit()))
    return 32;
  // Pawns on one rook file only, no help but a bishop that does not
  // control the corner, the weak king next to the corner: no win.
  const Bitboard pawns = b.get_pawns(strong);
  if (sp > 0 && sn + sr + sq == 0 && sb <= 1 && wminors + wr + wq + wp == 0 &&
      b.get_king(weak) >= 0) {
    int file = -1;
    if (!(pawns & ~file_bb[0])) file = 0;
    else if (!(pawns & ~file_bb[7])) file = 7;
    if (file >= 0) {
      const int corner = square(file, strong == WHITE ? 7 : 0);
      const bool bishop_helps =
          sb == 1 && is_light_square(b.get_bishops(strong).firstbit()) == is_light_square(corner);
      if (!bishop_helps && distance(b.get_king(weak), corner) <= 1) return 2;
    }
  }
  return Evaluator::DRAW_SCALE_MAX;
}

}  // namespace

int Evaluator::draw_scale(const Board& b) {
  // Every case has at most a queen or a rook and a minor a side: most
  // positions are out at the first test.
  if (b.get_material(WHITE) + b.get_material(BLACK) > 2 * (piece_value[QUEEN] + piece_value[PAWN]) +
                                                          8 * piece_value[PAWN] +
                                                          2 * piece_value[BISHOP])
    return DRAW_SCALE_MAX;
  const int strong = b.get_material(WHITE) >= b.get_material(BLACK) ? WHITE : BLACK;
  const int scale = scale_for(b, strong);
  // Equal material: either side may be the one ahead.
  if (scale == DRAW_SCALE_MAX && b.get_material(WHITE) == b.get_material(BLACK))
    return scale_for(b, !strong);
  return scale;
}

int Evaluator::eval(const Board& b, int alpha, int beta, int engine_side) {
  // Step 1: bookkeeping.
  myside = engine_side;
  nr_evals++;

  // Step 2: material.
  const int side = b.get_side();
  const int opp = !side;
  int score = material_balance(b.get_material(side), b.get_material(opp));

  // Step 3: lazy exit on material, before either cache; not for a balance
  // that is scaled towards a draw, whose material says little, nor against
  // a bare king, where the material is won and only the plugins (the
  // mating drive) tell one position from the next: there they are not
  // clamped either.
  const int scale = draw_scale(b);
  const bool bare = b.bare_king(WHITE) || b.bare_king(BLACK);
  const bool lazy = scale == DRAW_SCALE_MAX && !bare;
  const int margin = PAWN_BOUND + REST_BOUND;
  // The side to move's tempo is outside the cache, whose entry both sides
  // to move share (one reads the other's negation); the exits' bounds
  // count it in.
  const int tempo = weights->tempo * scale / DRAW_SCALE_MAX;
  score += tempo;
  if (lazy && (score - margin >= beta || score + margin <= alpha)) return score;

  // Step 4: evaluation cache.
  int cached;
  if (evalcache != nullptr && evalcache->probe(b, &cached)) return cached + tempo;

  // Steps 5-7: the plugins, side to move first; the pawns first of all,
  // with a second lazy exit on material and pawns.
  setup(b);
  const Plugin* p = plugins;
  const int pawns = (this->*(p->func))(side) - (this->*(p->func))(opp);
  score += std::clamp(pawns, -PAWN_BOUND, PAWN_BOUND);
  if (lazy && (score - REST_BOUND >= beta || score + REST_BOUND <= alpha)) {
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
  score += bare ? rest : std::clamp(rest, -REST_BOUND, REST_BOUND);
  score = (score - tempo) * scale / DRAW_SCALE_MAX;

  // Steps 9-11: the pawn entry to its table, the score to the cache.
  finish();
  if (evalcache != nullptr) evalcache->put(b, score);
  return score + tempo;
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
  for (int side : {WHITE, BLACK}) {
    attacked[side] = pawn_attacks[side];
    attacked_minor[side] = attacked_rook[side] = Bitboard();
  }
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

Evaluator::Breakdown Evaluator::breakdown(const Board& b, int engine_side) {
  myside = engine_side;
  setup(b);
  Breakdown r;
  r.material[WHITE] = b.get_material(WHITE);
  r.material[BLACK] = b.get_material(BLACK);
  r.balance = material_balance(r.material[WHITE], r.material[BLACK]);
  r.phase = phase;
  r.myside = myside;
  for (int i = 0; plugins[i].name != nullptr && r.nr_terms < Breakdown::MAX_TERMS; i++) {
    ASSERT(plugins[i].func != NULL);
    const Plugin& plugin = plugins[i];
    int w = (this->*plugin.func)(WHITE);
    int bl = (this->*plugin.func)(BLACK);
    r.terms[r.nr_terms++] = Term{plugin.name, w, bl};
  }
  int w = score_control(WHITE);
  int bl = score_control(BLACK);
  r.control = Term{"control", w, bl};
  return r;
}
