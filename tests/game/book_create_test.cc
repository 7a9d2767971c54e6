// Building a book from PGN: which moves are counted, filtering and order,
// the size of the table, the printed figures, and the book built from the
// shipped game collection.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move.h"
#include "game/book.h"
#include "game/pgn.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A game in export form; `fen` empty for the standard start.
std::string game(const std::string& movetext, const std::string& fen = "") {
  std::string g = "[Event \"t\"]\n";
  if (!fen.empty()) g += "[FEN \"" + fen + "\"]\n";
  return g + "\n" + movetext + "\n\n";
}

class BookCreate : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tarnwick_bookc_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const char* name) const { return (dir / name).string(); }

  // Runs the creation on `pgn_text`; returns what it printed.
  std::string create(const std::string& pgn_text, unsigned depth, unsigned min_count,
                     bool* ok = nullptr) {
    write_text(path("games.pgn"), pgn_text);
    testing::internal::CaptureStdout();
    bool res = Book::create_from_pgn(path("book.dat"), path("games.pgn"), depth, min_count);
    std::string out = testing::internal::GetCapturedStdout();
    if (ok != nullptr) *ok = res;
    return out;
  }

  // The book's entry for the position after `line` (SAN words), moves as SAN.
  std::vector<std::pair<std::string, uint32_t>> listing(const std::vector<std::string>& line) {
    Board b(INITIAL_FEN);
    for (const std::string& san : line) b.make_move(b.parse_move(san));
    Book book(path("book.dat"));
    BookEntry e;
    std::vector<std::pair<std::string, uint32_t>> out;
    if (!book.lookup(b, e)) return out;
    for (unsigned i = 0; i < e.nr_moves(); i++) out.emplace_back(e.moves[i].san(b), e.counts[i]);
    return out;
  }

  static std::string figure(const std::string& out, const std::string& prefix) {
    size_t at = out.rfind(prefix);
    if (at == std::string::npos) return "(missing)";
    size_t end = out.find_first_of("\r\n", at);
    return out.substr(at + prefix.size(), end - at - prefix.size());
  }

  static std::string last_line(const std::string& out) {
    size_t end = out.find_last_not_of("\r\n");
    if (end == std::string::npos) return "";
    size_t start = out.find_last_of("\r\n", end);
    return out.substr(start == std::string::npos ? 0 : start + 1,
                      end + 1 - (start == std::string::npos ? 0 : start + 1));
  }

  uint32_t book_size() { return Book(path("book.dat")).get_size(); }

  fs::path dir;
};

using Listing = std::vector<std::pair<std::string, uint32_t>>;

TEST_F(BookCreate, WholeOutputOfASmallCollection) {
  std::string out =
      create(game("1. e4 e5 2. Nf3 1-0") + game("1. e4 c5 0-1") + game("1. d4 d5 *"), 2, 1);
  EXPECT_EQ(out,
            "Reading games: 3 games read, 0 games skipped due to errors\n"
            "Total number of different positions in games: 3\n"
            "Sorting and filtering book contents: 100%\r"
            "\n"
            "Average number of moves per position: 1.67\n"
            "Opening book will contain 3 positions.\n"
            "Creating opening book with 3 entries.\n"
            "Writing book to file: 100%\r"
            "\n"
            "3 entries written, 0 irresolvable collisions\n");
}

// Depth N keeps exactly the first N plies of each game.
TEST_F(BookCreate, DepthKeepsExactlyThatManyPlies) {
  const std::string games =
      game("1. e4 e5 2. Nf3 Nc6 1-0") + game("1. e4 c5 2. Nf3 0-1") + game("1. d4 d5 *");
  create(games, 2, 1);
  EXPECT_EQ(listing({}), (Listing{{"e4", 2}, {"d4", 1}}));
  Listing after_e4 = listing({"e4"});
  std::sort(after_e4.begin(), after_e4.end());
  EXPECT_EQ(after_e4, (Listing{{"c5", 1}, {"e5", 1}}));
  EXPECT_EQ(listing({"d4"}), (Listing{{"d5", 1}}));
  EXPECT_EQ(listing({"e4", "e5"}), Listing{});  // ply 3 is beyond depth 2

  std::string out = create(games, 1, 1);
  EXPECT_EQ(figure(out, "Total number of different positions in games: "), "1");
  EXPECT_EQ(listing({}), (Listing{{"e4", 2}, {"d4", 1}}));
  EXPECT_EQ(listing({"e4"}), Listing{});
}

