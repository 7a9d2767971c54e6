// The opening book: an open-addressing hash table of positions on disk,
// each slot holding up to four moves with the number of times they were
// played. Slots are read and written one at a time; nothing stays in memory.
#ifndef TARNWICK_GAME_BOOK_H
#define TARNWICK_GAME_BOOK_H

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/move.h"

class PolyglotBook;

// Raised when a book file cannot be used; the shell then plays without a book.
class BookException : public std::exception {
 public:
  explicit BookException(std::string message, int error = 0)
      : msg(std::move(message)), err(error) {}
  const std::string& get_msg() const { return msg; }
  // The system error behind it, 0 when the file's contents are at fault.
  int get_errno() const { return err; }
  const char* what() const noexcept override { return msg.c_str(); }

 private:
  std::string msg;
  int err;
};

// The 8 bytes at the start of a book file.
struct BookHeader {
  static constexpr uint32_t MAGIC = 0xdaabaffe;

  uint32_t size = 0;  // number of slots
  uint32_t magic = MAGIC;

  BookHeader() = default;
  explicit BookHeader(uint32_t slots) : size(slots) {}
};

// One 40-byte slot: key, four moves, four counts. The listed moves come
// first, ordered by count; unused places hold no move and count 0.
struct BookEntry {
  static constexpr unsigned MAX_MOVES = 4;
  static constexpr unsigned SLOT_SIZE = 40;

  uint64_t key = 0;
  Move moves[MAX_MOVES];
  uint32_t counts[MAX_MOVES] = {0, 0, 0, 0};

  BookEntry() = default;
  // Takes the first four (move, count) pairs.
  BookEntry(uint64_t key, const std::vector<std::pair<Move, uint32_t>>& list);

  bool is_empty() const;
  // Listed moves: those before the first empty place (0 to 4).
  unsigned nr_moves() const;
  // Sum of the counts of the listed moves (64-bit: four 32-bit counts can overflow 32 bits).
  uint64_t total_count() const;
  // A listed move drawn with probability count / total; no move when the
  // entry lists none or all its counts are 0.
  Move choose() const;
  // The "bk" listing: one line per move, SAN and share in per cent.
  void print(const Board& board) const;
};

class Book {
 public:
  static constexpr uint32_t MAGIC = BookHeader::MAGIC;

  // Opens an existing book for reading, in the own format or Polyglot's,
  // told apart by content: the own format has its header, a Polyglot book
  // is a whole number of 16-byte entries sorted by key (a sample is checked
  // here, the rest by the lookups that read it). Throws BookException when
  // the file cannot be opened, is neither or is shorter than its header
  // says. The file is read unbuffered, as it is at each lookup.
  explicit Book(const std::string& path);
  // Creates a new book of `size` empty slots in host byte order, replacing
  // any file of that name; throws BookException when it cannot be opened.
  Book(const std::string& path, uint32_t size);
  ~Book();
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  // Either format. A move for the board drawn in proportion to the counts
  // or weights; false when the position is not in the book or has nothing
  // to draw from.
  bool choose(const Board& board, Move& move);
  // The "bk" listing of the board's moves; false (nothing printed) when the
  // position is not in the book.
  bool print(const Board& board);
  bool is_polyglot() const { return polyglot != nullptr; }

  // The own format; a Polyglot book has 0 slots and finds nothing here.
  uint32_t get_size() const { return header.size; }
  bool is_swapped() const { return swap; }

  // The i-th slot of the probe sequence of `key` (double hashing).
  uint32_t hashfunc(uint64_t key, uint32_t i) const;
  // The same for a table of `slots` slots.
  static uint32_t probe(uint64_t key, uint32_t i, uint32_t slots);
  // The number of slots a new book gets for `entries`, put in this order:
  // about 10% more than entries, and more where that would leave an entry
  // without a slot.
  static uint32_t table_size(const std::vector<BookEntry>& entries);

  // True once a read failed (the file was truncated or replaced by another
  // program): the book was closed, told on standard error, and finds nothing.
  bool is_dropped() const { return dropped; }

  // Finds the board's entry; false when the position is not in the book,
  // when a listed move is not legal there (a key collision or a damaged
  // file), or when the entry has no counts to draw from.
  bool lookup(const Board& board, BookEntry& entry);
  // Stores an entry in the first empty slot or the slot of the same key
  // along its probe sequence; false when every probe meets another key.
  bool put(const BookEntry& entry);

  // Flushes and closes a book that was written; throws BookException (with
  // the system's error) when the data did not reach the file.
  void finish();

  // The header at offset 0 and slot i at offset 8 + 40 * i, in the file's
  // byte order. A failed seek, read or write throws BookException with the
  // system's error (0 at the end of the file); lookups catch it and drop
  // the book.
  void read_header();
  void write_header();
  BookEntry read_entry(uint32_t slot);
  void write_entry(uint32_t slot, const BookEntry& entry);

  // Builds `bookfile` from the games of `pgnfile`: the moves played from the
  // positions at plies 0 to depth of each game (all of them for depth 0;
  // depth 1 gives the first move and the reply), keeping per position the
  // four most played of those played at least min_move_count times. A name
  // ending in ".bin" gets a Polyglot book instead (PolyglotBook). Prints
  // its progress and figures on standard output. The file is replaced only
  // by a complete book; false (after a message on standard error) when a
  // file cannot be opened. Progress lines are redrawn in place with "\r"
  // unless `whole_lines` (an interface reads lines: every one ends in "\n").
  static bool create_from_pgn(const std::string& bookfile, const std::string& pgnfile,
                              unsigned depth, unsigned min_move_count, bool whole_lines = false);

 private:
  FILE* file = nullptr;
  // Closes the book after a failed read, with one line saying why.
  void drop(const std::string& why);

  std::string name;  // as opened, for messages
  bool dropped = false;
  bool swap = false;  // the file's byte order differs from the host's
  BookHeader header;
  std::unique_ptr<PolyglotBook> polyglot;  // set for a Polyglot book
};

#endif
