// The book file: its bytes, opening and refusing files, probing, lookups,
// the weighted choice and the "bk" listing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move.h"
#include "game/book.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives an empty vector rather than an error, so callers check the
// size before they index into the result.
Bytes read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is closed when the function returns, so the complete file is on disk before a test
// opens it as a book.
void write_bytes(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Reads in the machine's own byte order and without a bounds check, so callers first assert the
// size of the buffer. memcpy avoids reading the bytes through a pointer of another type.
uint32_t word_at(const Bytes& b, size_t off) {
  uint32_t v;
  memcpy(&v, b.data() + off, 4);
  return v;
}

uint64_t key_at(const Bytes& b, size_t off) {
  uint64_t v;
  memcpy(&v, b.data() + off, 8);
  return v;
}

// Reverses every field of a book file written on this machine: the header's
// two words, each slot's key as one 64-bit value and its eight words.
Bytes byte_reversed(const Bytes& b) {
  Bytes r = b;
  auto rev = [&](size_t off, size_t len) { std::reverse(r.begin() + off, r.begin() + off + len); };
  rev(0, 4);
  rev(4, 4);
  // A slot is 40 bytes: an 8-byte key and eight 4-byte words. For a file of 7 slots (288 bytes)
  // the last round has slot = 248, and 248 + 40 is exactly the end.
  for (size_t slot = 8; slot + 40 <= b.size(); slot += 40) {
    rev(slot, 8);
    for (size_t w = 0; w < 8; w++) rev(slot + 8 + 4 * w, 4);
  }
  return r;
}

// Gives each test its own scratch directory, named after the process and the test, so that tests
// running at the same time do not overwrite each other's books.
class BookFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tarnwick_book_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same id may have ended before TearDown; its leftover files must
    // not be mistaken for results of this run.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // An empty name gives the directory itself with a trailing slash, which UnusableFilesAreRefused
  // uses to try opening a directory.
  std::string path(const char* name) const { return (dir / name).string(); }

  // A book of `size` slots holding one entry for `board`.
  std::string book_with(const Board& board, std::vector<std::pair<const char*, uint32_t>> moves,
                        uint32_t size = 7) {
    // Every call writes one.dat, so a second call in the same test replaces the first book. The
    // Book object is local and gone on return, so callers open a finished file.
    std::vector<std::pair<Move, uint32_t>> list;
    for (auto& [san, count] : moves) {
      Move m = board.parse_move(san);
      // Zero is what unused move places of a slot hold, so a SAN word that yields it must not go
      // into the entry as if it were a move.
      EXPECT_NE(static_cast<uint32_t>(m), 0u) << san;
      list.emplace_back(m, count);
    }
    std::string p = path("one.dat");
    Book book(p, size);
    EXPECT_TRUE(book.put(BookEntry(board.get_hashkey(), list)));
    return p;
  }

  // Turns both outcomes into a string, so that one comparison checks refusal and exact message
  // together. An exception of another type is not caught and fails the test.
  static std::string open_error(const std::string& p) {
    try {
      Book book(p);
    } catch (const BookException& e) {
      return e.get_msg();
    }
    return "(opened)";
  }

  fs::path dir;
  // Shared starting point for the tests; being const, it has to be copied before a move is made on
  // it.
  const Board start{INITIAL_FEN};
};

TEST_F(BookFile, NewBookIsHeaderAndZeroedSlots) {
  { Book book(path("new.dat"), 3); }
  Bytes b = read_bytes(path("new.dat"));
  // Header of 8 bytes plus 3 slots of 40, 128 bytes in all. The fatal assertion protects the
  // indexed reads that follow.
  ASSERT_EQ(b.size(), 8u + 3 * 40);
  EXPECT_EQ(word_at(b, 0), 3u);
  EXPECT_EQ(word_at(b, 4), 0xdaabaffeu);
  for (size_t i = 8; i < b.size(); i++) ASSERT_EQ(b[i], 0) << "offset " << i;

  Book reopened(path("new.dat"));
  EXPECT_EQ(reopened.get_size(), 3u);
  EXPECT_FALSE(reopened.is_swapped());
  // A slot of zero bytes has to read back as empty, since that is how a new book marks its free
  // slots.
  for (uint32_t s = 0; s < 3; s++) EXPECT_TRUE(reopened.read_entry(s).is_empty());
}

