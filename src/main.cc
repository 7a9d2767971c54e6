// Program entry: options, banner, start-up files and the shell.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "init.h"
#include "search/search.h"
#include "shell/shell.h"
#include "shell/uci.h"
#include "util/my_getopt.h"
#include "util/util.h"

#if defined(__x86_64__) || defined(_M_X64)
#define PLATFORM_NAME "x64"
#elif defined(__aarch64__)
#define PLATFORM_NAME "arm64"
#elif defined(__i386__)
#define PLATFORM_NAME "x86"
#else
#define PLATFORM_NAME "unknown"
#endif

// Where "cmake --install" puts the default book: relative to the binary's
// directory, and as an absolute path for when the binary's path is unknown.
#ifndef TARNWICK_BIN_TO_DATA
#define TARNWICK_BIN_TO_DATA "../share/tarnwick"
#endif
#ifndef TARNWICK_DATADIR
#define TARNWICK_DATADIR "/usr/local/share/tarnwick"
#endif

#ifndef TARNWICK_COMPILER_NAME
#define TARNWICK_COMPILER_NAME "unknown"
#endif
#ifndef TARNWICK_COMPILER_VERSION
#define TARNWICK_COMPILER_VERSION ""
#endif

static void print_version() { printf("%s %s (%s)\n", PRODUCT_NAME, VERSION_STRING, BUILD_DATE); }

static void print_copyright() {
  printf("%s\n", COPYRIGHT_LINE);
  printf("This is free software under the MIT licence; there is NO warranty.\n");
}

static void print_info() {
  printf("Platform: %s\n", PLATFORM_NAME);
  printf("Compiler: %s %s\n", TARNWICK_COMPILER_NAME, TARNWICK_COMPILER_VERSION);
}

static void usage(const char* prog) {
  print_version();
  print_copyright();
  printf("\nUsage: %s [options]\n\n", prog);
  printf("Options:\n");
  printf("  -h | --help           Display usage information\n");
  printf("  -V | --version        Display version information\n");
  printf("  -v | --verbose[=N]    Increase verbosity\n");
  printf("  -d | --debug[=N]      Increase debug level\n");
  printf("  -L | --logfile FILE   Specify log file name (log will be appended)\n");
  printf("  -x | --xboard         Start in xboard mode\n");
  printf("       --book FILE      Specify file name of opening book (default: %s)\n", DEFAULT_BOOK);
  printf("       --nobook         Disable opening book\n");
  printf("       --hashsize SIZE  Set size of main hash table (default: %s)\n", DEFAULT_HASHSIZE);
  printf("       --pawnhashsize SIZE  Set size of pawn hash table (default: %s)\n",
         DEFAULT_PAWNHASHSIZE);
  printf("       --evalcache SIZE\tSet size of evaluation cache (default: %s)\n",
         DEFAULT_EVALCACHESIZE);
  printf("       --threads N      Set number of search threads (default: 1)\n");
  printf("       --rcfile FILE    Read initial commands from FILE\n");
  printf("       --script FILE    Same as --rcfile (deprecated)\n");
  printf("       --name NAME      Set the engine's name shown to interfaces\n");
  printf("       --color WHEN     Colour the board and prompt: on, off or auto (default: off)\n");
  printf(
      "\nThese are only the most general options. See documentation for a complete\n"
      "list of supported command line options, and a detailed description of them.\n\n");
  printf("Manual page: man 6 tarnwick (doc/tarnwick.6 in the source tree)\n");
  printf("Web page: %s\n", WEB_PAGE);
  printf("Please report any bugs and suggestions to %s.\n", CONTACT_ADDRESS);
}

enum {
  OPT_HASHSIZE = 256,
  OPT_BOOK,
  OPT_NOBOOK,
  OPT_NAME,
  OPT_RCFILE,
  OPT_SCRIPT,
  OPT_COLOR,
  OPT_EVALCACHE,
  OPT_PAWNHASHSIZE,
  OPT_THREADS,
};