TEST_F(BookCreate, DepthZeroRecordsWholeGames) {
  std::string out = create(game("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0"), 0, 1);
  EXPECT_EQ(figure(out, "Total number of different positions in games: "), "6");
  EXPECT_EQ(listing({"e4", "e5", "Nf3", "Nc6", "Bb5"}), (Listing{{"a6", 1}}));
}

// One position played 11 times: m1 6 times, m2 twice, m3, m4 and m5 once.
TEST_F(BookCreate, FilteringAndTieOrder) {
  const char* firsts[] = {"e4", "e4", "e4", "e4", "e4", "e4", "d4", "d4", "g3", "c4", "Nf3"};
  std::string pgn;
  for (const char* m : firsts) pgn += game(std::string("1. ") + m + " *");

  Board start(INITIAL_FEN);
  std::vector<std::string> singles = {"g3", "c4", "Nf3"};
  std::sort(singles.begin(), singles.end(), [&](const std::string& a, const std::string& b) {
    return static_cast<uint32_t>(start.parse_move(a)) < static_cast<uint32_t>(start.parse_move(b));
  });

  create(pgn, 1, 1);
  EXPECT_EQ(listing({}), (Listing{{"e4", 6}, {"d4", 2}, {singles[0], 1}, {singles[1], 1}}));
  std::string out = create(pgn, 1, 2);
  EXPECT_EQ(listing({}), (Listing{{"e4", 6}, {"d4", 2}}));
  EXPECT_EQ(figure(out, "Average number of moves per position: "), "2.00");
  out = create(pgn, 1, 7);
  EXPECT_EQ(figure(out, "Opening book will contain "), "0 positions.");
  EXPECT_EQ(book_size(), 0u);
}

// Kings-only positions give as many distinct one-move games as needed.
std::string distinct_games(int n) {
  std::string pgn;
  int made = 0;
  for (int wk = 0; wk < 64 && made < n; wk++)
    for (int bk = 0; bk < 64 && made < n; bk++) {
      int df = std::abs(wk % 8 - bk % 8), dr = std::abs(wk / 8 - bk / 8);
      if (std::max(df, dr) < 3) continue;  // keeps every king move legal and the kings apart
      char fen[128];
      std::string rows;
      for (int r = 7; r >= 0; r--) {
        int empty = 0;
        for (int f = 0; f < 8; f++) {
          int sq = 8 * r + f;
          char c = sq == wk ? 'K' : sq == bk ? 'k' : 0;
          if (c == 0) {
            empty++;
            continue;
          }
          if (empty) rows += char('0' + empty);
          empty = 0;
          rows += c;
        }
        if (empty) rows += char('0' + empty);
        if (r) rows += '/';
      }
      snprintf(fen, sizeof fen, "%s w - - 0 1", rows.c_str());
      Board b(fen);
      Movelist l;
      b.generate_moves(l);
      l.filter_illegal(b);
      pgn += game("1. " + l[0].san(b) + " *", fen);
      made++;
    }
  return pgn;
}

// About 10% more slots than entries; more (the next prime that gives every
// key a non-zero probe step) where that size would lose an entry, as 1100
// slots would for these 1000.
TEST_F(BookCreate, TableIsTenPercentLarger) {
  struct Case {
    int entries;
    uint32_t slots;
  } cases[] = {{1000, 1103}, {10, 11}, {9, 9}, {2, 2}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    std::string out = create(distinct_games(c.entries), 1, 1);
    EXPECT_EQ(figure(out, "Opening book will contain "), std::to_string(c.entries) + " positions.");
    EXPECT_EQ(figure(out, "Creating opening book with "), std::to_string(c.slots) + " entries.");
    EXPECT_EQ(book_size(), c.slots);
    unsigned long written = 0, collisions = 0;
    ASSERT_EQ(sscanf(last_line(out).c_str(), "%lu entries written, %lu irresolvable collisions",
                     &written, &collisions),
              2);
    EXPECT_EQ(written, static_cast<unsigned long>(c.entries));
    EXPECT_EQ(collisions, 0u);
  }
}

