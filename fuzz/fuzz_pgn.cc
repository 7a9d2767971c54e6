// PGN over arbitrary bytes: every game read (and the moves before a bad one)
// replays legally from its opening. The token reader is also run alone with
// a small buffer.
#include "fuzz_common.h"

#include "game/pgn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::init_once();
  if (size == 0) return 0;
  FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (fp == nullptr) return 0;
  for (int game = 0; game < 64 && !feof(fp); game++) {
    PGN pgn;
    bool ok = pgn.parse(fp);
    Board b = pgn.get_opening();
    (void)pgn.get_tag("White");
    (void)pgn.get_tag("FEN");
    std::vector<Move> moves = pgn.get_moves();
    if (!b.is_valid()) {
      if (ok) fuzz::fail("game accepted with no valid opening", &b);
      if (!moves.empty()) fuzz::fail("moves without a valid opening", &b);
      continue;
    }
    fuzz::check_position(b);
    for (Move m : moves) {
      if (!m.is_valid(b) || !m.is_legal(b)) fuzz::fail("PGN move not legal", &b, m.str());
      b.make_move(m);
      fuzz::check_invariants(b);
    }
    if (ok) fuzz::check_position(b);
  }
  fclose(fp);

  // The token reader on its own, with the smallest buffers.
  fp = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (fp == nullptr) return 0;
  char buf[64];
  size_t bufsize = 2 + data[0] % 62;
  for (int i = 0; i < 100000; i++) {
    std::string token = PGN::get_movetext_token(fp, buf, bufsize);
    if (token.size() >= bufsize) fuzz::fail("token longer than its buffer");
    if (token.empty()) break;
  }
  fclose(fp);
  return 0;
}
