// Polyglot books: Debian's gnuchess book read as it is, books written by
// "book create" read back, damaged files refused, the weighted choice and
// the "bk" listing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/movelist.h"
#include "board/polyglot_key.h"
#include "common/board_after.h"
#include "game/book.h"
#include "game/polyglot_book.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

// Where Debian's gnuchess-book package puts its book (tools/deps.sh test).
const char* const GNUCHESS_BOOK = "/usr/share/games/gnuchess/book.bin";

Bytes read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Board after(const std::string& moves) { return testutil::board_after(moves); }

// One entry for the move `coord` (coordinate text) of the board.
PolyglotEntry entry(const Board& b, const char* coord, uint16_t weight, uint32_t learn = 0) {
  PolyglotEntry e;
  e.key = polyglot_key(b);
  Move m = b.parse_move(coord);
  EXPECT_NE(static_cast<uint32_t>(m), 0u) << coord;
  e.move = polyglot_move_code(m);
  e.weight = weight;
  e.learn = learn;
  return e;
}

Bytes encode(const std::vector<PolyglotEntry>& entries) {
  Bytes b(entries.size() * PolyglotEntry::SIZE);
  for (size_t i = 0; i < entries.size(); i++) entries[i].encode(b.data() + i * PolyglotEntry::SIZE);
  return b;
}

std::vector<PolyglotEntry> decode(const Bytes& b) {
  std::vector<PolyglotEntry> v;
  for (size_t off = 0; off + PolyglotEntry::SIZE <= b.size(); off += PolyglotEntry::SIZE)
    v.push_back(PolyglotEntry::decode(b.data() + off));
  return v;
}

// The "bk" text of the board, "(nothing)" when the book does not list it.
std::string listing(Book& book, const Board& b) {
  testing::internal::CaptureStdout();
  bool found = book.print(b);
  std::string out = testing::internal::GetCapturedStdout();
  return found ? out : "(nothing)" + out;
}

class PolyglotBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tarnwick_polyglot_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const char* name) const { return (dir / name).string(); }

  std::string write_book(const char* name, const std::vector<PolyglotEntry>& entries) {
    write_bytes(path(name), encode(entries));
    return path(name);
  }

  std::string write_pgn(const char* name, const std::string& text) {
    std::ofstream(path(name)) << text;
    return path(name);
  }

  static std::string open_error(const std::string& p) {
    try {
      Book book(p);
    } catch (const BookException& e) {
      return e.get_msg();
    }
    return "(opened)";
  }

  fs::path dir;
  const Board start{INITIAL_FEN};
};

TEST_F(PolyglotBookTest, EntryBytesAreBigEndian) {
  PolyglotEntry e;
  e.key = 0x0123456789abcdefULL;
  e.move = 0x0b1c;
  e.weight = 0xfedc;
  e.learn = 0x89abcdef;
  Bytes b(PolyglotEntry::SIZE);
  e.encode(b.data());
  EXPECT_EQ(b, (Bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x0b, 0x1c, 0xfe, 0xdc, 0x89,
                      0xab, 0xcd, 0xef}));
  PolyglotEntry back = PolyglotEntry::decode(b.data());
  EXPECT_EQ(back.key, e.key);
  EXPECT_EQ(back.move, e.move);
  EXPECT_EQ(back.weight, e.weight);
  EXPECT_EQ(back.learn, e.learn);
}

// Debian's book as the package ships it: the start position's moves and
// weights as the file holds them.
TEST_F(PolyglotBookTest, GnuchessBookStartPosition) {
  if (!fs::exists(GNUCHESS_BOOK))
    GTEST_SKIP() << GNUCHESS_BOOK << " missing: install gnuchess-book";
  Book book(GNUCHESS_BOOK);
  EXPECT_TRUE(book.is_polyglot());
  EXPECT_EQ(book.get_size(), 0u);  // no own slots
  std::string text = listing(book, start);
  EXPECT_EQ(text.substr(0, 2 * 24), " e4      12135 ( 39.4%)\n d4      11257 ( 36.6%)\n") << text;

  // The own-format lookup finds nothing in a Polyglot book.
  BookEntry own;
  EXPECT_FALSE(book.lookup(start, own));
}