// A collection with a single position gives a book of one slot, which must
// be both writable and readable.
TEST_F(BookCreate, SinglePositionBook) {
  std::string out = create(game("1. e4 *") + game("1. e4 *"), 1, 1);
  EXPECT_EQ(figure(out, "Creating opening book with "), "1 entries.");
  EXPECT_EQ(last_line(out), "1 entries written, 0 irresolvable collisions");
  EXPECT_EQ(listing({}), (Listing{{"e4", 2}}));
}

TEST_F(BookCreate, EmptyPgnFile) {
  std::string out = create("", 10, 2);
  EXPECT_EQ(out,
            "Reading games: 0 games read, 0 games skipped due to errors\n"
            "Total number of different positions in games: 0\n"
            "\n"
            "Average number of moves per position: 0.00\n"
            "Opening book will contain 0 positions.\n"
            "Creating opening book with 0 entries.\n"
            "\n"
            "0 entries written, 0 irresolvable collisions\n");
  EXPECT_EQ(fs::file_size(path("book.dat")), 8u);
  EXPECT_EQ(book_size(), 0u);
}

TEST_F(BookCreate, CutGamesAreToldAndSkippedWhole) {
  // The second game has an illegal move: its moves before it do not count.
  // Variations are passed over, and the end of the file is no game.
  std::string out = create(
      game("1. e4 e5 *") + game("1. d4 d5 2. Ke3 *") + game("1. e4 (1. c4) c5 *") + "\n\n\n", 2, 1);
  EXPECT_EQ(figure(out, "Reading games: "), "2 games read, 1 games skipped due to errors");
  EXPECT_NE(out.find("Game 2 cut at move 2: illegal move Ke3\n"), std::string::npos) << out;
  EXPECT_EQ(listing({}), (Listing{{"e4", 2}}));
  EXPECT_EQ(listing({"d4"}), Listing{});
}

TEST_F(BookCreate, ProgressLineEvery231Games) {
  std::string pgn;
  for (int i = 0; i < 462; i++) pgn += game("1. e4 *");
  std::string out = create(pgn, 1, 1);
  EXPECT_EQ(out.substr(0, out.find("Total")),
            "Reading games: 231 games read, 0 games skipped due to errors\r"
            "Reading games: 462 games read, 0 games skipped due to errors\r"
            "Reading games: 462 games read, 0 games skipped due to errors\n");
}

TEST_F(BookCreate, UnopenableFilesReportAndCreateNothing) {
  bool ok = true;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Book::create_from_pgn(path("book.dat"), path("missing.pgn"), 10, 2));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot open " + path("missing.pgn") + " for reading: No such file or directory\n");
  EXPECT_FALSE(fs::exists(path("book.dat")));

  // A directory opens like a file on some systems; reading it must not hang.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Book::create_from_pgn(path("book.dat"), dir.string(), 10, 2));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot open " + dir.string() + " for reading: Is a directory\n");
  EXPECT_FALSE(fs::exists(path("book.dat")));

  write_text(path("games.pgn"), game("1. e4 *"));
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ok = Book::create_from_pgn(path("nodir/book.dat"), path("games.pgn"), 10, 2);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot open " + path("nodir/book.dat") + " for writing: No such file or directory\n");
}

