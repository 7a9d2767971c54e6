#include "game/polyglot_book.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "board/polyglot_key.h"
#include "game/pgn.h"
#include "util/debug.h"
#include "util/util.h"

namespace {

uint64_t get_be(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; i++) v = (v << 8) | p[i];
  return v;
}

void put_be(unsigned char* p, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; i--) {
    p[i] = static_cast<unsigned char>(v & 0xff);
    v >>= 8;
  }
}

// How often and how well a move was played from one position.
struct Tally {
  uint32_t games = 0;
  uint64_t score = 0;  // 2 per win, 1 per draw or unfinished game
};

}  // namespace

// ------------------------------------------------------------ PolyglotEntry

void PolyglotEntry::encode(unsigned char* buf) const {
  put_be(buf, key, 8);
  put_be(buf + 8, move, 2);
  put_be(buf + 10, weight, 2);
  put_be(buf + 12, learn, 4);
}

PolyglotEntry PolyglotEntry::decode(const unsigned char* buf) {
  PolyglotEntry e;
  e.key = get_be(buf, 8);
  e.move = static_cast<uint16_t>(get_be(buf + 8, 2));
  e.weight = static_cast<uint16_t>(get_be(buf + 10, 2));
  e.learn = static_cast<uint32_t>(get_be(buf + 12, 4));
  return e;
}

// ------------------------------------------------------------- PolyglotBook

std::string PolyglotBook::check(FILE* file, long long length) {
  if (length < PolyglotEntry::SIZE || length % PolyglotEntry::SIZE != 0)
    return strprintf("%lld bytes are no whole number of %u-byte Polyglot entries", length,
                     PolyglotEntry::SIZE);
  // Reading every entry would make a large book slow to open; the lookups
  // check the order of what they touch. Here a sample is enough to refuse
  // a file that is no book at all: the first and last entries and some
  // spread evenly between them, in file order.
  const uint64_t n = static_cast<uint64_t>(length) / PolyglotEntry::SIZE;
  std::vector<uint64_t> sample;
  for (uint64_t i = 0; i < std::min<uint64_t>(n, CHECKED_AT_ENDS); i++) sample.push_back(i);
  for (uint64_t i = 1; i < SPREAD_SAMPLES; i++) sample.push_back(n / SPREAD_SAMPLES * i);
  for (uint64_t i = n > CHECKED_AT_ENDS ? n - CHECKED_AT_ENDS : 0; i < n; i++) sample.push_back(i);
  std::sort(sample.begin(), sample.end());
  sample.erase(std::unique(sample.begin(), sample.end()), sample.end());
  uint64_t previous = 0;
  for (size_t j = 0; j < sample.size(); j++) {
    unsigned char buf[PolyglotEntry::SIZE];
    if (fseeko(file, static_cast<off_t>(sample[j] * PolyglotEntry::SIZE), SEEK_SET) != 0)
      return strprintf("cannot read it: %s", strerror(errno));
    if (fread(buf, 1, sizeof buf, file) != sizeof buf)
      return strprintf("cannot read it: %s",
                       ferror(file) ? strerror(errno) : "unexpected end of file");
    uint64_t key = get_be(buf, 8);
    if (j > 0 && key < previous)
      return strprintf("its Polyglot keys are out of order at entry %llu",
                       static_cast<unsigned long long>(sample[j]));
    previous = key;
  }
  return "";
}

PolyglotBook::PolyglotBook(FILE* f, long long length)
    : file(f), nr_entries(static_cast<uint64_t>(length) / PolyglotEntry::SIZE) {}

void PolyglotBook::drop(const std::string& why) {
  fprintf(stderr, "The Polyglot book can no longer be used (%s): playing on without it\n",
          why.c_str());
  nr_entries = 0;  // finds nothing from now on
  dropped = true;
}

bool PolyglotBook::read(uint64_t i, PolyglotEntry& e) {
  unsigned char buf[PolyglotEntry::SIZE];
  if (fseeko(file, static_cast<off_t>(i * PolyglotEntry::SIZE), SEEK_SET) != 0 ||
      fread(buf, 1, sizeof buf, file) != sizeof buf) {
    // The file was whole when it was opened: another program has truncated
    // or replaced it since.
    drop(feof(file) ? "unexpected end of file" : strerror(errno));
    clearerr(file);
    return false;
  }
  e = PolyglotEntry::decode(buf);
  return true;
}

bool PolyglotBook::lookup(const Board& board, std::vector<Choice>& moves) {
  moves.clear();
  const uint64_t key = polyglot_key(board);
  auto out_of_order = [this](uint64_t i) {
    drop(strprintf("its keys are out of order at entry %llu", static_cast<unsigned long long>(i)));
    return false;
  };

  // The first entry of the key, if any. Every entry read must lie between
  // the keys already read on either side of it: a binary search in a file
  // that is not sorted could miss any position, so that is told, not hidden.
  uint64_t lo = 0, hi = nr_entries;
  bool have_below = false, have_above = false;
  uint64_t below = 0, above = 0;  // the keys at lo - 1 and at hi
  PolyglotEntry e;
  while (lo < hi) {
    uint64_t mid = lo + (hi - lo) / 2;
    if (!read(mid, e)) return false;
    if ((have_below && e.key < below) || (have_above && e.key > above)) return out_of_order(mid);
    if (e.key < key) {
      lo = mid + 1;
      below = e.key;
      have_below = true;
    } else {
      hi = mid;
      above = e.key;
      have_above = true;
    }
  }

  // A position has at most 218 legal moves; a file listing more for one key
  // is damaged or hostile, and only the first MAX_ENTRIES_PER_KEY are taken.
  for (uint64_t i = lo; i < nr_entries && moves.size() < MAX_ENTRIES_PER_KEY; i++) {
    if (!read(i, e)) return false;
    if (e.key != key) {
      if (e.key < key) return out_of_order(i);
      break;
    }
    Move m = polyglot_move(board, e.move);
    if (static_cast<uint32_t>(m) == 0) {
      WARN("Polyglot book move %04x is not legal in this position (damaged book or key collision)",
           static_cast<unsigned>(e.move));
      moves.clear();
      return false;
    }
    moves.emplace_back(m, e.weight);
  }
  std::stable_sort(moves.begin(), moves.end(),
                   [](const Choice& a, const Choice& b) { return a.second > b.second; });
  return !moves.empty();
}