// Every book move of every position the book reaches in four plies is
// legal, and so is every choice: the keys and move codes agree with those
// the book was written with far beyond the published test positions.
TEST_F(PolyglotBookTest, GnuchessBookTreeIsLegal) {
  if (!fs::exists(GNUCHESS_BOOK))
    GTEST_SKIP() << GNUCHESS_BOOK << " missing: install gnuchess-book";
  Book book(GNUCHESS_BOOK);
  std::vector<Board> level{start};
  size_t positions = 0;
  srand(1);
  for (int ply = 0; ply < 4; ply++) {
    std::vector<Board> next;
    for (const Board& b : level) {
      testing::internal::CaptureStdout();
      bool found = book.print(b);
      std::string out = testing::internal::GetCapturedStdout();
      ASSERT_EQ(out.find("warning"), std::string::npos) << b.get_fen() << "\n" << out;
      if (!found) continue;
      positions++;
      Move m;
      if (book.choose(b, m)) {
        ASSERT_TRUE(m.is_valid(b) && m.is_legal(b)) << b.get_fen() << " " << m.str();
      }
      // Follow every listed move: the SAN of each line of the listing.
      std::istringstream lines(out);
      std::string san;
      while (lines >> san) {
        Move bm = b.parse_move(san);
        ASSERT_NE(static_cast<uint32_t>(bm), 0u) << b.get_fen() << " " << san;
        Board c = b;
        c.make_move(bm);
        next.push_back(c);
        std::string rest;
        std::getline(lines, rest);  // weight and share
      }
    }
    level = std::move(next);
  }
  EXPECT_GT(positions, 300u) << positions;
}

// Games with known results: 2 per win, 1 per draw or unfinished game, 0 per
// loss, for the side that played the move.
TEST_F(PolyglotBookTest, WrittenBookReadsBackWithItsWeights) {
  std::string pgn = write_pgn("games.pgn",
                              "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n\n"
                              "[Result \"0-1\"]\n\n1. e4 c5 0-1\n\n"
                              "[Result \"1/2-1/2\"]\n\n1. d4 d5 1/2-1/2\n\n"
                              "[Result \"*\"]\n\n1. e4 e5 *\n\n"
                              "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. O-O 1-0\n\n");
  std::string bin = path("made.bin");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Book::create_from_pgn(bin, pgn, 0, 1));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("5 games read"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(bin + ".tmp"));

  // The entries: sorted by key, then heaviest first; no learn data.
  Bytes bytes = read_bytes(bin);
  EXPECT_EQ(bytes.size(), 8 * PolyglotEntry::SIZE);
  std::vector<PolyglotEntry> got = decode(bytes);
  for (size_t i = 1; i < got.size(); i++) {
    ASSERT_LE(got[i - 1].key, got[i].key) << i;
    if (got[i - 1].key == got[i].key) {
      EXPECT_GE(got[i - 1].weight, got[i].weight) << i;
    }
  }
  for (const PolyglotEntry& e : got) EXPECT_EQ(e.learn, 0u);

  struct Case {
    const char* moves;
    const char* text;
    bool playable;
  } cases[] = {
      // e4: win 2 + loss 0 + unfinished 1 + win 2; d4: draw 1.
      {"", " e4          5 ( 83.3%)\n d4          1 ( 16.7%)\n", true},
      // e5: loss 0 + unfinished 1 + loss 0; c5: win 2.
      {"e2e4", " c5          2 ( 66.7%)\n e5          1 ( 33.3%)\n", true},
      {"d2d4", " d5          1 (100.0%)\n", true},
      {"e2e4 e7e5", " Nf3         4 (100.0%)\n", true},
      // Only lost with: left out.
      {"e2e4 e7e5 g1f3", "(nothing)", false},
      // Castling, stored as the king taking its rook.
      {"e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", " O-O         2 (100.0%)\n", true},
      {"e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1", "(nothing)", false},
      {"e2e4 e7e5 g1f3 b8c6 e1e2", "(nothing)", false},
  };
  Book book(bin);
  ASSERT_TRUE(book.is_polyglot());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moves);
    Board b = after(c.moves);
    EXPECT_EQ(listing(book, b), c.text);
    Move m;
    EXPECT_EQ(book.choose(b, m), c.playable);
  }
  bool castling = false;
  for (const PolyglotEntry& e : got) castling |= e.move == ((4 << 6) | 7);
  EXPECT_TRUE(castling);

  // Depth and minimum count as for the own format: depth 2 keeps the first
  // move and the reply, depth 1 the first move alone, a minimum of 2 drops
  // the moves played once.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Book::create_from_pgn(bin, pgn, 2, 2));
  testing::internal::GetCapturedStdout();
  Book small(bin);
  EXPECT_EQ(listing(small, start), " e4          5 (100.0%)\n");
  EXPECT_EQ(listing(small, after("e2e4")), " e5          1 (100.0%)\n");
  EXPECT_EQ(listing(small, after("e2e4 e7e5")), "(nothing)");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Book::create_from_pgn(bin, pgn, 1, 2));
  testing::internal::GetCapturedStdout();
  Book first(bin);
  EXPECT_EQ(listing(first, start), " e4          5 (100.0%)\n");
  EXPECT_EQ(listing(first, after("e2e4")), "(nothing)");
}