// A write that fails (here the file size limit, as a full disk would) is
// told, leaves no partial book, keeps the book of that name, and returns.
TEST_F(BookCreate, AFailedWriteIsToldAndKeepsTheOldBook) {
  std::string many;
  for (const char* first : {"e4", "d4", "c4", "Nf3", "g3", "b3", "f4", "Nc3", "e3", "d3"})
    for (const char* reply : {"e5", "d5", "c5", "Nf6", "g6", "b6", "f5", "Nc6", "e6", "d6"})
      many += game(std::string("1. ") + first + " " + reply + " *");
  create(game("1. e4 *"), 1, 1);
  const std::string before = read_text(path("book.dat"));
  write_text(path("many.pgn"), many);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 256;  // the book needs 488 bytes
        setrlimit(RLIMIT_FSIZE, &limit);
        if (freopen("/dev/null", "w", stdout) == nullptr) exit(3);
        bool ok = Book::create_from_pgn(path("book.dat"), path("many.pgn"), 2, 1);
        exit(ok ? 1 : fs::exists(path("book.dat.tmp")) ? 2 : 0);
      },
      testing::ExitedWithCode(0), "^Cannot write .*/book\\.dat: File too large\n$");
  EXPECT_EQ(read_text(path("book.dat")), before);
}

// A book of the same name that is open for reading keeps its contents: the
// new book replaces the file only when it is complete.
TEST_F(BookCreate, RecreatingAnOpenBookLeavesTheReaderIntact) {
  create(game("1. e4 *") + game("1. d4 *") + game("1. c4 *"), 1, 1);
  Book open_book(path("book.dat"));
  const uint32_t old_size = open_book.get_size();
  Board start(INITIAL_FEN);

  std::string pgn;
  for (int i = 0; i < 30; i++) pgn += game("1. Nf3 d5 2. g3 c5 3. Bg2 Nc6 *");
  create(pgn, 0, 1);
  EXPECT_NE(book_size(), old_size);

  BookEntry e;
  ASSERT_TRUE(open_book.lookup(start, e));
  EXPECT_EQ(e.nr_moves(), 3u);
  EXPECT_EQ(listing({}), (Listing{{"Nf3", 30}}));
  EXPECT_FALSE(fs::exists(path("book.dat.tmp")));
}

// The shipped collection, as the default book is built from it.
std::string collection() {
  std::vector<fs::path> files;
  for (const auto& f : fs::directory_iterator(fs::path(TW_SOURCE_DIR) / "data" / "games"))
    if (f.path().extension() == ".pgn") files.push_back(f.path());
  std::sort(files.begin(), files.end());
  std::string all;
  for (const auto& f : files) all += read_text(f) + "\n";
  return all;
}

// The games of the shipped collection that the reader takes, one text each.
std::vector<std::string> collection_games() {
  std::string all = collection();
  std::vector<std::string> games;
  for (size_t at = all.find("[Event "); at != std::string::npos;) {
    size_t next = all.find("\n[Event ", at + 1);
    std::string text =
        all.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at);
    FILE* fp = fmemopen(text.data(), text.size(), "r");
    PGN g;
    if (fp != nullptr && g.parse(fp)) games.push_back(text);
    if (fp != nullptr) fclose(fp);
    at = next == std::string::npos ? next : next + 1;
  }
  return games;
}

// A book of one game, or of ten, holds every move of them: each position
// is found and lists the move played from it.
TEST_F(BookCreate, SmallBooksHoldEveryMove) {
  std::vector<std::string> games = collection_games();
  ASSERT_GE(games.size(), 100u);
  std::vector<std::vector<std::string>> books;
  for (size_t i = 0; i < 40; i++) books.push_back({games[i]});
  for (size_t i = 0; i + 10 <= 100; i += 10)
    books.emplace_back(games.begin() + static_cast<long>(i),
                       games.begin() + static_cast<long>(i + 10));
  for (size_t k = 0; k < books.size(); k++) {
    SCOPED_TRACE(testing::Message() << "book " << k << " of " << books[k].size() << " games");
    std::string pgn;
    for (const std::string& g : books[k]) pgn += g + "\n";
    std::string out = create(pgn, 0, 1);
    unsigned long written = 0, collisions = 0;
    ASSERT_EQ(sscanf(last_line(out).c_str(), "%lu entries written, %lu", &written, &collisions), 2);
    EXPECT_EQ(collisions, 0u);
    Book book(path("book.dat"));
    for (const std::string& text : books[k]) {
      FILE* fp = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
      ASSERT_NE(fp, nullptr);
      PGN g;
      ASSERT_TRUE(g.parse(fp));
      fclose(fp);
      Board b = g.get_opening();
      for (const Move& m : g.get_moves()) {
        BookEntry e;
        ASSERT_TRUE(book.lookup(b, e)) << b.get_fen();
        bool listed = false;
        for (unsigned i = 0; i < e.nr_moves(); i++) listed = listed || e.moves[i] == m;
        // Four places: a position reached more often may list other moves.
        EXPECT_TRUE(listed || e.nr_moves() == BookEntry::MAX_MOVES)
            << b.get_fen() << " " << m.str();
        b.make_move(m);
      }
    }
  }
}

