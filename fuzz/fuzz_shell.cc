// Whole shell scripts: arbitrary bytes read by the shell as a command file,
// with the search held to a small depth. The same bytes are also the file
// "input.txt" in a private directory, so "loadgame input.txt", "solve
// input.txt" and "book create book.dat input.txt 10 1" read them as PGN, EPD
// or book source; while the script runs, fopen opens only the names below in
// that directory, so nothing outside it is read or written. Commands that
// would allocate tables of a size from the input, run benchmarks, or end the
// program on a missing file ("source") are ignored. Afterwards the game's
// positions all pass the board checks and its history replays to its current
// position. TARNWICK_FUZZ_THREADS=N (1 to Search::MAX_THREADS), read once,
// runs "threads N" before every script, for the parallel search.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fuzz_common.h"
#include "game/game.h"
#include "init.h"
#include "search/search.h"
#include "shell/shell.h"
#include "util/util.h"

static const char* const ignored[] = {
    "source", "bench", "hash", "pawnhash", "evalcache", "sd", "obey",
};

static const char* const allowed_files[] = {"input.txt", "output.pgn", "book.dat"};
static bool sandbox = false;
static char scratch[] = "/tmp/tarnwick-fuzz-shell-XXXXXX";
static char home[4096];  // libFuzzer's own paths may be relative to it

// Every fopen of the process comes here; while a script runs, only the
// files above, by plain name in the private directory.
extern "C" FILE* fopen(const char* path, const char* mode) {
  using fopen_t = FILE* (*)(const char*, const char*);
  static fopen_t real = reinterpret_cast<fopen_t>(dlsym(RTLD_NEXT, "fopen"));
  if (sandbox) {
    bool ok = false;
    for (const char* name : allowed_files) ok |= strcmp(path, name) == 0;
    if (!ok) {
      errno = ENOENT;
      return nullptr;
    }
  }
  return real(path, mode);
}

static bool saved_ignore[Shell::NUM_COMMANDS];
static std::string threads_word;  // "threads" argument of every script; empty: none

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  omp_set_num_threads(1);
  init();  // the program's own start-up: tables, evaluation team, stdio
  fuzz::init_once(false);
  // The shell falls back to standard input when the script ends.
  if (freopen("/dev/null", "r", stdin) == nullptr) abort();
  if (mkdtemp(scratch) == nullptr || getcwd(home, sizeof(home)) == nullptr) abort();
  atexit([] {
    for (const char* name : allowed_files) unlink((std::string(scratch) + "/" + name).c_str());
    rmdir(scratch);
  });
  if (const char* word = getenv("TARNWICK_FUZZ_THREADS")) {
    int n;
    if (!parse_int(word, 1, (int)Search::MAX_THREADS, n)) {
      fprintf(stderr, "TARNWICK_FUZZ_THREADS must be a number from 1 to %u, not '%s'\n",
              Search::MAX_THREADS, word);
      exit(2);
    }
    threads_word = word;
  }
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

  if (chdir(scratch) != 0) abort();
  for (const char* name : allowed_files) unlink(name);
  FILE* in = fopen("input.txt", "wb");
  if (in == nullptr || fwrite(data, 1, size, in) != size) abort();
  fclose(in);
  if (chdir(home) != 0) abort();

  FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (fp == nullptr) return 0;
  {
    Shell shell;
    shell.set_xboard(data[0] & 1);
    shell.set_hashsize(64 * 1024);
    shell.set_pawnhashsize(16 * 1024);
    shell.set_evalcachesize(16 * 1024);
    shell.depth_limit = 2;
    // "new" lifts the depth limit; the node limit stays and keeps every
    // search short.
    shell.node_limit = 1000;
    if (!threads_word.empty()) {
      shell.tokens = {"threads", threads_word};
      shell.cmd_threads();
    }
    shell.source_file(fp, "fuzz");
    if (chdir(scratch) != 0) abort();
    sandbox = true;
    shell.main();
    sandbox = false;
    if (chdir(home) != 0) abort();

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
    if (now.get_hashkey() != b.get_hashkey())
      fuzz::fail("current position is not the last move's", &now);
    fuzz::check_position(now);
  }
  return 0;
}
