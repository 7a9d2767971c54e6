// The weights of the scoring plugins, in centipawns, grouped by term. The
// plugins read them through Evaluator::weights; the engine always uses the
// defaults below, and only the tuner (tools/tune.cc) evaluates with others.
// Every field is an int, so the tuner can walk the set as a flat array.
//
// The values were fitted by tarnwick-tune's gradient descent on 1057363
// quiet positions of 14280 self-play games, one side at depth 6 and the
// other at depth 7 (so that a line played with each colour gives two
// games), from the bundled 12-ply lines with 2 to 6 random quiet moves
// added, each position's target half the game's result and half its
// search score. 7280 games came from an earlier build with the lines of
// seeds 31 and 37 (-shuffle 41), 7000 from the next build, before the
// tempo, with those of seed 43 (-shuffle 53):
//
//   tarnwick-randopen -n 30 -k 2 6 -s 31 data/openings/openings-12ply.pgn > rand.pgn
//   tarnwick-randopen -n 30 -k 2 6 -s 37 data/openings/openings-12ply.pgn >> rand.pgn
//   tarnwick-duel -a 'tarnwick --nobook' -b 'tarnwick --nobook' -ai 'sd 6' -bi 'sd 7'
//       -tc 100+1 -openings rand.pgn -shuffle 41 -resign 1000 3 -maxplies 300 -nosprt ...
//   tarnwick-tune -g 8 -l 0.5 games.pgn
//
// (error 0.044789 to 0.044442, tempo 20 to 5: at 20, which brings the
// side to move's mean against Stockfish at depth 12 near 0, a match showed
// no gain). Earlier fits put less of a rook into its material
// and more into its squares and files. Earlier sets came from the local
// search on the bundled games and data/tune/selfplay.pgn; one of those
// lowered the error and played no better, partly because its larger
// mobility weights often ran into the clamp that keeps the lazy exit sound
// (REST_BOUND in eval.cc).
#ifndef TARNWICK_EVAL_WEIGHTS_H
#define TARNWICK_EVAL_WEIGHTS_H

struct EvalWeights {
  // Material on top of the board's piece values (pawn, knight, bishop, rook,
  // queen), per piece, in the middlegame and in the endgame; the phase
  // blends the two. The pawns' part is cached with the pawn structure.
  int piece[5] = {0, 43, 39, -49, 200};
  int piece_endgame[5] = {0, -18, -20, 96, 151};

  // Pawn structure (cached by the pawn hash table with the phase).
  int doubled = -19;   // once per file with two or more own pawns
  int isolated = -12;  // no own pawn on either neighbouring file
  int backward = -9;   // behind its neighbours, its stop square held by an enemy pawn
  // Passed pawns by steps to promotion (index 1 = on the seventh rank), in
  // the middlegame and in the endgame; the phase blends the two.
  int passed[7] = {0, 54, 35, 25, 0, 0, 0};
  int passed_endgame[7] = {0, 276, 159, 84, 39, 3, 4};
  int passed_connected = 0;  // a passed neighbour beside or diagonal
  int passed_protected = 9;  // defended by an own pawn
  // Passed pawns against the pieces (not cached): a free path to the
  // promotion square, and the kings' distances to the stop square (faded in
  // by the phase as the pieces come off), each scaled by passed_scale[steps] / 8.
  int passed_scale[7] = {0, 31, 24, 16, 10, 5, 2};
  int passed_free = 8;
  int passed_own_king = -11;  // per square of the own king's distance
  int passed_opp_king = 15;   // per square of the opponent king's distance
  int passed_blocked = -3;    // an enemy piece on the square in front

  // Mobility: per square attacked that holds no own piece and no enemy
  // pawn's attack, in the middlegame and in the endgame.
  int mobility_knight = 7;
  int mobility_bishop = 4;
  int mobility_rook = 9;
  int mobility_queen = 3;
  int mobility_knight_endgame = 10;
  int mobility_bishop_endgame = 9;
  int mobility_rook_endgame = 3;
  int mobility_queen_endgame = 8;

  // A knight or bishop on the fourth to sixth rank that an own pawn
  // defends and no enemy pawn can attack.
  int knight_outpost = 33;
  int bishop_outpost = 33;

  // Bishops.
  int bishop_protected = 3;  // per own pawn defending it
  int bishop_fianchetto = 25;
  int bishop_pair = 36;

  // Rooks.
  int rook_open_file = 29;
  int rook_half_open_file = 27;
  int rook_seventh_pawns = 0;  // enemy pawns on the seventh rank
  int rook_seventh_king = 43;  // enemy king on its back rank
  int rook_behind_passer = 3;
  int rook_before_passer = 18;

  // King safety outside the endgame. The shield: own pawns on the three
  // files around the king, one or two ranks in front of it; a file with
  // no own pawn in front of the king costs shield_open.
  int shield_near = 34;
  int shield_far = 32;
  int shield_open = 5;
  // Enemy pawns storming the king: per file of the three, the nearest enemy
  // pawn in front of the king costs storm[ranks between them] (1 to 4), or
  // storm_blocked when an own pawn stands right in front of it.
  int storm[5] = {0, 0, 15, 6, 1};
  int storm_blocked = 1;
  // Attacks on the king zone (the king's square and its neighbours): each
  // enemy piece that attacks it adds its weight per attacked square; with
  // two attackers or more the units cost units^2 * attack_scale / 16; all
  // that costs at most attack_limit.
  int attack_knight = 1;
  int attack_bishop = 2;
  int attack_rook = 2;
  int attack_queen = 4;
  int attack_scale = 9;
  int attack_limit = 400;
  // On top, units * attack_count[attackers] / 16 by the number of pieces
  // that attack the zone (seven or more count as seven).
  int attack_count[8] = {0, 9, 8, 101, 475, 639, 32, 32};

  // Threats: enemy pieces (not pawns) attacked by an own pawn; rooks and
  // queens attacked by a knight or bishop; queens attacked by a rook;
  // enemy pieces and pawns attacked and not defended.
  int threat_pawn = 49;
  int threat_minor = 47;
  int threat_rook = 53;
  int hanging_piece = 22;
  int hanging_pawn = 27;

  // Development (opening only) and batteries.
  int devel_minor = 7;    // an unmoved knight or bishop
  int devel_rook = -16;   // a rook that has moved
  int devel_queen = -17;  // a queen that has moved
  int devel_castled = 35;
  int devel_rights = 35;  // not castled, but a castling right left
  int combo_bishop = 14;
  int combo_rook = 12;

  // The move in hand: a static score is taken where the side to move has
  // yet to play, which is worth something in almost every position.
  int tempo = 5;
};

extern const EvalWeights default_eval_weights;

// Name, first field and number of ints of each weight, in declaration
// order, for the tuner's report.
struct EvalWeightInfo {
  const char* name;
  int offset;  // in ints from the start of EvalWeights
  int count;
};
extern const EvalWeightInfo eval_weight_info[];
extern const int eval_weight_info_count;

#endif