// Weights are 16 bits: a position whose largest score passes 65535 is
// scaled down in proportion, and a move scoring anything keeps at least 1.
TEST_F(PolyglotBookTest, LargeWeightsAreScaled) {
  std::string text;
  for (int i = 0; i < 33000; i++) text += "[Result \"1-0\"]\n\n1. e4 1-0\n\n";
  for (int i = 0; i < 3; i++) text += "[Result \"1/2-1/2\"]\n\n1. d4 1/2-1/2\n\n";
  text += "[Result \"0-1\"]\n\n1. c4 0-1\n\n";
  std::string pgn = write_pgn("many.pgn", text);
  std::string bin = path("many.bin");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Book::create_from_pgn(bin, pgn, 0, 1));
  testing::internal::GetCapturedStdout();
  std::vector<PolyglotEntry> got = decode(read_bytes(bin));
  ASSERT_EQ(got.size(), 2u);
  // e4 66000 -> 65535, d4 3 -> 2 (3 * 65535 / 66000); c4 only lost.
  Move e4 = start.parse_move("e4"), d4 = start.parse_move("d4");
  EXPECT_EQ(got[0].move, polyglot_move_code(e4));
  EXPECT_EQ(got[0].weight, 65535u);
  EXPECT_EQ(got[1].move, polyglot_move_code(d4));
  EXPECT_EQ(got[1].weight, 2u);
}