bool PolyglotBook::choose(const Board& board, Move& move) {
  std::vector<Choice> moves;
  if (!lookup(board, moves)) return false;
  uint64_t total = 0;
  for (const Choice& c : moves) total += c.second;
  if (total == 0) return false;
  // Position r in the sequence where each move occurs `weight` times.
  uint64_t r = static_cast<uint64_t>(rand()) % total;
  for (const Choice& c : moves) {
    if (r < c.second) {
      move = c.first;
      return true;
    }
    r -= c.second;
  }
  return false;  // not reached: r < total
}

bool PolyglotBook::print(const Board& board) {
  std::vector<Choice> moves;
  if (!lookup(board, moves)) return false;
  uint64_t total = 0;
  for (const Choice& c : moves) total += c.second;
  for (const Choice& c : moves) {
    std::string san = c.first.san(board);
    double share = total > 0 ? 100.0 * c.second / static_cast<double>(total) : 0.0;
    atomic_printf(" %-7s %5u (%5.1f%%)\n", san.c_str(), static_cast<unsigned>(c.second), share);
  }
  return true;
}

// ---------------------------------------------------------------- Creation

bool PolyglotBook::is_polyglot_name(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& ch : ext) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  return ext == ".bin";
}

bool PolyglotBook::create_from_pgn(const std::string& bookfile, const std::string& pgnfile,
                                   unsigned depth, unsigned min_move_count, bool whole_lines) {
  // Every move played from the positions of the first `depth` plies, with
  // the games' results from the mover's side: 2 for a win, 1 for a draw or
  // no result, 0 for a loss.
  std::map<uint64_t, std::map<uint16_t, Tally>> positions;
  if (!read_games_for_book(pgnfile, depth, whole_lines ? "\n" : "\r",
                           [&](const Board& board, const Move& move, int winner) {
                             Tally& t = positions[polyglot_key(board)][polyglot_move_code(move)];
                             t.games++;
                             t.score += winner < 0 ? 1 : board.get_side() == winner ? 2 : 0;
                           }))
    return false;
  atomic_printf("Total number of different positions in games: %lu\n",
                static_cast<unsigned long>(positions.size()));

  // The kept moves of each position, weighted, in key order (the map's)
  // and heaviest first; equal weights keep ascending move codes.
  std::vector<PolyglotEntry> entries;
  unsigned long nr_positions = 0;
  for (const auto& [key, tallies] : positions) {
    std::vector<PolyglotEntry> kept;
    uint64_t heaviest = 0;
    for (const auto& [code, t] : tallies) {
      // A move that only ever lost would never be played (weight 0).
      if (t.games < min_move_count || t.score == 0) continue;
      PolyglotEntry e;
      e.key = key;
      e.move = code;
      kept.push_back(e);
      heaviest = std::max(heaviest, t.score);
    }
    if (kept.empty()) continue;
    for (PolyglotEntry& e : kept) {
      uint64_t score = tallies.at(e.move).score;
      if (heaviest > 0xffff) score = std::max<uint64_t>(score * 0xffff / heaviest, 1);
      e.weight = static_cast<uint16_t>(score);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const PolyglotEntry& a, const PolyglotEntry& b) {
      return a.weight > b.weight;
    });
    entries.insert(entries.end(), kept.begin(), kept.end());
    nr_positions++;
  }
  positions.clear();
  atomic_printf("Opening book will contain %lu positions.\n", nr_positions);
  // A Polyglot book has no header: an empty one would be an empty file,
  // which no reader takes for a book.
  if (entries.empty()) {
    fprintf(stderr, "No move was played often enough for the book: %s not written\n",
            bookfile.c_str());
    return false;
  }

  // Written under a temporary name and renamed when complete, as the own
  // books are: an open book of that name keeps reading the old file, and a
  // failed run leaves no half-written book behind.
  const std::string partial = bookfile + ".tmp";
  FILE* out = fopen(partial.c_str(), "wb");
  if (out == nullptr) {
    fprintf(stderr, "Cannot open %s for writing: %s\n", bookfile.c_str(), strerror(errno));
    return false;
  }
  bool ok = true;
  for (const PolyglotEntry& e : entries) {
    unsigned char buf[PolyglotEntry::SIZE];
    e.encode(buf);
    if (fwrite(buf, 1, sizeof buf, out) != sizeof buf) {
      ok = false;
      break;
    }
  }
  int write_err = ok ? 0 : errno;
  if (fflush(out) != 0 && write_err == 0) write_err = errno;
  if (fclose(out) != 0 && write_err == 0) write_err = errno;
  if (!ok && write_err == 0) write_err = EIO;
  if (write_err == 0 && rename(partial.c_str(), bookfile.c_str()) != 0) write_err = errno;
  if (write_err != 0) {
    fprintf(stderr, "Cannot write %s: %s\n", bookfile.c_str(), strerror(write_err));
    remove(partial.c_str());
    return false;
  }
  atomic_printf("%lu entries written for %lu positions (Polyglot format)\n",
                static_cast<unsigned long>(entries.size()), nr_positions);
  return true;
}
