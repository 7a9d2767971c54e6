#include "game/book.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "game/pgn.h"
#include "game/polyglot_book.h"
#include "util/util.h"

namespace {

constexpr long HEADER_BYTES = 8;

uint32_t raw(Move m) { return static_cast<uint32_t>(m); }

// A failed seek or read: the file was whole when it was opened, so another
// program has truncated or replaced it since. The reader drops the book and
// the engine plays on; the writer removes its partial book.
struct BookReadFailure : BookException {
  using BookException::BookException;
};

// The message is the reason alone: the reader says what it was reading.
[[noreturn]] void book_read_failure(FILE* file) {
  int err = errno;
  bool at_end = file != nullptr && feof(file);
  if (file != nullptr) clearerr(file);
  throw BookReadFailure(at_end ? "unexpected end of file" : strerror(err), at_end ? 0 : err);
}

// A failed write (a full disk, say) is told to the writer, which removes
// its partial book and goes on.
struct BookWriteFailure : BookException {
  using BookException::BookException;
};

[[noreturn]] void book_write_failure(const char* what) {
  int err = errno;
  throw BookWriteFailure(strprintf("%s: %s\n", what, strerror(err)), err);
}

uint32_t to_from_file(uint32_t v, bool swap) { return swap ? __builtin_bswap32(v) : v; }
uint64_t to_from_file(uint64_t v, bool swap) { return swap ? __builtin_bswap64(v) : v; }

void put32(unsigned char* p, uint32_t v, bool swap) {
  v = to_from_file(v, swap);
  memcpy(p, &v, 4);
}

uint32_t get32(const unsigned char* p, bool swap) {
  uint32_t v;
  memcpy(&v, p, 4);
  return to_from_file(v, swap);
}

// Slot layout: key at 0, four moves at 8, four counts at 24.
void encode(const BookEntry& e, unsigned char* buf, bool swap) {
  uint64_t key = to_from_file(e.key, swap);
  memcpy(buf, &key, 8);
  for (unsigned i = 0; i < BookEntry::MAX_MOVES; i++) {
    put32(buf + 8 + 4 * i, raw(e.moves[i]), swap);
    put32(buf + 24 + 4 * i, e.counts[i], swap);
  }
}

BookEntry decode(const unsigned char* buf, bool swap) {
  BookEntry e;
  uint64_t key;
  memcpy(&key, buf, 8);
  e.key = to_from_file(key, swap);
  for (unsigned i = 0; i < BookEntry::MAX_MOVES; i++) {
    e.moves[i] = Move(get32(buf + 8 + 4 * i, swap));
    e.counts[i] = get32(buf + 24 + 4 * i, swap);
  }
  return e;
}

}  // namespace

// ---------------------------------------------------------------- BookEntry

BookEntry::BookEntry(uint64_t position_key, const std::vector<std::pair<Move, uint32_t>>& list)
    : key(position_key) {
  for (unsigned i = 0; i < MAX_MOVES && i < list.size(); i++) {
    moves[i] = list[i].first;
    counts[i] = list[i].second;
  }
}

bool BookEntry::is_empty() const { return raw(moves[0]) == 0; }

unsigned BookEntry::nr_moves() const {
  unsigned n = 0;
  while (n < MAX_MOVES && raw(moves[n]) != 0) n++;
  return n;
}

uint64_t BookEntry::total_count() const {
  uint64_t total = 0;
  for (unsigned i = 0; i < nr_moves(); i++) total += counts[i];
  return total;
}

Move BookEntry::choose() const {
  if (is_empty()) {
    WARN("BookEntry contains no move!");
    return Move();
  }
  // A hand-made file may list moves without counts: nothing to draw from.
  uint64_t total = total_count();
  if (total == 0) return Move();

  // Position r in the sequence where each move occurs `count` times.
  uint64_t r = static_cast<uint64_t>(rand()) % total;
  for (unsigned i = 0; i < nr_moves(); i++) {
    if (r < counts[i]) return moves[i];
    r -= counts[i];
  }
  return Move();  // not reached: r < total
}

