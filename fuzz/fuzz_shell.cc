// Whole shell scripts: arbitrary bytes read by the shell as a command file,
// with the search held to a small depth. Commands that reach the file
// system or allocate tables of a size from the input are ignored, so the
// run stays inside the process. Afterwards the game's positions all pass the
// board checks and its history replays to its current position.
#include <cstring>

#include "fuzz_common.h"
#include "init.h"
#include "game/game.h"
#include "search/search.h"
#include "shell/shell.h"
#include "util/util.h"

static const char* const ignored[] = {
    "source", "solve", "loadgame", "savegame", "book", "bench",
    "hash", "pawnhash", "evalcache", "sd", "obey",
};

static bool saved_ignore[Shell::NUM_COMMANDS];

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  omp_set_num_threads(1);
  init();  // the program's own start-up: tables, evaluation team, stdio
  fuzz::init_once(false);
  // The shell falls back to standard input when the script ends.
  if (freopen("/dev/null", "r", stdin) == nullptr) abort();
  for (int i = 0; i < Shell::NUM_COMMANDS; i++) {
    for (const char* name : ignored)
      if (strcmp(Shell::commands[i].name, name) == 0) Shell::commands[i].ignore = true;
    saved_ignore[i] = Shell::commands[i].ignore;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  for (int i = 0; i < Shell::NUM_COMMANDS; i++) Shell::commands[i].ignore = saved_ignore[i];
  verbosity = 0;
  debuglevel = 0;
  use_color = false;

  FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (fp == nullptr) return 0;
  {
    Shell shell;
    shell.set_xboard(data[0] & 1);
    shell.set_hashsize(64 * 1024);
    shell.set_pawnhashsize(16 * 1024);
    shell.set_evalcachesize(16 * 1024);
    shell.search->set_depthlimit(2);
    shell.source_file(fp, "fuzz");
    shell.main();

    // A script ended by "quit" leaves its file open.
    bool open = shell.current_source.fp == fp;
    for (const Shell::source_t& s : shell.source_stack) open |= s.fp == fp;
    if (open) fclose(fp);

    const Game& game = *shell.game;
    const std::vector<GameEntry>& history = game.get_history();
    Board b = history.empty() ? game.get_current_board() : history.front().get_board();
    fuzz::check_position(b);
    for (const GameEntry& e : history) {
      const Board& at = e.get_board();
      fuzz::check_invariants(at);
      if (at.get_hashkey() != b.get_hashkey()) fuzz::fail("history does not replay", &at);
      Move m = e.get_move();
      if (!m.is_valid(at) || !m.is_legal(at)) fuzz::fail("history move not legal", &at, m.str());
      b = at;
      b.make_move(m);
    }
    const Board& now = game.get_current_board();
    if (now.get_hashkey() != b.get_hashkey()) fuzz::fail("current position is not the last move's", &now);
    fuzz::check_position(now);
  }
  return 0;
}
