// Perft counts against the published figures, and a walk through the move
// tree that checks every position it meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "board/board.h"

namespace {

struct PerftRow {
  std::string name;
  std::string fen;
  int depth;
  uint64_t nodes;
};

// perft960.tsv holds Chess960 positions: twenty-four start positions by
// their Scharnagl numbers and the awkward castles (king beside its rook,
// the king landing on the rook's square, king or rook already on its
// target, two rooks on one side of the king, an attack the rook's square
// shielded), counted by Stockfish with UCI_Chess960 on.
std::vector<PerftRow> read_rows(const char* file = TW_TESTDATA "/perft.tsv") {
  std::vector<PerftRow> rows;
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    PerftRow row;
    std::string depth, nodes;
    if (!std::getline(fields, row.name, '\t') || !std::getline(fields, row.fen, '\t') ||
        !std::getline(fields, depth, '\t') || !std::getline(fields, nodes, '\t'))
      continue;
    row.depth = std::stoi(depth);
    row.nodes = std::stoull(nodes);
    rows.push_back(row);
  }
  return rows;
}

// The distinct positions of the table, in file order.
std::vector<PerftRow> positions(const char* file = TW_TESTDATA "/perft.tsv") {
  std::vector<PerftRow> out;
  for (const PerftRow& row : read_rows(file))
    if (out.empty() || out.back().fen != row.fen) out.push_back(row);
  return out;
}

// Legality by make-and-test, as the search decides it.
uint64_t perft(const Board& board, int depth) {
  if (depth == 0) return 1;
  Movelist list;
  board.generate_moves(list, true);
  uint64_t nodes = 0;
  for (unsigned i = 0; i < list.size(); i++) {
    Board child = board;
    child.make_move(list[i]);
    if (child.is_legal()) nodes += perft(child, depth - 1);
  }
  return nodes;
}

// Rows up to this many leaves run here; the deeper ones belong to the
// benchmark (tarnwick-perft --suite). The checked builds (sanitizers, no
// optimisation) run some thirty times slower, so they walk a smaller tree.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
const uint64_t TEST_NODE_LIMIT = 200000;
const uint64_t TEST_NODE_LIMIT_960 = 200000;
const int WALK_DEPTH = 2;
#else
const uint64_t TEST_NODE_LIMIT = 1000000;
// The start positions to depth 5; the awkward ones' depth 5 belongs to the
// benchmark.
const uint64_t TEST_NODE_LIMIT_960 = 10000000;
const int WALK_DEPTH = 3;
#endif

TEST(Perft, PublishedCounts) {
  std::vector<PerftRow> rows = read_rows();
  ASSERT_GT(rows.size(), 100u);
  std::set<std::string> covered;
  for (const PerftRow& row : rows) {
    if (row.nodes > TEST_NODE_LIMIT) continue;
    Board b;
    ASSERT_TRUE(b.parse_fen(row.fen)) << row.fen;
    EXPECT_EQ(perft(b, row.depth), row.nodes) << row.name << " depth " << row.depth;
    covered.insert(row.name);
  }
  for (const PerftRow& row : rows) EXPECT_TRUE(covered.count(row.name)) << row.name;
}

std::set<uint32_t> as_set(const Movelist& list) {
  std::set<uint32_t> out;
  for (unsigned i = 0; i < list.size(); i++) out.insert(list[i]);
  return out;
}

// Variants of a move that must be valid exactly when the generator makes
// them: other flags, captured pieces, piece fields and destinations.
std::vector<Move> variants(Move m) {
  std::vector<Move> out;
  for (unsigned flags : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 16u, 32u})
    out.push_back(Move(m.from(), m.to(), m.promote_to(), m.cap_ptype(), flags));
  for (int cap = 0; cap < 8; cap++)
    out.push_back(Move(m.from(), m.to(), m.promote_to(), cap, m.flags()));
  for (int piece = 0; piece < 8; piece++)
    out.push_back(Move(m.from(), m.to(), piece, m.cap_ptype(), m.flags()));
  for (int d : {-9, -8, -7, -1, 1, 7, 8, 9, 16, -16})
    if (m.to() + d >= 0 && m.to() + d < 64)
      out.push_back(Move(m.from(), m.to() + d, m.promote_to(), m.cap_ptype(), m.flags()));
  return out;
}

struct WalkStats {
  int nodes = 0;
  int checks = 0;
  int mates = 0;
  int stalemates = 0;
};