void BookEntry::print(const Board& board) const {
  uint64_t total = total_count();
  if (total == 0) return;
  for (unsigned i = 0; i < nr_moves(); i++) {
    std::string san = moves[i].san(board);
    atomic_printf(" %-7s (%2lu%%)\n", san.c_str(),
                  static_cast<unsigned long>(counts[i] * uint64_t{100} / total));
  }
}

// --------------------------------------------------------------------- Book

namespace {

bool is_prime(uint64_t n) {
  if (n < 2) return false;
  for (uint64_t d = 2; d * d <= n; d++)
    if (n % d == 0) return false;
  return true;
}

// Whether every key finds a slot in a table of n slots when put in this
// order, as Book::put would place them.
bool all_fit(const std::vector<BookEntry>& entries, uint32_t n) {
  if (entries.size() > n) return false;
  std::vector<uint64_t> keys(n);
  std::vector<bool> used(n, false);
  for (const BookEntry& e : entries) {
    bool placed = false;
    for (uint32_t i = 0; i < n && !placed; i++) {
      uint32_t slot = Book::probe(e.key, i, n);
      if (!used[slot] || keys[slot] == e.key) {
        used[slot] = true;
        keys[slot] = e.key;
        placed = true;
      }
    }
    if (!placed) return false;
  }
  return true;
}

}  // namespace

uint32_t Book::table_size(const std::vector<BookEntry>& entries) {
  // About 10% more slots than entries, as long as every entry then finds
  // a slot. Double hashing does not promise that: a step of 0, or one that
  // shares a factor with the size, probes only some of the slots, and a
  // small book is then easily full along a key's sequence. A prime size
  // that gives every key a non-zero step reaches every slot from every key,
  // so with more slots than entries each one is stored.
  const uint64_t wanted = static_cast<uint64_t>(static_cast<double>(entries.size()) * 1.1);
  if (wanted >= UINT32_MAX) return UINT32_MAX;
  if (all_fit(entries, static_cast<uint32_t>(wanted))) return static_cast<uint32_t>(wanted);
  for (uint64_t n = std::max<uint64_t>(wanted + 1, 3); n < UINT32_MAX; n++) {
    if (!is_prime(n)) continue;
    bool every_step = std::all_of(entries.begin(), entries.end(),
                                  [n](const BookEntry& e) { return e.key % (n - 1) != 0; });
    if (every_step) return static_cast<uint32_t>(n);
  }
  return UINT32_MAX;
}

Book::Book(const std::string& path) {
  // Only a regular file: a FIFO would block the start-up, a device could
  // never be read to its end.
  std::string why;
  file = open_for_reading(path.c_str(), "rb", why);
  if (file == nullptr) {
    int err = errno;
    throw BookException(strprintf("Cannot open %s for reading: %s\n", path.c_str(), why.c_str()),
                        err);
  }

  // The length is checked before anything is read, so that a damaged file is
  // refused here instead of failing a read in the middle of a game.
  struct stat st;
  int err = 0;
  if (fstat(fileno(file), &st) != 0) err = errno;
  if (err != 0) {
    fclose(file);
    file = nullptr;
    throw BookException(strprintf("Cannot open %s for reading: %s\n", path.c_str(), strerror(err)),
                        err);
  }
  long long length = st.st_size;
  if (length < HEADER_BYTES) {
    fclose(file);
    file = nullptr;
    throw BookException(strprintf(
        "%s seems to be no Tarnwick opening book (%lld bytes, too short for a book header)\n",
        path.c_str(), length));
  }

  // Unbuffered: every lookup reads the file as it is now, so that a book
  // truncated or replaced by another program is noticed, not answered from
  // a stale buffer. A lookup reads only a few slots anyway.
  setvbuf(file, nullptr, _IONBF, 0);
  name = path;
  swap = false;
  try {
    read_header();
    if (header.magic != MAGIC) {
      swap = true;  // written on a machine of the other byte order?
      read_header();
    }
  } catch (const BookReadFailure& e) {
    fclose(file);
    file = nullptr;
    throw BookException(strprintf("Cannot read %s: %s\n", path.c_str(), e.get_msg().c_str()),
                        e.get_errno());
  }
  if (header.magic != MAGIC) {
    // No own header: a Polyglot book, or no book at all.
    std::string fault = PolyglotBook::check(file, length);
    if (fault.empty()) {
      polyglot = std::make_unique<PolyglotBook>(file, length);
      header = BookHeader(0);
      swap = false;
      return;
    }
    // A file that the own layout fills exactly is an own book with a
    // foreign or damaged magic; that message tells more.
    auto fills = [length](uint32_t slots) {
      return HEADER_BYTES + static_cast<long long>(slots) * BookEntry::SLOT_SIZE == length;
    };
    if (length >= PolyglotEntry::SIZE && !fills(header.size) &&
        !fills(__builtin_bswap32(header.size))) {
      fclose(file);
      file = nullptr;
      throw BookException(
          strprintf("%s is no opening book: it has no Tarnwick book header, and %s\n", path.c_str(),
                    fault.c_str()));
    }
    unsigned long magic = header.magic;
    fclose(file);
    file = nullptr;
    throw BookException(
        strprintf("%s seems to be no Tarnwick opening book (magic = 0x%0lx, should be 0x%0lx)\n",
                  path.c_str(), magic, static_cast<unsigned long>(MAGIC)) +
        "Maybe you are trying to use an opening book for Tarnwick with Brackenlea or vice "
        "versa.\n");
  }

  unsigned long long needed =
      HEADER_BYTES + static_cast<unsigned long long>(header.size) * BookEntry::SLOT_SIZE;
  if (static_cast<unsigned long long>(length) < needed) {
    unsigned long size = header.size;
    fclose(file);
    file = nullptr;
    throw BookException(
        strprintf("%s is truncated or damaged: %lu slots need %llu bytes, the file has %lld\n",
                  path.c_str(), size, needed, length));
  }
}

