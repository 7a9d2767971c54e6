// Every position of the games of PGN files with the move played there, one
// line each, for scripts that pick positions by who played and how the
// game ended (tools/movequality.py):
//
//   tarnwick-gamefens FILE.pgn...
//
// Tab-separated fields: game number (counting from 1 over all files),
// White, Black, Result, ply (0 for the game's first position), FEN, and
// the move played in coordinate notation ("e2e4", "e7e8q", "e1g1").
// A game that does not read to its end gives the moves read before the
// fault; exit status 1 when a file cannot be opened.
#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "game/pgn.h"
#include "init.h"

// Tags go into tab-separated fields: tabs and line ends become blanks.
static std::string field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "Usage: %s FILE.pgn...\n", argv[0]);
    return 1;
  }
  init();
  int status = 0;
  long game = 0;
  for (int arg = 1; arg < argc; arg++) {
    FILE* fp = fopen(argv[arg], "r");
    if (fp == nullptr) {
      fprintf(stderr, "tarnwick-gamefens: cannot open %s\n", argv[arg]);
      status = 1;
      continue;
    }
    for (;;) {
      PGN pgn;
      pgn.parse(fp);
      if (!pgn.found_game()) break;
      game++;
      const std::string head = std::to_string(game) + "\t" + field(pgn.get_tag("White")) + "\t" +
                               field(pgn.get_tag("Black")) + "\t" + field(pgn.get_tag("Result"));
      Board b = pgn.get_opening();
      int ply = 0;
      for (Move m : pgn.get_moves()) {
        printf("%s\t%d\t%s\t%s\n", head.c_str(), ply++, b.get_fen().c_str(), m.str().c_str());
        b.make_move(m);
      }
    }
    fclose(fp);
  }
  return status;
}
