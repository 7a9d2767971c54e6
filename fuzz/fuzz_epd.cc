// EPD lines: every line is split into fields and operations; a position
// that parses passes the board checks, and its "bm"/"am" moves read as the
// solver reads them are legal or refused.
#include "fuzz_common.h"

#include "game/pgn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::init_once();
  std::string text = fuzz::text(data, size);
  size_t start = 0;
  for (int n = 0; n < 64 && start <= text.size(); n++) {
    size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    start = end == std::string::npos ? text.size() + 1 : end + 1;

    EPD epd(line);
    for (int i = 0; i < 4; i++) (void)epd.get_field(i);
    (void)epd.get1("id");
    Board b;
    if (!b.parse_fen(epd.get_fen())) continue;
    fuzz::check_position(b);
    for (const char* op : {"bm", "am"}) {
      for (const std::string& word : epd.get(op)) {
        Move m = b.parse_move(word);
        if (m != Move() && (!m.is_valid(b) || !m.is_legal(b)))
          fuzz::fail("EPD move not legal", &b, word);
      }
    }
  }
  return 0;
}