static const my_option long_options[] = {
    {"help", my_no_argument, nullptr, 'h'},
    {"version", my_no_argument, nullptr, 'V'},
    {"verbose", my_optional_argument, nullptr, 'v'},
    {"debug", my_optional_argument, nullptr, 'd'},
    {"logfile", my_required_argument, nullptr, 'L'},
    {"xboard", my_optional_argument, nullptr, 'x'},
    {"hashsize", my_required_argument, nullptr, OPT_HASHSIZE},
    {"book", my_required_argument, nullptr, OPT_BOOK},
    {"nobook", my_no_argument, nullptr, OPT_NOBOOK},
    {"name", my_required_argument, nullptr, OPT_NAME},
    {"rcfile", my_required_argument, nullptr, OPT_RCFILE},
    {"script", my_required_argument, nullptr, OPT_SCRIPT},
    {"color", my_required_argument, nullptr, OPT_COLOR},
    {"evalcache", my_required_argument, nullptr, OPT_EVALCACHE},
    {"pawnhashsize", my_required_argument, nullptr, OPT_PAWNHASHSIZE},
    {"threads", my_required_argument, nullptr, OPT_THREADS},
    {nullptr, 0, nullptr, 0},
};

// The default book when --book names none: book.dat in the current
// directory, else the one installed with the program, found from where the
// binary is (so that a moved or staged installation finds its own), or
// under the prefix it was built for when the binary's path is unknown.
// None of them there: book.dat, which then fails to open with the reason.
static std::string default_book() {
  auto exists = [](const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  if (exists(DEFAULT_BOOK)) return DEFAULT_BOOK;
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    std::filesystem::path installed =
        std::filesystem::path(exe).parent_path() / TARNWICK_BIN_TO_DATA / DEFAULT_BOOK;
    if (exists(installed.lexically_normal().string())) return installed.lexically_normal().string();
  } else {
    std::string installed = TARNWICK_DATADIR "/" DEFAULT_BOOK;
    if (exists(installed)) return installed;
  }
  return DEFAULT_BOOK;
}

// "true"/"on"/"yes" -> 1, "false"/"off"/"no" -> 0, "auto" -> 2, else -1.
static int parse_bool_word(const char* word) {
  static const char* const on[] = {"true", "on", "yes"};
  static const char* const off[] = {"false", "off", "no"};
  for (const char* w : on)
    if (strcmp(word, w) == 0) return 1;
  for (const char* w : off)
    if (strcmp(word, w) == 0) return 0;
  if (strcmp(word, "auto") == 0) return 2;
  return -1;
}

// Reads a table size; a bad or negative one ends the program.
static int table_size(const char* text, const char* what) {
  int bytes;
  if (!parse_size(text, bytes)) {
    printf("Error: Illegal value for %s: %s\n", what, text);
    exit(1);
  }
  return bytes;
}

// -v and -d: one more without a value, else the value given.
static bool level_option(const char* text, std::atomic<int>& level, const char* option) {
  int value = level + 1;
  if (text != nullptr && !parse_int(text, 0, INT_MAX, value)) {
    fprintf(stderr, "Illegal argument to option %s: %s\n", option, text);
    return false;
  }
  level = value;
  return true;
}

