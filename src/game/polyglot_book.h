// Polyglot opening books (.bin): entries of 16 bytes, big-endian, sorted by
// key: an 8-byte position key, a 2-byte move, a 2-byte weight and a 4-byte
// learn field. A position has one entry per book move. The file is searched
// where it lies; only the entries of the position asked about are read.
#ifndef TARNWICK_GAME_POLYGLOT_BOOK_H
#define TARNWICK_GAME_POLYGLOT_BOOK_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/move.h"

struct PolyglotEntry {
  static constexpr unsigned SIZE = 16;

  uint64_t key = 0;
  uint16_t move = 0;
  uint16_t weight = 0;
  uint32_t learn = 0;

  void encode(unsigned char* buf) const;
  static PolyglotEntry decode(const unsigned char* buf);
};

class PolyglotBook {
 public:
  // A book move and its weight.
  using Choice = std::pair<Move, uint16_t>;

  // Entries read from each end of the file, and spread between, by check().
  static constexpr uint64_t CHECKED_AT_ENDS = 64;
  static constexpr uint64_t SPREAD_SAMPLES = 64;
  // The most entries one position gives (a position has at most 218 moves).
  static constexpr size_t MAX_ENTRIES_PER_KEY = 256;

  // Why the open file of `length` bytes is no sound Polyglot book (a short
  // phrase), or empty when it looks like one: a whole number of entries, at
  // least one, the first and last CHECKED_AT_ENDS and SPREAD_SAMPLES between
  // them sorted by key. The lookups check the order of the entries they read.
  static std::string check(FILE* file, long long length);
  // Reads from `file`, which check() has passed; the file stays the
  // caller's to close.
  PolyglotBook(FILE* file, long long length);

  uint64_t get_entries() const { return nr_entries; }
  bool is_dropped() const { return dropped; }

  // The board's moves, heaviest first (equal weights in the file's order),
  // at most MAX_ENTRIES_PER_KEY of them; false when the position is not in
  // the book, or when an entry holds a move that is not legal there (a
  // damaged file or a key collision: warned, and the position is then
  // treated as not in the book). An entry read out of key order, or a failed
  // read (the file truncated since), drops the book: one line on standard
  // error, and nothing is found from then on.
  bool lookup(const Board& board, std::vector<Choice>& moves);
  // A move drawn with probability weight / total weight, using the engine's
  // book random source (rand()); false when the position is not in the book
  // or all its weights are 0.
  bool choose(const Board& board, Move& move);
  // The "bk" listing: SAN, weight and share of each move; false (nothing
  // printed) when the position is not in the book.
  bool print(const Board& board);

  // True for the names "book create" writes as Polyglot books: ending in
  // ".bin", in any case.
  static bool is_polyglot_name(const std::string& name);
  // Writes `bookfile` from the games of `pgnfile`, from the positions at
  // plies 0 to depth of each game (all for depth 0), keeping the moves
  // played at least min_move_count times from a position. A move's weight
  // is 2 for each game the side that played it won and 1 for each draw or
  // game without a result, 0 for a loss; moves of weight 0 are left out. A
  // position whose largest weight passes 65535 has its weights scaled down
  // in proportion, none below 1. Entries are sorted by key, then heaviest
  // first. The book is written under a temporary name and renamed when
  // complete. whole_lines ends the progress lines in a newline (xboard).
  // Prints its progress and figures on standard output; false (after a
  // message on standard error) when a file cannot be read or written.
  static bool create_from_pgn(const std::string& bookfile, const std::string& pgnfile,
                              unsigned depth, unsigned min_move_count, bool whole_lines = false);

 private:
  // Entry i into e; false (after a message) when it cannot be read.
  bool read(uint64_t i, PolyglotEntry& e);
  void drop(const std::string& why);

  FILE* file;
  uint64_t nr_entries;
  bool dropped = false;
};

#endif