TEST_F(BookFile, SlotLayoutKeyMovesCounts) {
  Move e4 = start.parse_move("e4"), d4 = start.parse_move("d4");
  // All eight bytes of the key differ, so a swap of bytes or of the two halves would show up in
  // the comparison.
  BookEntry entry(0x0123456789abcdefULL, {{e4, 3}, {d4, 1}});
  {
    Book book(path("layout.dat"), 2);
    // write_entry places the entry in slot 1 directly, without probing, so its offset is known: 8
    // + 40 = 48. The key takes bytes 48 to 55, the moves 56 to 71 and the counts 72 to 87.
    book.write_entry(1, entry);
  }
  Bytes b = read_bytes(path("layout.dat"));
  ASSERT_EQ(b.size(), 88u);
  const size_t slot = 8 + 40;
  EXPECT_EQ(key_at(b, slot), 0x0123456789abcdefULL);
  EXPECT_EQ(word_at(b, slot + 8), static_cast<uint32_t>(e4));
  EXPECT_EQ(word_at(b, slot + 12), static_cast<uint32_t>(d4));
  EXPECT_EQ(word_at(b, slot + 16), 0u);
  EXPECT_EQ(word_at(b, slot + 20), 0u);
  EXPECT_EQ(word_at(b, slot + 24), 3u);
  EXPECT_EQ(word_at(b, slot + 28), 1u);
  EXPECT_EQ(word_at(b, slot + 32), 0u);
  EXPECT_EQ(word_at(b, slot + 36), 0u);

  Book book(path("layout.dat"));
  BookEntry back = book.read_entry(1);
  EXPECT_EQ(back.key, entry.key);
  EXPECT_EQ(back.nr_moves(), 2u);
  EXPECT_EQ(back.moves[0], e4);
  EXPECT_EQ(back.moves[1], d4);
  EXPECT_EQ(back.counts[0], 3u);
  EXPECT_EQ(back.counts[1], 1u);
}

TEST_F(BookFile, EntryTakesFirstFourPairs) {
  const char* sans[] = {"e4", "d4", "c4", "Nf3", "g3"};
  std::vector<std::pair<Move, uint32_t>> list;
  // Counts run from 10 down to 6, so the pair that no longer fits, g3 with 6, is both the last and
  // the least played.
  for (unsigned i = 0; i < 5; i++) list.emplace_back(start.parse_move(sans[i]), 10 - i);
  BookEntry e(42, list);
  EXPECT_EQ(e.nr_moves(), 4u);
  for (unsigned i = 0; i < 4; i++) {
    EXPECT_EQ(e.moves[i], list[i].first);
    EXPECT_EQ(e.counts[i], list[i].second);
  }
  // The key is non-zero here, yet the entry counts as empty: what decides is whether there are
  // moves, not the key.
  EXPECT_EQ(BookEntry(7, {}).nr_moves(), 0u);
  EXPECT_TRUE(BookEntry(7, {}).is_empty());
}

TEST_F(BookFile, ByteReversedCopyGivesSameMoves) {
  std::string p = book_with(start, {{"e4", 3}, {"d4", 1}});
  write_bytes(path("reversed.dat"), byte_reversed(read_bytes(p)));

  for (const std::string& name : {p, path("reversed.dat")}) {
    SCOPED_TRACE(name);
    Book book(name);
    EXPECT_EQ(book.is_swapped(), name != p);
    EXPECT_EQ(book.get_size(), 7u);
    BookEntry e;
    ASSERT_TRUE(book.lookup(start, e));
    // The key and the words below are compared in machine order for both files, so the swapping
    // has to be complete by the time lookup fills in the entry.
    EXPECT_EQ(e.key, start.get_hashkey());
    ASSERT_EQ(e.nr_moves(), 2u);
    EXPECT_EQ(e.moves[0], start.parse_move("e4"));
    EXPECT_EQ(e.moves[1], start.parse_move("d4"));
    EXPECT_EQ(e.counts[0], 3u);
    EXPECT_EQ(e.counts[1], 1u);
  }
}