TEST_F(PolyglotBookTest, CreateFailuresLeaveNoFile) {
  std::string pgn = write_pgn("one.pgn", "[Result \"1-0\"]\n\n1. e4 1-0\n\n");
  struct Case {
    std::string book, pgn;
    unsigned min_count;
    std::string err;
  } cases[] = {
      {path("a.bin"), path("missing.pgn"), 1,
       "Cannot open " + path("missing.pgn") + " for reading: No such file or directory\n"},
      {path("nodir/a.bin"), pgn, 1,
       "Cannot open " + path("nodir/a.bin") + " for writing: No such file or directory\n"},
      {path("a.bin"), pgn, 2,
       "No move was played often enough for the book: " + path("a.bin") + " not written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.book + " " + c.pgn);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Book::create_from_pgn(c.book, c.pgn, 0, c.min_count));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    EXPECT_FALSE(fs::exists(c.book));
    EXPECT_FALSE(fs::exists(c.book + ".tmp"));
  }
}

// Which names get a Polyglot book.
TEST_F(PolyglotBookTest, PolyglotNames) {
  for (const char* name : {"x.bin", "book.BIN", "a/b.Bin", ".bin"})
    EXPECT_TRUE(PolyglotBook::is_polyglot_name(name)) << name;
  for (const char* name : {"x.dat", "bin", "x.bin.dat", "xbin", "x.bi"})
    EXPECT_FALSE(PolyglotBook::is_polyglot_name(name)) << name;
}

// Files that are no sound Polyglot book are refused with one line; an own
// book with a foreign magic keeps its own message.
TEST_F(PolyglotBookTest, DamagedFilesAreRefused) {
  Board e4 = after("e2e4");
  std::vector<PolyglotEntry> sound = {entry(start, "e2e4", 3), entry(start, "d2d4", 1),
                                      entry(e4, "e7e5", 1)};
  std::sort(sound.begin(), sound.end(),
            [](const PolyglotEntry& a, const PolyglotEntry& b) { return a.key < b.key; });
  Bytes good = encode(sound);
  write_bytes(path("good.bin"), good);

  write_bytes(path("truncated.bin"), Bytes(good.begin(), good.end() - 3));
  write_bytes(path("long.bin"), [&] {
    Bytes b = good;
    b.push_back(0);
    return b;
  }());
  std::vector<PolyglotEntry> unsorted = sound;
  std::swap(unsorted.front(), unsorted.back());
  write_bytes(path("unsorted.bin"), encode(unsorted));
  write_bytes(path("text.bin"), Bytes{'1', '.', ' ', 'e', '4', ' ', 'e', '5', ' ', '2', '.', ' ',
                                      'N', 'f', '3', ' ', '*', '\n'});

  const std::string d = dir.string() + "/";
  struct Case {
    const char* file;
    std::string message;
  } cases[] = {
      {"truncated.bin",
       d + "truncated.bin is no opening book: it has no Tarnwick book header, and 45 bytes are no "
           "whole number of 16-byte Polyglot entries\n"},
      {"long.bin",
       d + "long.bin is no opening book: it has no Tarnwick book header, and 49 bytes are no whole "
           "number of 16-byte Polyglot entries\n"},
      {"unsorted.bin",
       d + "unsorted.bin is no opening book: it has no Tarnwick book header, and its Polyglot keys "
           "are out of order at entry 1\n"},
      {"text.bin",
       d + "text.bin is no opening book: it has no Tarnwick book header, and 18 bytes are no whole "
           "number of 16-byte Polyglot entries\n"},
      {"good.bin", "(opened)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(open_error(path(c.file)), c.message);
  }
}

// A large book opens without reading every entry: a sparse file of 4 GiB
// (2^28 entries, all of key 0) opens and finds nothing for a real position.
TEST_F(PolyglotBookTest, HugeSparseBookOpens) {
  const std::string p = path("huge.bin");
  { std::ofstream create(p, std::ios::binary); }
  std::error_code ec;
  fs::resize_file(p, uintmax_t{1} << 32, ec);
  if (ec) GTEST_SKIP() << "no sparse file of 4 GiB here: " << ec.message();
  EXPECT_EQ(open_error(p), "(opened)");
  Book book(p);
  EXPECT_TRUE(book.is_polyglot());
  testing::internal::CaptureStderr();
  EXPECT_EQ(listing(book, start), "(nothing)");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A hostile book listing one position thousands of times gives only the
// first MAX_ENTRIES_PER_KEY of them.
TEST_F(PolyglotBookTest, EntriesPerPositionAreCapped) {
  const size_t cap = PolyglotBook::MAX_ENTRIES_PER_KEY;
  std::vector<PolyglotEntry> entries(cap, entry(start, "e2e4", 1));
  for (int i = 0; i < 3000; i++) entries.push_back(entry(start, "d2d4", 1000));
  const std::string p = write_book("many.bin", entries);
  FILE* fp = fopen(p.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  PolyglotBook book(fp, static_cast<long long>(fs::file_size(p)));
  std::vector<PolyglotBook::Choice> moves;
  ASSERT_TRUE(book.lookup(start, moves));
  EXPECT_EQ(moves.size(), cap);
  for (const PolyglotBook::Choice& c : moves) EXPECT_EQ(c.first, start.parse_move("e2e4"));
  fclose(fp);
}

// Keys out of order where the opening check does not look are found by
// the lookup that reads them: the book is dropped with one line.
TEST_F(PolyglotBookTest, OutOfOrderKeysFoundOnLookup) {
  const uint64_t target = polyglot_key(start);
  ASSERT_LT(target, UINT64_MAX - 2);
  // The binary search reads entry 500 (above the target), then 250, which
  // lies above that: out of order. The opening check samples neither.
  PolyglotEntry low, high, e500, e250;
  low.key = 1;
  high.key = UINT64_MAX;
  e500.key = target + 1;
  e250.key = target + 2;
  std::vector<PolyglotEntry> entries(1001, low);
  for (size_t i = 501; i < entries.size(); i++) entries[i] = high;
  entries[500] = e500;
  entries[250] = e250;
  const std::string p = write_book("disorder.bin", entries);
  ASSERT_EQ(open_error(p), "(opened)");
  Book book(p);
  testing::internal::CaptureStderr();
  EXPECT_EQ(listing(book, start), "(nothing)");
  Move m;
  EXPECT_FALSE(book.choose(start, m));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "The Polyglot book can no longer be used (its keys are out of order at entry 250): "
            "playing on without it\n");

  // The whole file sorted is a sound book that does not list the position.
  std::sort(entries.begin(), entries.end(),
            [](const PolyglotEntry& a, const PolyglotEntry& b) { return a.key < b.key; });
  Book sorted(write_book("sorted.bin", entries));
  testing::internal::CaptureStderr();
  EXPECT_EQ(listing(sorted, start), "(nothing)");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A Polyglot book truncated while open is dropped with one line.
TEST_F(PolyglotBookTest, TruncatedWhileOpenIsDropped) {
  Board e4 = after("e2e4");
  std::vector<PolyglotEntry> entries = {entry(start, "e2e4", 1), entry(e4, "e7e5", 1)};
  std::sort(entries.begin(), entries.end(),
            [](const PolyglotEntry& a, const PolyglotEntry& b) { return a.key < b.key; });
  const std::string p = write_book("live.bin", entries);
  Book book(p);
  fs::resize_file(p, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(listing(book, start), "(nothing)");
  EXPECT_EQ(listing(book, e4), "(nothing)");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "The Polyglot book can no longer be used (unexpected end of file): playing on without "
            "it\n");
}

// A move that is not legal in its position (a damaged file or a key
// collision) is warned about, and the position counts as not in the book.
TEST_F(PolyglotBookTest, IllegalMovesOnLookup) {
  Board e4 = after("e2e4");
  PolyglotEntry bad = entry(e4, "e7e5", 2);
  bad.move = polyglot_move_code(start.parse_move("e2e4"));  // white's move, black to move
  std::vector<PolyglotEntry> entries = {entry(start, "e2e4", 1), entry(e4, "e7e5", 1), bad};
  std::sort(entries.begin(), entries.end(),
            [](const PolyglotEntry& a, const PolyglotEntry& b) { return a.key < b.key; });
  Book book(write_book("illegal.bin", entries));
  testing::internal::CaptureStdout();
  Move m;
  EXPECT_FALSE(book.choose(e4, m));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("warning: polyglot_book.cc:"), std::string::npos) << out;
  EXPECT_NE(out.find("Polyglot book move 031c is not legal in this position (damaged book or key "
                     "collision)\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(listing(book, start), " e4          1 (100.0%)\n");
}

// The choice follows the weights, never takes a move of weight 0, and is
// the same sequence again under the same seed.
TEST_F(PolyglotBookTest, ChoiceFollowsWeights) {
  std::vector<PolyglotEntry> entries = {entry(start, "d2d4", 1), entry(start, "c2c4", 0),
                                        entry(start, "e2e4", 3)};
  Book book(write_book("weights.bin", entries));
  EXPECT_EQ(listing(book, start),
            " e4          3 ( 75.0%)\n d4          1 ( 25.0%)\n c4          0 (  0.0%)\n");
  Move e4 = start.parse_move("e4"), d4 = start.parse_move("d4");
  auto draws = [&](unsigned seed) {
    srand(seed);
    std::vector<Move> v;
    for (int i = 0; i < 20000; i++) {
      Move m;
      EXPECT_TRUE(book.choose(start, m));
      v.push_back(m);
    }
    return v;
  };
  std::vector<Move> a = draws(12345);
  int n_e4 = 0, n_d4 = 0;
  for (Move m : a) {
    if (m == e4) {
      n_e4++;
    } else if (m == d4) {
      n_d4++;
    } else {
      ADD_FAILURE() << "chose " << m.str();
    }
  }
  EXPECT_NEAR(n_e4 / double(a.size()), 0.75, 0.02);
  EXPECT_NEAR(n_d4 / double(a.size()), 0.25, 0.02);
  EXPECT_EQ(draws(12345), a);
}

}  // namespace