// Every node: the invariants and keys against a board built from scratch,
// the FEN round trip, the generators' agreement with each other and with
// the move checks, and the escapes against the full legal list. Near the
// root also the validity of mangled moves and the notation round trips.
void walk(const Board& b, int depth, int ply, WalkStats& stats) {
  stats.nodes++;
  std::string why;
  ASSERT_TRUE(b.check_invariants(&why)) << b.get_fen() << ": " << why;
  Board parsed;
  ASSERT_TRUE(parsed.parse_fen(b.get_fen(), nullptr, b.is_chess960())) << b.get_fen();
  ASSERT_EQ(parsed.get_fen(), b.get_fen());
  ASSERT_EQ(parsed.get_hashkey(), b.get_hashkey()) << b.get_fen();
  ASSERT_EQ(parsed.get_pawn_hashkey(), b.get_pawn_hashkey()) << b.get_fen();
  ASSERT_EQ(parsed.get_material(WHITE), b.get_material(WHITE));
  ASSERT_EQ(parsed.get_material(BLACK), b.get_material(BLACK));

  Movelist all, captures, quiet;
  b.generate_moves(all);
  b.generate_captures(captures);
  b.generate_noncaptures(quiet);
  ASSERT_EQ(all.size(), captures.size() + quiet.size());
  for (unsigned i = 0; i < captures.size(); i++) {
    ASSERT_EQ(all[i], captures[i]);
    ASSERT_TRUE(captures[i].is_capture() || captures[i].is_enpassant() ||
                captures[i].is_promotion());
  }
  for (unsigned i = 0; i < quiet.size(); i++) {
    ASSERT_EQ(all[captures.size() + i], quiet[i]);
    ASSERT_EQ(quiet[i].flags() & (Move::CAPTURE | Move::ENPASSANT | Move::PROMOTION), 0u);
  }
  std::set<uint32_t> pseudo = as_set(all);
  ASSERT_EQ(pseudo.size(), all.size()) << "duplicate moves in " << b.get_fen();
  // Without bishop and rook promotions the list only loses those.
  Movelist fewer;
  b.generate_captures(fewer, false);
  for (unsigned i = 0; i < fewer.size(); i++) {
    ASSERT_TRUE(pseudo.count(fewer[i]));
    ASSERT_FALSE(fewer[i].is_promotion() &&
                 (fewer[i].promote_to() == BISHOP || fewer[i].promote_to() == ROOK));
  }

  Movelist legal = all;
  legal.filter_illegal(b);
  std::set<uint32_t> legal_moves = as_set(legal);
  for (unsigned i = 0; i < all.size(); i++) {
    Move m = all[i];
    ASSERT_TRUE(b.is_valid_move(m)) << b.get_fen() << " " << m.str();
    ASSERT_EQ(b.is_legal_move(m), legal_moves.count(m) == 1) << b.get_fen() << " " << m.str();
    if (ply <= 1) {
      for (Move v : variants(m)) {
        ASSERT_EQ(b.is_valid_move(v), pseudo.count(v) == 1)
            << b.get_fen() << " " << v.str() << " " << std::hex << (uint32_t)v;
      }
    }
  }

  Movelist escapes;
  b.generate_escapes(escapes);
  if (b.in_check()) {
    stats.checks++;
    std::set<uint32_t> escape_set = as_set(escapes);
    ASSERT_EQ(escape_set.size(), escapes.size()) << "duplicate escapes in " << b.get_fen();
    escapes.filter_illegal(b);
    ASSERT_EQ(as_set(escapes), legal_moves) << b.get_fen();
  } else {
    ASSERT_EQ(escapes.size(), 0u);
  }
  ASSERT_EQ(b.is_mate(), b.in_check() && legal.size() == 0);
  ASSERT_EQ(b.is_stalemate(), !b.in_check() && legal.size() == 0);
  stats.mates += b.is_mate();
  stats.stalemates += b.is_stalemate();

  for (unsigned i = 0; i < legal.size(); i++) {
    Move m = legal[i];
    Board child = b;
    child.make_move(m);
    if (ply <= 1) {
      std::string san = m.san(b);
      ASSERT_EQ(b.parse_move_1(san), m) << b.get_fen() << " " << san;
      ASSERT_EQ(b.parse_move_1(b.move_text(m)), m) << b.get_fen() << " " << b.move_text(m);
      ASSERT_EQ(b.parse_move_1(m.san(b, SAN_NO_CHECK)), m)
          << b.get_fen() << " " << m.san(b, SAN_NO_CHECK);
      bool checks = child.in_check();
      ASSERT_EQ(san.back() == '+' || san.back() == '#', checks) << san;
      ASSERT_EQ(san.back() == '#', child.is_mate()) << san;
      if (ply == 0) {
        ASSERT_EQ(b.parse_move(b.move_text(m)), m) << b.get_fen() << " " << b.move_text(m);
        ASSERT_EQ(b.parse_move(san), m) << b.get_fen() << " " << san;
      }
    }
    if (depth > 1) walk(child, depth - 1, ply + 1, stats);
  }
}

TEST(Perft, WalkChecksEveryPosition) {
  WalkStats stats;
  for (const PerftRow& row : positions()) {
    SCOPED_TRACE(row.name);
    Board b;
    ASSERT_TRUE(b.parse_fen(row.fen));
    walk(b, WALK_DEPTH, 0, stats);
    if (HasFatalFailure()) return;
  }
  // The table's positions reach checks, mates and stalemates, so those
  // paths were walked too.
  EXPECT_GT(stats.nodes, 500);
  EXPECT_GT(stats.checks, 10);
  EXPECT_GT(stats.mates, 0);
  EXPECT_GT(stats.stalemates, 0);
}

TEST(Perft960, StockfishCounts) {
  const std::vector<PerftRow> rows = read_rows(TW_TESTDATA "/perft960.tsv");
  ASSERT_GE(rows.size(), 100u);
  int start_positions_at_5 = 0;
  for (const PerftRow& row : rows) {
    if (row.nodes > TEST_NODE_LIMIT_960) continue;
    Board b;
    ASSERT_TRUE(b.parse_fen(row.fen, nullptr, true)) << row.fen;
    EXPECT_EQ(perft(b, row.depth), row.nodes) << row.name << " depth " << row.depth;
    start_positions_at_5 += row.depth == 5 && row.name.rfind("sp", 0) == 0;
  }
  if (TEST_NODE_LIMIT_960 >= 10000000) {
    EXPECT_GE(start_positions_at_5, 20);
  }
}

TEST(Perft960, WalkChecksEveryPosition) {
  WalkStats stats;
  for (const PerftRow& row : positions(TW_TESTDATA "/perft960.tsv")) {
    SCOPED_TRACE(row.name);
    Board b;
    ASSERT_TRUE(b.parse_fen(row.fen, nullptr, true));
    walk(b, WALK_DEPTH, 0, stats);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(stats.nodes, 500);
}

}  // namespace
