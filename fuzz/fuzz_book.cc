// Book files, own or Polyglot: arbitrary bytes written to a file and opened
// as a book. A file that opens answers lookups along a few plies from the
// opening without ever giving a move that is not legal in the position asked
// about.
#include <unistd.h>

#include "fuzz_common.h"
#include "game/book.h"

static std::string book_path() {
  static std::string path = "/tmp/tarnwick-fuzz-book-" + std::to_string(getpid()) + ".dat";
  return path;
}

static void check_lookup(Book& book, const Board& b) {
  // Either format, through the calls the shell makes.
  Move chosen;
  if (book.choose(b, chosen) && (!chosen.is_valid(b) || !chosen.is_legal(b)))
    fuzz::fail("book choice not legal", &b, chosen.str());
  book.print(b);

  BookEntry entry;
  if (!book.lookup(b, entry)) return;
  if (entry.key != b.get_hashkey()) fuzz::fail("book entry of another key", &b);
  if (entry.nr_moves() == 0 || entry.total_count() == 0) fuzz::fail("book entry without moves", &b);
  for (unsigned i = 0; i < entry.nr_moves(); i++)
    if (!entry.moves[i].is_valid(b) || !entry.moves[i].is_legal(b))
      fuzz::fail("book move not legal", &b, entry.moves[i].str());
  for (int i = 0; i < 4; i++) {
    Move m = entry.choose();
    if (!m.is_valid(b) || !m.is_legal(b)) fuzz::fail("book choice not legal", &b, m.str());
  }
  entry.print(b);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::init_once();
  FILE* fp = fopen(book_path().c_str(), "wb");
  if (fp == nullptr) abort();
  if (size > 0 && fwrite(data, 1, size, fp) != size) abort();
  fclose(fp);
  try {
    Book book(book_path());
    // The opening, every position after one move, and the first moves of
    // a few lines after that.
    Board start(INITIAL_FEN);
    check_lookup(book, start);
    Movelist first;
    start.generate_moves(first);
    first.filter_illegal(start);
    for (unsigned i = 0; i < first.size(); i++) {
      Board b = start;
      b.make_move(first[i]);
      check_lookup(book, b);
      if (i % 5 != 0) continue;
      Movelist second;
      b.generate_moves(second);
      second.filter_illegal(b);
      for (unsigned j = 0; j < second.size(); j += 3) {
        Board c = b;
        c.make_move(second[j]);
        check_lookup(book, c);
      }
    }
    uint32_t n = book.get_size();
    for (uint32_t slot = 0; slot < n && slot < 16; slot++) (void)book.read_entry(slot);
  } catch (const BookException& e) {
    (void)e.get_msg();
  }
  return 0;
}