Book::Book(const std::string& path, uint32_t size) {
  file = fopen(path.c_str(), "w+b");
  if (file == nullptr) {
    int err = errno;
    throw BookException(strprintf("Cannot open %s for writing: %s\n", path.c_str(), strerror(err)),
                        err);
  }
  swap = false;
  header = BookHeader(size);
  try {
    write_header();

    // Empty slots are all zero; written in one sequential pass after the header.
    static const unsigned char zeros[BookEntry::SLOT_SIZE * 256] = {};
    uint64_t left = static_cast<uint64_t>(size) * BookEntry::SLOT_SIZE;
    while (left > 0) {
      size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, sizeof zeros));
      if (fwrite(zeros, 1, chunk, file) != chunk)
        book_write_failure("Book::Book(): fwrite() failed");
      left -= chunk;
    }
    // Flushed here, so that a full disk shows now and not in a later seek.
    if (fflush(file) != 0) book_write_failure("Book::Book(): fflush() failed");
  } catch (const BookException&) {
    fclose(file);  // no destructor runs for a constructor that throws
    file = nullptr;
    throw;
  }
}

Book::~Book() {
  if (file != nullptr) fclose(file);
}

void Book::finish() {
  // A book being written must reach the disk whole; a failed flush or close
  // is a failed write.
  FILE* fp = file;
  file = nullptr;
  std::string why;
  if (!close_written(fp, why)) {
    errno = errno != 0 ? errno : EIO;
    book_write_failure("Book::finish(): fclose() failed");
  }
}

void Book::read_header() {
  unsigned char buf[HEADER_BYTES];
  if (fseek(file, 0, SEEK_SET) != 0) book_read_failure(file);
  if (fread(buf, 1, sizeof buf, file) != sizeof buf) book_read_failure(file);
  header.size = get32(buf, swap);
  header.magic = get32(buf + 4, swap);
}

void Book::write_header() {
  unsigned char buf[HEADER_BYTES];
  put32(buf, header.size, swap);
  put32(buf + 4, header.magic, swap);
  if (fseek(file, 0, SEEK_SET) != 0) book_write_failure("Book::write_header(): fseek() failed");
  if (fwrite(buf, 1, sizeof buf, file) != sizeof buf)
    book_write_failure("Book::write_header(): fwrite() failed");
}