// Files that are no usable book are refused with a message; none ends the program.
TEST_F(BookFile, UnusableFilesAreRefused) {
  // With 5 slots the valid file has 8 + 5 * 40 = 208 bytes, the figure that the truncated and
  // oversized cases below are measured against.
  std::string good = book_with(start, {{"e4", 1}}, 5);
  Bytes b = read_bytes(good);

  Bytes wrong_magic = b;
  // Replaces the second header word only, so the size still fits and the magic alone causes the
  // refusal. The expected message shows these four bytes in file order, as 0x78563412.
  wrong_magic[4] = 0x78, wrong_magic[5] = 0x56, wrong_magic[6] = 0x34, wrong_magic[7] = 0x12;
  write_bytes(path("magic.dat"), wrong_magic);

  Bytes truncated(b.begin(), b.end() - 1);
  write_bytes(path("truncated.dat"), truncated);

  Bytes too_big = b;  // header claims 1000 slots, file holds 5
  // With the low byte stored first, e8 03 makes the count 0x03e8 = 1000; the upper two bytes are
  // already zero. Such a book would need 8 + 1000 * 40 = 40008 bytes.
  too_big[0] = 0xe8, too_big[1] = 0x03;
  write_bytes(path("toobig.dat"), too_big);

  write_bytes(path("empty.dat"), {});
  write_bytes(path("short.dat"), {0xfe, 0xaf, 0xab});

  const std::string d = dir.string() + "/";
  struct Case {
    const char* file;
    std::string message;
  } cases[] = {
      {"magic.dat", d + "magic.dat seems to be no Tarnwick opening book (magic = 0x78563412, "
                        "should be 0xdaabaffe)\n"
                        "Maybe you are trying to use an opening book for Tarnwick with Brackenlea "
                        "or vice versa.\n"},
      {"truncated.dat",
       d + "truncated.dat is truncated or damaged: 5 slots need 208 bytes, the file has 207\n"},
      {"toobig.dat",
       d + "toobig.dat is truncated or damaged: 1000 slots need 40008 bytes, the file has 208\n"},
      {"empty.dat", d + "empty.dat seems to be no Tarnwick opening book (0 bytes, too short for a "
                        "book header)\n"},
      {"short.dat", d + "short.dat seems to be no Tarnwick opening book (3 bytes, too short for a "
                        "book header)\n"},
      {"missing.dat", "Cannot open " + d + "missing.dat for reading: No such file or directory\n"},
      {"", "Cannot open " + d + " for reading: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(open_error(path(c.file)), c.message);
  }
  // The untouched file still opens, so the refusals above come from the changes made to the
  // copies.
  EXPECT_EQ(open_error(good), "(opened)");
}

// Probe i of key k in N slots: ((k mod N) + i * (k mod (N - 1))) mod N.
TEST_F(BookFile, ProbeSequence) {
  // An empty slots list stands for "compute it". The one-slot cases must list theirs, because the
  // formula would take k mod 0 for the step.
  struct Case {
    uint32_t size;
    uint64_t key;
    std::vector<uint32_t> slots;
  } cases[] = {
      {11, 25, {3, 8, 2, 7, 1}},         // start 3, step 5
      {11, 10 * 11 + 10, {10, 10, 10}},  // k mod 10 = 0: step 0
      {2, 5, {1, 1}},                    // step k mod 1 = 0
      {1, 12345, {0}},                   // one slot: always slot 0
      {1, 0xffffffffffffffffULL, {0}},
      {1100, 0xfedcba9876543210ULL, {}},  // filled from the formula below
  };
  // Not const, because the list of expected slots may be filled in below. For key 25 in 11 slots,
  // the start is 25 mod 11 = 3 and the step 25 mod 10 = 5, giving 3, 8, 13 mod 11 = 2, 7 and 12
  // mod 11 = 1.
  for (Case& c : cases) {
    SCOPED_TRACE(c.size);
    {
      Book book(path("probe.dat"), c.size);
      if (c.slots.empty()) {
        for (uint64_t i = 0; i < 50; i++)
          c.slots.push_back(
              static_cast<uint32_t>(((c.key % c.size) + i * (c.key % (c.size - 1))) % c.size));
      }
      for (uint32_t i = 0; i < c.slots.size(); i++)
        EXPECT_EQ(book.hashfunc(c.key, i), c.slots[i]) << i;
    }
  }
}

TEST_F(BookFile, OneSlotAndEmptyBooks) {
  Move e4 = start.parse_move("e4");
  Board after_e4 = start;
  after_e4.make_move(e4);
  {
    Book one(path("one_slot.dat"), 1);
    EXPECT_TRUE(one.put(BookEntry(start.get_hashkey(), {{e4, 2}})));
    EXPECT_TRUE(one.put(BookEntry(start.get_hashkey(), {{e4, 5}})));  // same key: replaced
    // The only slot is held by another key and each probe leads back to it, so put has to give up
    // and return false instead of overwriting or looping.
    EXPECT_FALSE(one.put(BookEntry(after_e4.get_hashkey(), {{after_e4.parse_move("e5"), 1}})));
  }
  Book one(path("one_slot.dat"));
  BookEntry e;
  ASSERT_TRUE(one.lookup(start, e));
  EXPECT_EQ(e.moves[0], e4);
  EXPECT_EQ(e.counts[0], 5u);
  // The slot is occupied, but by the key of the start position; lookup must compare keys and not
  // take whatever it finds there.
  EXPECT_FALSE(one.lookup(after_e4, e));

  {
    Book zero(path("zero.dat"), 0);
    // With no slots there is nothing to take the key modulo of, so put, and lookup below, must
    // return false before computing a probe.
    EXPECT_FALSE(zero.put(BookEntry(start.get_hashkey(), {{e4, 1}})));
  }
  EXPECT_EQ(read_bytes(path("zero.dat")).size(), 8u);
  Book zero(path("zero.dat"));
  EXPECT_EQ(zero.get_size(), 0u);
  EXPECT_FALSE(zero.lookup(start, e));
}

// Keys that share their first slot chain along their probe sequences; a
// lookup ends at the first empty slot of the sequence.
TEST_F(BookFile, CollisionsChainAndEmptySlotEndsLookup) {
  // So few slots make it likely that some of the 21 positions collected below share a first slot.
  const uint32_t n = 11;
  Board b = start;
  std::vector<Board> boards;
  // Positions whose keys start in the same slot, with a non-zero step.
  const uint64_t first = start.get_hashkey() % n;
  const char* line[] = {"e4",  "e5", "Nf3", "Nc6", "Bb5", "a6",  "Ba4", "Nf6", "O-O", "Be7",
                        "Re1", "b5", "Bb3", "d6",  "c3",  "O-O", "h3",  "Nb8", "d4",  "Nbd7"};
  boards.push_back(start);
  for (const char* san : line) {
    Move m = b.parse_move(san);
    ASSERT_NE(static_cast<uint32_t>(m), 0u) << san;
    b.make_move(m);
    boards.push_back(b);
  }
  std::vector<Board> same;
  // A step of zero would keep probing the first slot, and the second entry could never be placed.
  // Only the first slots are compared; the steps of two chosen keys may differ.
  for (const Board& x : boards)
    if (x.get_hashkey() % n == first && x.get_hashkey() % (n - 1) != 0) same.push_back(x);
  // Whether two such keys exist depends on the hash values of the positions, so their absence says
  // nothing about the book and is no failure.
  if (same.size() < 2) GTEST_SKIP() << "no two keys of this line share a slot";

  // lookup refuses illegal moves and entries whose counts are all zero, so the entry gets a legal
  // move of its own position and a count of 1.
  auto entry_for = [](const Board& x) {
    Movelist l;
    x.generate_moves(l);
    l.filter_illegal(x);
    return BookEntry(x.get_hashkey(), {{l[0], 1}});
  };
  {
    Book book(path("chain.dat"), n);
    EXPECT_TRUE(book.put(entry_for(same[0])));
    EXPECT_TRUE(book.put(entry_for(same[1])));
    // Probes are numbered from 0. The first key holds the shared slot, so the second must be found
    // at its probe 1.
    EXPECT_EQ(book.read_entry(book.hashfunc(same[1].get_hashkey(), 1)).key, same[1].get_hashkey());
  }
  {
    Book book(path("chain.dat"));
    BookEntry e;
    EXPECT_TRUE(book.lookup(same[0], e));
    EXPECT_TRUE(book.lookup(same[1], e));
  }
  // Without the first key, its slot is empty and the second key is not reached.
  {
    Book book(path("gap.dat"), n);
    // put would have used the free slot at probe 0; writing directly to probe 1 leaves that gap.
    // For the same reason, clearing a slot of a finished book would hide entries stored further
    // along the chain.
    book.write_entry(book.hashfunc(same[1].get_hashkey(), 1), entry_for(same[1]));
    BookEntry e;
    EXPECT_FALSE(book.lookup(same[1], e));
  }
}

TEST_F(BookFile, LookupRefusesIllegalMovesAndEntriesWithoutCounts) {
  Board after_e4 = start;
  after_e4.make_move(start.parse_move("e4"));
  {
    // e2e4 stored for the position after 1.e4: not valid there.
    Book book(path("illegal.dat"), 5);
    // One of the two moves is legal, yet the lookup below must fail: a single bad move discredits
    // the whole entry.
    EXPECT_TRUE(book.put(BookEntry(after_e4.get_hashkey(),
                                   {{after_e4.parse_move("e5"), 1}, {start.parse_move("e4"), 1}})));
  }
  Book book(path("illegal.dat"));
  BookEntry e;
  testing::internal::CaptureStdout();
  bool found = book.lookup(after_e4, e);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(found);
  // Only the text before and after the source position is matched, so the test does not depend on
  // where in book.cc the warning is raised.
  EXPECT_NE(out.find("warning: book.cc:"), std::string::npos) << out;
  EXPECT_NE(
      out.find(
          ": Book::lookup: invalid or illegal move in book, perhaps anundetected hash collision\n"),
      std::string::npos)
      << out;

  // Legal moves that all have count 0 also make the lookup fail, but without a warning. choose()
  // then returns the null result silently too, unlike for an entry without moves, where it prints
  // a message.
  std::string p = book_with(start, {{"e4", 0}, {"d4", 0}});
  Book zero(p);
  testing::internal::CaptureStdout();
  found = zero.lookup(start, e);
  Move chosen = e.choose();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(chosen, Move());
}

// A damaged file can hold any 32-bit value as a move; none may get through
// (or crash the checks).
TEST_F(BookFile, GarbageMovesAreRefused) {
  const uint32_t garbage[] = {
      0xffffffffu,
      0x00ffffffu,
      0x0083ffffu /* the null move */,
      0x80000000u,
      static_cast<uint32_t>(Move(12, 28, PAWN, 7, 0)),     // e2e4 without flags
      static_cast<uint32_t>(Move(12, 28, PAWN, 7, 2)),     // e2e4 as a capture
      static_cast<uint32_t>(Move::normal(6, 21, BISHOP)),  // g1f3 with the wrong piece
      static_cast<uint32_t>(Move::castle(4, 6)),           // castling through pieces
      static_cast<uint32_t>(Move::normal(52, 36, PAWN)),   // a black move, white to move
  };
  Move e4 = start.parse_move("e4");
  for (uint32_t g : garbage) {
    SCOPED_TRACE(testing::Message() << std::hex << g);
    {
      Book book(path("garbage.dat"), 3);
      // put stores moves unchecked; the checks happen in lookup. The legal e4 comes first, so the
      // refusal can only be due to the second move.
      ASSERT_TRUE(book.put(BookEntry(start.get_hashkey(), {{e4, 1}, {Move(g), 1}})));
    }
    Book book(path("garbage.dat"));
    BookEntry e;
    testing::internal::CaptureStdout();
    bool found = book.lookup(start, e);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(found);
    EXPECT_NE(out.find("invalid or illegal move in book"), std::string::npos) << out;
  }
}

TEST_F(BookFile, ChooseFollowsCounts) {
  Move e4 = start.parse_move("e4"), d4 = start.parse_move("d4"), c4 = start.parse_move("c4");
  BookEntry e(start.get_hashkey(), {{e4, 3}, {d4, 1}});
  srand(12345);
  int n_e4 = 0, n_d4 = 0;
  const int draws = 20000;
  for (int i = 0; i < draws; i++) {
    Move m = e.choose();
    if (m == e4) n_e4++;
    else if (m == d4) n_d4++;
    else ADD_FAILURE() << "chose a move that is not listed";
  }
  // For 20000 draws at 0.75 the standard deviation of the share is about 0.003, so the tolerance
  // of 0.02 leaves over six of them.
  EXPECT_NEAR(n_e4 / double(draws), 0.75, 0.02);
  EXPECT_NEAR(n_d4 / double(draws), 0.25, 0.02);

  // A move with count 0 is never chosen.
  BookEntry with_zero(start.get_hashkey(), {{e4, 2}, {c4, 0}, {d4, 2}});
  // The running totals of the counts are 2, 2 and 4, so c4 covers no part of the range. Standing
  // between two moves that can be drawn, it would reveal an error at either boundary.
  for (int i = 0; i < 1000; i++) ASSERT_NE(with_zero.choose(), c4);

  testing::internal::CaptureStdout();
  Move none = BookEntry().choose();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(none, Move());
  EXPECT_NE(out.find(": BookEntry::choose: BookEntry contains no move!\n"), std::string::npos)
      << out;
}

TEST_F(BookFile, PrintListsSanAndPercent) {
  // SAN is padded to eight columns and the percentage to two. Each share is rounded by itself, so
  // three equal moves show 33% each and add up to 99. An entry without any counts prints nothing.
  struct Case {
    std::vector<std::pair<const char*, uint32_t>> moves;
    const char* text;
  } cases[] = {
      {{{"e4", 3}, {"d4", 1}}, " e4      (75%)\n d4      (25%)\n"},
      {{{"Nf3", 1}, {"c4", 1}, {"g3", 1}}, " Nf3     (33%)\n c4      (33%)\n g3      (33%)\n"},
      {{{"e4", 1}}, " e4      (100%)\n"},
      {{{"e4", 1}, {"d4", 19}}, " e4      ( 5%)\n d4      (95%)\n"},
      {{{"e4", 0}}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<Move, uint32_t>> list;
    for (auto& [san, count] : c.moves) list.emplace_back(start.parse_move(san), count);
    testing::internal::CaptureStdout();
    BookEntry(start.get_hashkey(), list).print(start);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
  }
}

// Another program truncates or empties the book while the engine has it
// open: the first lookup drops it with one line, and the engine plays on.
TEST_F(BookFile, BookShrunkWhileOpenIsDropped) {
  // Length 8 leaves a header that still promises 7 slots; length 0 leaves nothing at all. Both
  // must end in the same message.
  for (uintmax_t length : {uintmax_t{8}, uintmax_t{0}}) {
    SCOPED_TRACE(length);
    std::string p = book_with(start, {{"e4", 3}, {"d4", 1}});
    Book book(p);
    BookEntry e;
    // Shows that the book answered for this very position before the file shrank, so the failures
    // below are due to the resize.
    ASSERT_TRUE(book.lookup(start, e));
    fs::resize_file(p, length);

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    Move m;
    // This first access notices the short read and prints the one line. The two calls after it
    // must fail silently, as the exact stderr comparison requires.
    EXPECT_FALSE(book.choose(start, m));
    EXPECT_FALSE(book.print(start));
    EXPECT_FALSE(book.lookup(start, e));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Opening book " + p +
                  " can no longer be read (unexpected end of file): playing on without it\n");
    EXPECT_TRUE(book.is_dropped());
    // A dropped book reports no slots, just like an empty one.
    EXPECT_EQ(book.get_size(), 0u);
  }
}

TEST_F(BookFile, SlotBeyondEndIsABug) {
  Book book(path("small.dat"), 2);
  // Slots run from 0 to size - 1, so 2 is the first invalid one here. Unlike an unusable file,
  // which raises a BookException, a bad slot number ends the process. EXPECT_DEATH runs the call
  // in a child process, so the book remains usable for the next check.
  EXPECT_DEATH(book.read_entry(2), "Slot is beyond end of book: slot = 2, size = 2");
  EXPECT_DEATH(book.write_entry(5, BookEntry()), "Slot is beyond end of book: slot = 5, size = 2");
}

}  // namespace
