// Move text: every word is read by parse_move and the direct parser in
// a position chosen by the first input line, either a FEN or one of a few
// built-in positions. A move read back must be legal there, and the game
// goes on with it.
#include "fuzz_common.h"

#include <sstream>

static const char* const positions[] = {
    INITIAL_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "4k3/1P6/8/3pP3/8/8/6p1/4K2R w K d6 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "R6R/8/8/8/8/8/8/1k1K3R w - - 0 1",
    "1N3N2/8/8/2k5/8/8/8/1N2K1N1 w - - 0 1",
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::init_once();
  if (size == 0) return 0;
  std::string text = fuzz::text(data, size);
  size_t nl = text.find('\n');
  Board b;
  std::string first = nl == std::string::npos ? text : text.substr(0, nl);
  std::string rest = nl == std::string::npos ? "" : text.substr(nl + 1);
  if (!b.parse_fen(first)) {
    b.parse_fen(positions[data[0] % (sizeof(positions) / sizeof(positions[0]))]);
    rest = text.substr(1);
  }

  std::istringstream words(rest);
  std::string word;
  // Reading a word costs a few hundred move generations: a bounded number
  // keeps each run short.
  for (int n = 0; n < 16 && words >> word; n++) {
    // The direct parser alone may give any move; the checked readers only
    // legal ones. No move text is longer than eight characters ("Qa1xe5+",
    // "e7e8q"), so longer words skip the shell's costly reader.
    (void)b.parse_move_unchecked(word);
    Move direct = b.parse_move_direct(word);
    if (direct != Move() && (!direct.is_valid(b) || !direct.is_legal(b)))
      fuzz::fail("direct parser gave an illegal move", &b, word);
    Move m = word.size() <= 8 ? b.parse_move(word) : Move();
    if (m != Move() && (!m.is_valid(b) || !m.is_legal(b)))
      fuzz::fail("parse_move gave an illegal move", &b, word);
    if (m == Move()) m = direct;
    if (m == Move()) continue;
    std::string san = m.san(b);
    if (b.parse_move_direct(san) != m)
      fuzz::fail("SAN of a read move reads back otherwise", &b, word + " " + san);
    b.make_move(m);
    fuzz::check_invariants(b);
  }
  fuzz::check_position(b);
  return 0;
}