BookEntry Book::read_entry(uint32_t slot) {
  if (slot >= header.size)
    BUG("Slot is beyond end of book: slot = %d, size = %d", static_cast<int>(slot),
        static_cast<int>(header.size));
  unsigned char buf[BookEntry::SLOT_SIZE];
  long offset = HEADER_BYTES + static_cast<long>(slot) * BookEntry::SLOT_SIZE;
  if (fseek(file, offset, SEEK_SET) != 0) book_read_failure(file);
  if (fread(buf, 1, sizeof buf, file) != sizeof buf) book_read_failure(file);
  return decode(buf, swap);
}

void Book::write_entry(uint32_t slot, const BookEntry& entry) {
  if (slot >= header.size)
    BUG("Slot is beyond end of book: slot = %d, size = %d", static_cast<int>(slot),
        static_cast<int>(header.size));
  unsigned char buf[BookEntry::SLOT_SIZE];
  encode(entry, buf, swap);
  long offset = HEADER_BYTES + static_cast<long>(slot) * BookEntry::SLOT_SIZE;
  if (fseek(file, offset, SEEK_SET) != 0) book_write_failure("Book::write_entry(), fseek failed");
  if (fwrite(buf, 1, sizeof buf, file) != sizeof buf || fflush(file) != 0)
    book_write_failure("Book::write_entry(): fwrite() failed");
}

// Probe i of key k in a book of N slots: ((k mod N) + i * (k mod (N - 1))) mod N.
// Example: N = 11, k = 25 gives 3, 8, 2, 7, ... (start 3, step 5).
// A step of 0 probes the same slot every time. A book of one slot has no
// N - 1 to divide by; it has only slot 0, which every probe then returns.
uint32_t Book::hashfunc(uint64_t key, uint32_t i) const { return probe(key, i, header.size); }

uint32_t Book::probe(uint64_t key, uint32_t i, uint32_t slots) {
  const uint64_t n = slots;
  if (n <= 1) return 0;
  const uint64_t start = key % n;
  const uint64_t step = key % (n - 1);
  return static_cast<uint32_t>((start + static_cast<uint64_t>(i) * step) % n);
}

void Book::drop(const std::string& why) {
  fprintf(stderr, "Opening book %s can no longer be read (%s): playing on without it\n",
          name.c_str(), why.c_str());
  if (file != nullptr) fclose(file);
  file = nullptr;
  header.size = 0;  // finds nothing from now on
  dropped = true;
}

bool Book::lookup(const Board& board, BookEntry& entry) {
  const uint64_t key = board.get_hashkey();
  const uint32_t n = header.size;
  if (n == 0) return false;

  // The writer fills slots along the same sequence and never empties one,
  // so the first empty slot ends the search.
  uint32_t i = 0;
  try {
    for (; i < n; i++) {
      entry = read_entry(hashfunc(key, i));
      if (entry.is_empty()) return false;
      if (entry.key == key) break;
    }
  } catch (const BookReadFailure& e) {
    // Shrunk or replaced by another program since it was opened.
    drop(e.get_msg());
    entry = BookEntry();
    return false;
  }
  if (i == n) return false;

  // The null move passes both checks (the search makes it), but it is no
  // move to play: in a book it can only come from a damaged file.
  for (unsigned m = 0; m < entry.nr_moves(); m++) {
    const Move move = entry.moves[m];
    if (move.is_null() || !move.is_valid(board) || !move.is_legal(board)) {
      WARN("invalid or illegal move in book, perhaps anundetected hash collision");
      return false;
    }
  }
  // Moves without counts (a hand-made file) cannot be drawn from.
  return entry.total_count() > 0;
}

bool Book::put(const BookEntry& entry) {
  const uint32_t n = header.size;
  for (uint32_t i = 0; i < n; i++) {
    uint32_t slot = hashfunc(entry.key, i);
    BookEntry there;
    try {
      there = read_entry(slot);
    } catch (const BookReadFailure& e) {
      // The book being written cannot be read back: as good as a failed write.
      errno = e.get_errno() != 0 ? e.get_errno() : EIO;
      book_write_failure("Book::put(): fread() failed");
    }
    if (there.is_empty() || there.key == entry.key) {
      write_entry(slot, entry);
      return true;
    }
  }
  return false;
}