int main(int argc, char** argv) {
  const char* logfile_name = nullptr;
  const char* xboard_word = "auto";  // nullptr: -x without a value, on
  const char* hashsize = DEFAULT_HASHSIZE;
  const char* pawnhashsize = DEFAULT_PAWNHASHSIZE;
  const char* evalcachesize = DEFAULT_EVALCACHESIZE;
  const char* bookname = DEFAULT_BOOK;
  bool book_named = false;  // by --book or --nobook
  const char* name = nullptr;
  const char* rcfile = nullptr;
  const char* color_word = "off";
  int threads = 1;

  // Step 1: options.
  for (;;) {
    int c = my_getopt_long(argc, argv, "hVvdL:x::", long_options, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'h': usage(argv[0]); return 0;
      case 'V': print_version(); return 0;
      case 'v':
        if (!level_option(my_optarg, verbosity, "--verbose")) return 1;
        break;
      case 'd':
        if (!level_option(my_optarg, debuglevel, "--debug")) return 1;
        break;
      case 'L': logfile_name = my_optarg; break;
      case 'x': xboard_word = my_optarg; break;
      case OPT_HASHSIZE: hashsize = my_optarg; break;
      case OPT_BOOK:
        bookname = my_optarg;
        book_named = true;
        break;
      case OPT_NOBOOK:
        bookname = nullptr;
        book_named = true;
        break;
      case OPT_NAME: name = my_optarg; break;
      case OPT_SCRIPT:
        printf("Warning: option --script is deprecated. Use --rcfile.\n");
        rcfile = my_optarg;
        break;
      case OPT_RCFILE: rcfile = my_optarg; break;
      case OPT_COLOR: color_word = my_optarg; break;
      case OPT_EVALCACHE: evalcachesize = my_optarg; break;
      case OPT_PAWNHASHSIZE: pawnhashsize = my_optarg; break;
      case OPT_THREADS:
        if (!parse_int(my_optarg, 1, (int)Search::MAX_THREADS, threads)) {
          fprintf(stderr, "Illegal argument to option --threads: %s (1 to %u)\n", my_optarg,
                  Search::MAX_THREADS);
          return 1;
        }
        break;
      case '?': usage(argv[0]); return 1;
      default: BUG("getopt_long() returned %d", c);
    }
  }

  // A UCI interface says so in its first line. It is read before anything
  // is written, so that in UCI mode every line but the protocol's can go to
  // standard error. A user at a terminal gets the banner at once.
  std::string first_line;
  bool have_first_line = false;
  bool first_line_too_long = false;
  bool uci = false;
  if (!is_terminal(stdin)) {
    have_first_line = read_first_line(first_line, first_line_too_long);
    uci = have_first_line && is_uci_handshake(first_line);
    if (uci && !redirect_stdout_for_uci()) {
      fprintf(stderr, "Cannot set up the output of UCI mode: %s\n", strerror(errno));
      return 1;
    }
  }

  // Step 2: banner.
  print_version();
  print_copyright();
  printf("\n");
  print_info();
  printf("\n");

  // Steps 3 and 4: diagnostics.
  if (debuglevel != 0) {
    debug_print_compiletime_config();
    debug_print_storagesizes();
    printf("\n");
  }
  if (verbosity != 0 || debuglevel != 0) {
    printf("Verbosity set to %u.\n", (unsigned)verbosity);
    printf("Debug level set to %u.\n", (unsigned)debuglevel);
    printf("\n");
  }

  // Step 5: log.
  if (logfile_name != nullptr) {
    printf("Logging to %s\n", logfile_name);
    open_log(logfile_name);
  }

  // Step 6: xboard mode.
  bool xboard = true;
  if (uci) {
    xboard = false;
  } else if (xboard_word != nullptr) {
    int v = parse_bool_word(xboard_word);
    if (v < 0) {
      fprintf(stderr, "Illegal argument to option --xboard: %s\n", xboard_word);
      return 1;
    }
    xboard = v == 1 || (v == 2 && !is_terminal(stdout));
    if (v == 2 && xboard) printf("stdout is not a terminal, enabling xboard mode.\n");
  }

  // Step 7: colour.
  int v = parse_bool_word(color_word);
  if (v < 0) {
    fprintf(stderr, "Illegal argument to option --color: %s\n", color_word);
    return 1;
  }
  use_color = v == 1 || (v == 2 && is_terminal(stdout));

  // Step 8: the attack tables, the keys and the streams.
  init();

  // Steps 9 and 10: the shell and its tables.
  Shell* shell = new Shell();
  shell->set_myname(name);
  shell->set_xboard(xboard);
  const std::string found_book = book_named ? "" : default_book();
  shell->set_book(book_named ? bookname : found_book.c_str());
  shell->set_hashsize(table_size(hashsize, "hash table size"));
  shell->set_pawnhashsize(table_size(pawnhashsize, "pawn hash size"));
  shell->set_evalcachesize(table_size(evalcachesize, "evaluation cache size"));
  shell->search->set_threads((unsigned)threads);

  // Steps 11 and 12: start-up files; the last pushed is read first.
  if (rcfile != nullptr) {
    std::string why;
    FILE* fp = open_for_reading(rcfile, "r", why, true);
    if (fp == nullptr) {
      fprintf(stderr, "Cannot open %s for reading: %s\n", rcfile, why.c_str());
      delete shell;
      return 1;
    }
    shell->source_file(fp, rcfile);
  }
  // No start-up file is no fault; one that cannot be read is told.
  if (access("tarnwick.rc", F_OK) == 0) {
    std::string why;
    if (FILE* fp = open_for_reading("tarnwick.rc", "r", why, true))
      shell->source_file(fp, "tarnwick.rc");
    else fprintf(stderr, "Cannot open tarnwick.rc for reading: %s\n", why.c_str());
  }

  // Read commands until "quit" or the end of input, in the protocol the
  // first line chose, then close the log.
  if (uci) {
    shell->run_startup_files();
    run_uci(*shell, stdin);
  } else {
    if (have_first_line) shell->set_first_line(first_line, first_line_too_long);
    shell->main();
  }
  delete shell;
  fini();
  return 0;
}
