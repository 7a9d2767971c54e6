// FEN text: any accepted position passes every board check, and every
// position one legal move away keeps the invariants.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::init_once();
  std::string text = fuzz::text(data, size);
  Board b;
  if (!b.parse_fen(text)) return 0;
  // The character-string form stops at a NUL; both must agree on it.
  Board c;
  if (!c.parse_fen(text.c_str())) {
    if (text.find('\0') == std::string::npos) fuzz::fail("string forms disagree", &b);
    return 0;
  }
  fuzz::check_position(b);
  return 0;
}