bool Book::choose(const Board& board, Move& move) {
  if (polyglot) return polyglot->choose(board, move);
  BookEntry entry;
  if (!lookup(board, entry)) return false;
  move = entry.choose();
  return true;
}

bool Book::print(const Board& board) {
  if (polyglot) return polyglot->print(board);
  BookEntry entry;
  if (!lookup(board, entry)) return false;
  entry.print(board);
  return true;
}

// ------------------------------------------------------------ Book creation

bool Book::create_from_pgn(const std::string& bookfile, const std::string& pgnfile, unsigned depth,
                           unsigned min_move_count, bool whole_lines) {
  if (PolyglotBook::is_polyglot_name(bookfile))
    return PolyglotBook::create_from_pgn(bookfile, pgnfile, depth, min_move_count, whole_lines);
  const char* progress_end = whole_lines ? "\n" : "\r";
  // Every move played from every position of the first `depth` plies.
  std::map<uint64_t, std::vector<Move>> positions;
  if (!read_games_for_book(pgnfile, depth, progress_end,
                           [&](const Board& board, const Move& move, int) {
                             positions[board.get_hashkey()].push_back(move);
                           }))
    return false;
  atomic_printf("Total number of different positions in games: %lu\n",
                static_cast<unsigned long>(positions.size()));

  // Count, filter and order the moves of each position; equal counts
  // keep ascending move values, so the result does not depend on game order.
  std::vector<BookEntry> entries;
  unsigned long total_moves = 0, done = 0;
  const unsigned long nr_positions = positions.size();
  for (const auto& [key, played] : positions) {
    std::map<uint32_t, uint32_t> tally;
    for (const Move& m : played) tally[raw(m)]++;
    std::vector<std::pair<Move, uint32_t>> kept;
    for (const auto& [mv, count] : tally)
      if (count >= min_move_count) kept.emplace_back(Move(mv), count);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    BookEntry entry(key, kept);
    if (entry.nr_moves() > 0) {
      entries.push_back(entry);
      total_moves += entry.nr_moves();
    }
    done++;
    if (done % 500 == 0 || done == nr_positions) {
      atomic_printf("Sorting and filtering book contents: %lu%%%s", done * 100 / nr_positions,
                    progress_end);
      fflush(stdout);
    }
  }
  positions.clear();

  if (!whole_lines) atomic_printf("\n");
  float average =
      entries.empty() ? 0.0f : static_cast<float>(total_moves) / static_cast<float>(entries.size());
  atomic_printf("Average number of moves per position: %.2f\n", average);
  atomic_printf("Opening book will contain %lu positions.\n",
                static_cast<unsigned long>(entries.size()));

  const uint32_t size = table_size(entries);
  atomic_printf("Creating opening book with %lu entries.\n", static_cast<unsigned long>(size));

  // The book is written under a temporary name and renamed when complete:
  // a book of the same name that the shell has open keeps reading the old
  // file, and a failed run leaves no half-written book behind.
  const std::string partial = bookfile + ".tmp";
  unsigned long written = 0, collisions = 0;
  try {
    Book book(partial, size);
    done = 0;
    for (const BookEntry& entry : entries) {
      if (book.put(entry)) written++;
      else collisions++;
      done++;
      if (done % 500 == 0 || done == entries.size()) {
        atomic_printf("Writing book to file: %lu%%%s", done * 100 / entries.size(), progress_end);
        fflush(stdout);
      }
    }
    book.finish();
  } catch (const BookWriteFailure& e) {
    // No partial book is left behind, and none replaces a good one.
    fprintf(stderr, "Cannot write %s: %s\n", bookfile.c_str(), strerror(e.get_errno()));
    remove(partial.c_str());
    return false;
  } catch (const BookException& e) {
    fprintf(stderr, "Cannot open %s for writing: %s\n", bookfile.c_str(), strerror(e.get_errno()));
    return false;
  }
  if (rename(partial.c_str(), bookfile.c_str()) != 0) {
    fprintf(stderr, "Cannot open %s for writing: %s\n", bookfile.c_str(), strerror(errno));
    remove(partial.c_str());
    return false;
  }
  if (!whole_lines) atomic_printf("\n");
  atomic_printf("%lu entries written, %lu irresolvable collisions\n", written, collisions);
  return true;
}
