// Opening lines drawn from a Polyglot book, for matches from openings that
// neither the tuning nor the duel's own lines have seen:
//
//   tarnwick-booklines [-d plies] [-n lines] [-s seed] [-m share]
//                      [-x GAMES.pgn]... BOOK.bin > OUT.pgn
//
// Each line is a walk from the start position, every move drawn from the
// book's moves with probability weight / total weight, leaving out moves
// below `share` percent of the position's total weight (rare sidelines are
// often blunders kept in a book by accident). A walk that leaves the book
// before `plies` plies is dropped, and so is one whose last position is
// already taken: by an earlier line, or by any position in the first
// plies + 8 plies of the games of a -x file. The lines are written in
// standard algebraic notation with result "*"; the Event tag numbers them.
// Exit status 1 when the book gives fewer distinct lines than asked for
// (those it gave are written).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "board/board.h"
#include "game/pgn.h"
#include "game/polyglot_book.h"
#include "init.h"

static const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A whole number from the command line; anything else gives -1.
static int number(const char* text) {
  char* end;
  long v = strtol(text, &end, 10);
  return *text != 0 && *end == 0 && v >= 0 && v <= 1000000 ? (int)v : -1;
}

// Adds the keys of the positions at plies 0..plies of every game of the
// file; false when it cannot be read.
static bool exclude_games(const char* name, int plies, std::unordered_set<uint64_t>& keys) {
  FILE* fp = fopen(name, "r");
  if (fp == nullptr) return false;
  for (;;) {
    PGN pgn;
    bool ok = pgn.parse(fp);
    if (!pgn.found_game()) break;
    if (!ok && pgn.get_moves().empty()) continue;
    Board b = pgn.get_opening();
    keys.insert(b.get_hashkey());
    int ply = 0;
    for (Move m : pgn.get_moves()) {
      if (ply++ >= plies) break;
      b.make_move(m);
      keys.insert(b.get_hashkey());
    }
  }
  fclose(fp);
  return true;
}

int main(int argc, char** argv) {
  int plies = 10, count = 64, seed = 1, share = 5, arg = 1;
  std::vector<const char*> excluded;
  while (arg < argc && argv[arg][0] == '-') {
    if (!strcmp(argv[arg], "-d") && arg + 1 < argc) plies = number(argv[++arg]);
    else if (!strcmp(argv[arg], "-n") && arg + 1 < argc) count = number(argv[++arg]);
    else if (!strcmp(argv[arg], "-s") && arg + 1 < argc) seed = number(argv[++arg]);
    else if (!strcmp(argv[arg], "-m") && arg + 1 < argc) share = number(argv[++arg]);
    else if (!strcmp(argv[arg], "-x") && arg + 1 < argc) excluded.push_back(argv[++arg]);
    else break;
    arg++;
  }
  if (arg + 1 != argc || plies < 1 || count < 1 || seed < 0 || share < 0 || share > 100) {
    fprintf(stderr,
            "Usage: %s [-d plies] [-n lines] [-s seed] [-m share] [-x GAMES.pgn]... BOOK.bin\n",
            argv[0]);
    return 1;
  }
  init();
  std::unordered_set<uint64_t> taken;
  for (const char* name : excluded)
    if (!exclude_games(name, plies + 8, taken)) {
      fprintf(stderr, "tarnwick-booklines: cannot read %s\n", name);
      return 1;
    }
  FILE* fp = fopen(argv[arg], "rb");
  if (fp == nullptr) {
    fprintf(stderr, "tarnwick-booklines: cannot open %s\n", argv[arg]);
    return 1;
  }
  fseek(fp, 0, SEEK_END);
  const long long length = ftell(fp);
  const std::string why = PolyglotBook::check(fp, length);
  if (!why.empty()) {
    fprintf(stderr, "tarnwick-booklines: %s: %s\n", argv[arg], why.c_str());
    fclose(fp);
    return 1;
  }
  PolyglotBook book(fp, length);
  std::mt19937 rng((unsigned)seed);
  std::vector<PolyglotBook::Choice> moves;
  int made = 0;
  // Enough tries for a book that holds fewer distinct lines than asked for.
  for (long tries = 0; made < count && tries < 1000L * count; tries++) {
    Board b(START_FEN);
    std::string text;
    int ply = 0;
    for (; ply < plies; ply++) {
      if (!book.lookup(b, moves)) break;
      unsigned total = 0;
      for (const auto& c : moves) total += c.second;
      unsigned kept = 0;
      for (auto& c : moves) {
        if (c.second * 100u < total * (unsigned)share) c.second = 0;
        kept += c.second;
      }
      if (kept == 0) break;
      unsigned pick = (unsigned)(rng() % kept);
      Move m = moves[0].first;
      for (const auto& c : moves) {
        if (pick < c.second) {
          m = c.first;
          break;
        }
        pick -= c.second;
      }
      if (ply % 2 == 0) text += std::to_string(ply / 2 + 1) + ". ";
      text += m.san(b) + " ";
      b.make_move(m);
    }
    if (book.is_dropped()) break;
    if (ply < plies || !taken.insert(b.get_hashkey()).second) continue;
    made++;
    printf(
        "[Event \"book line %d\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
        "[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]\n\n%s*\n\n",
        made, text.c_str());
  }
  fclose(fp);
  if (book.is_dropped()) return 1;
  if (made < count) {
    fprintf(stderr, "tarnwick-booklines: only %d distinct lines\n", made);
    return 1;
  }
  return 0;
}