// Every position of the first ten plies whose moves were played at least
// twice is in the book with its most played moves, except the entries the
// creation reports as irresolvable collisions.
TEST_F(BookCreate, CollectionBookAnswersForItsPositions) {
  std::string pgn = collection();
  std::string out = create(pgn, 10, 2);
  std::string figures = figure(out, "Reading games: ");
  unsigned long read = 0, skipped = 0, written = 0, collisions = 0;
  ASSERT_EQ(sscanf(figures.c_str(), "%lu games read, %lu", &read, &skipped), 2) << figures;
  ASSERT_EQ(sscanf(last_line(out).c_str(), "%lu entries written, %lu", &written, &collisions), 2);
  // Every game is read, variations and all.
  EXPECT_EQ(read, 413u);
  EXPECT_EQ(skipped, 0u);

  // Depth 10: the positions at plies 0 to 9 give their moves (plies 1 to 10).
  write_text(path("all.pgn"), pgn);
  FILE* fp = fopen(path("all.pgn").c_str(), "r");
  ASSERT_NE(fp, nullptr);
  std::map<uint64_t, std::pair<Board, std::map<uint32_t, uint32_t>>> seen;
  unsigned long games = 0;
  while (!feof(fp)) {
    PGN g;
    if (!g.parse(fp)) continue;
    games++;
    Board b = g.get_opening();
    std::vector<Move> moves = g.get_moves();
    for (size_t i = 0; i < moves.size() && i < 10; i++) {
      auto& slot =
          seen.try_emplace(b.get_hashkey(), b, std::map<uint32_t, uint32_t>{}).first->second;
      slot.second[static_cast<uint32_t>(moves[i])]++;
      b.make_move(moves[i]);
    }
  }
  fclose(fp);
  EXPECT_EQ(games, read);

  Book book(path("book.dat"));
  unsigned long expected_entries = 0, missing = 0;
  for (auto& [key, pos] : seen) {
    std::vector<std::pair<uint32_t, uint32_t>> kept;  // (move, count), ascending moves
    for (auto& [m, n] : pos.second)
      if (n >= 2) kept.emplace_back(m, n);
    if (kept.empty()) continue;
    expected_entries++;
    std::stable_sort(kept.begin(), kept.end(),
                     [](auto& a, auto& b) { return a.second > b.second; });
    if (kept.size() > 4) kept.resize(4);
    BookEntry e;
    if (!book.lookup(pos.first, e)) {
      missing++;
      continue;
    }
    ASSERT_EQ(e.nr_moves(), kept.size()) << pos.first.get_fen();
    for (size_t i = 0; i < kept.size(); i++) {
      EXPECT_EQ(static_cast<uint32_t>(e.moves[i]), kept[i].first) << pos.first.get_fen();
      EXPECT_EQ(e.counts[i], kept[i].second) << pos.first.get_fen();
    }
  }
  EXPECT_EQ(figure(out, "Opening book will contain "),
            std::to_string(expected_entries) + " positions.");
  EXPECT_EQ(written + collisions, expected_entries);
  EXPECT_EQ(missing, collisions);
  BookEntry first;
  EXPECT_TRUE(book.lookup(Board(INITIAL_FEN), first));

  // Reproducible: the same collection gives the same bytes.
  std::string first_book = read_text(path("book.dat"));
  create(pgn, 10, 2);
  EXPECT_EQ(read_text(path("book.dat")), first_book);
}

}  // namespace
