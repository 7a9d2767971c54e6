/*
 * Holds the default weight set and a table that describes each weight as a run of ints within it.
 * The table gives a flat index back its name, so a set can be walked as one array and still be
 * reported by field.
 */
#include "eval/weights.h"

#include <cstddef>
#include <type_traits>

const EvalWeights default_eval_weights;

static_assert(std::is_standard_layout_v<EvalWeights> && sizeof(EvalWeights) % sizeof(int) == 0,
              "the tuner walks the weights as an array of int");

// Offset and length are counted in ints, not bytes: piece gives 0 and 5, and piece_endgame, right
// behind it, gives 5 and 5.
#define WEIGHT(field)                                          \
  {                                                            \
#field, (int)(offsetof(EvalWeights, field) / sizeof(int)), \
        (int)(sizeof(EvalWeights::field) / sizeof(int))        \
  }

// Follows the declaration order of EvalWeights; a field added there needs its line here at the
// same place.
const EvalWeightInfo eval_weight_info[] = {
    WEIGHT(piece),
    WEIGHT(piece_endgame),
    WEIGHT(doubled),
    WEIGHT(isolated),
    WEIGHT(backward),
    WEIGHT(passed),
    WEIGHT(passed_endgame),
    WEIGHT(passed_connected),
    WEIGHT(passed_protected),
    WEIGHT(passed_scale),
    WEIGHT(passed_free),
    WEIGHT(passed_own_king),
    WEIGHT(passed_opp_king),
    WEIGHT(passed_blocked),
    WEIGHT(mobility_knight),
    WEIGHT(mobility_bishop),
    WEIGHT(mobility_rook),
    WEIGHT(mobility_queen),
    WEIGHT(mobility_knight_endgame),
    WEIGHT(mobility_bishop_endgame),
    WEIGHT(mobility_rook_endgame),
    WEIGHT(mobility_queen_endgame),
    WEIGHT(knight_outpost),
    WEIGHT(bishop_outpost),
    WEIGHT(bishop_protected),
    WEIGHT(bishop_fianchetto),
    WEIGHT(bishop_pair),
    WEIGHT(rook_open_file),
    WEIGHT(rook_half_open_file),
    WEIGHT(rook_seventh_pawns),
    WEIGHT(rook_seventh_king),
    WEIGHT(rook_behind_passer),
    WEIGHT(rook_before_passer),
    WEIGHT(shield_near),
    WEIGHT(shield_far),
    WEIGHT(shield_open),
    WEIGHT(storm),
    WEIGHT(storm_blocked),
    WEIGHT(attack_knight),
    WEIGHT(attack_bishop),
    WEIGHT(attack_rook),
    WEIGHT(attack_queen),
    WEIGHT(attack_scale),
    WEIGHT(attack_limit),
    WEIGHT(attack_count),
    WEIGHT(threat_pawn),
    WEIGHT(threat_minor),
    WEIGHT(threat_rook),
    WEIGHT(hanging_piece),
    WEIGHT(hanging_pawn),
    WEIGHT(devel_minor),
    WEIGHT(devel_rook),
    WEIGHT(devel_queen),
    WEIGHT(devel_castled),
    WEIGHT(devel_rights),
    WEIGHT(combo_bishop),
    WEIGHT(combo_rook),
    WEIGHT(tempo),
};
// Computed here because the header declares the array without a bound, so sizeof works only after
// the initializer.
const int eval_weight_info_count = sizeof(eval_weight_info) / sizeof(eval_weight_info[0]);
