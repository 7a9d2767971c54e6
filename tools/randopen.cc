// Opening lines for self-play data: every line of a PGN file of openings,
// `copies` times, each followed by a few random quiet moves (no capture,
// no move to a square the opponent attacks), so that games at a fixed
// depth, which repeat themselves from the same position, spread out:
//
//   tarnwick-randopen [-n copies] [-k min max] [-s seed] OPENINGS.pgn > OUT.pgn
//
// The lines are written in standard algebraic notation with result "*".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/movelist.h"
#include "game/pgn.h"
#include "init.h"

// A whole number from the command line; anything else gives -1.
static int number(const char* text) {
  char* end;
  long v = strtol(text, &end, 10);
  return *text != 0 && *end == 0 && v >= 0 && v <= 1000000 ? (int)v : -1;
}

int main(int argc, char** argv) {
  int copies = 4, kmin = 2, kmax = 6, arg = 1;
  int seed = 1;
  while (arg < argc && argv[arg][0] == '-') {
    if (!strcmp(argv[arg], "-n") && arg + 1 < argc) copies = number(argv[++arg]);
    else if (!strcmp(argv[arg], "-s") && arg + 1 < argc) seed = number(argv[++arg]);
    else if (!strcmp(argv[arg], "-k") && arg + 2 < argc) {
      kmin = number(argv[++arg]);
      kmax = number(argv[++arg]);
    } else break;
    arg++;
  }
  if (arg + 1 != argc || copies < 1 || seed < 0 || kmin < 0 || kmax < kmin) {
    fprintf(stderr, "Usage: %s [-n copies] [-k min max] [-s seed] OPENINGS.pgn\n", argv[0]);
    return 1;
  }
  init();
  FILE* fp = fopen(argv[arg], "r");
  if (fp == nullptr) {
    fprintf(stderr, "tarnwick-randopen: cannot open %s\n", argv[arg]);
    return 1;
  }
  std::mt19937 rng((unsigned)seed);
  for (;;) {
    PGN pgn;
    bool ok = pgn.parse(fp);
    if (!pgn.found_game()) break;
    if (!ok && pgn.get_moves().empty()) continue;
    for (int c = 0; c < copies; c++) {
      Board b = pgn.get_opening();
      std::string text;
      int ply = 0;
      auto add = [&](Move m) {
        if (ply % 2 == 0) text += std::to_string(ply / 2 + 1) + ". ";
        text += m.san(b) + " ";
        b.make_move(m);
        ply++;
      };
      for (Move m : pgn.get_moves()) add(m);
      const int extra = kmin + (int)(rng() % (unsigned)(kmax - kmin + 1));
      for (int i = 0; i < extra; i++) {
        Movelist list;
        b.generate_noncaptures(list);
        std::vector<Move> quiet;
        for (unsigned j = 0; j < (unsigned)list.size(); j++) {
          Board next = b;
          next.make_move(list.moves[j]);
          if (!next.is_legal() || next.is_attacked(list.moves[j].to(), next.get_side())) continue;
          quiet.push_back(list.moves[j]);
        }
        if (quiet.empty()) break;
        add(quiet[rng() % quiet.size()]);
      }
      printf(
          "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n"
          "[Black \"?\"]\n[Result \"*\"]\n\n%s*\n\n",
          text.c_str());
    }
  }
  fclose(fp);
  return 0;
}
