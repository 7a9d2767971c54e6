// Setting and utility commands.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "game/clock.h"
#include "search/hash.h"
#include "search/search.h"
#include "shell/report.h"
#include "shell/shell.h"
#include "util/util.h"

// "verbose" and "debug": one numeric argument sets the level; no argument
// or several show it; a single argument that is no level is refused.
static void set_level(const std::vector<std::string>& tokens, std::atomic<int>& level,
                      const char* text) {
  // The level changes only when exactly one argument follows, so "debug 1 2" falls through and
  // shows the current level.
  if (tokens.size() == 2) {
    int value;
    // Negative numbers lie outside the range, and a refusal returns before the level is touched.
    if (!parse_int(tokens[1].c_str(), 0, INT_MAX, value)) {
      printf("Illegal argument to command '%s': %s\n", tokens[0].c_str(), tokens[1].c_str());
      return;
    }
    level = value;
  }
  // The text is used as the format string, so it must hold exactly one %d. The level is read back
  // from the atomic, which lets one line serve both setting and showing.
  printf(text, level.load());
}

void Shell::cmd_verbose() { set_level(tokens, verbosity, "Verbosity set to %d.\n"); }

void Shell::cmd_debug() { set_level(tokens, debuglevel, "Debug level set to %d.\n"); }

// Compares whole names, case included, and returns a pointer into the static table itself. What a
// caller changes in the row therefore lasts for the rest of the run and is seen by every user of
// the table. An unknown name gives nullptr, which callers must test.
static Shell::command_t* find_command(const std::string& name) {
  for (Shell::command_t& c : Shell::commands)
    if (name == c.name) return &c;
  return nullptr;
}

void Shell::cmd_ignore() {
  if (!check_args(1)) return;
  command_t* c = find_command(tokens[1]);
  if (c == nullptr) {
    printf("Error (unknown command): %s\n", tokens[1].c_str());
    return;
  }
  c->ignore = true;
  // An interface gets no confirmation, only the error for an unknown name.
  if (!xboard) printf("Ignoring command '%s' from now on.\n", tokens[1].c_str());
}

// Clears the flag that "ignore" sets. It does not ask whether the flag was set, so it also wakes a
// command whose row in the table starts out ignored.
void Shell::cmd_obey() {
  if (!check_args(1)) return;
  command_t* c = find_command(tokens[1]);
  if (c == nullptr) {
    printf("Error (unknown command): %s\n", tokens[1].c_str());
    return;
  }
  c->ignore = false;
  if (!xboard) printf("Won't ignore command '%s' anymore.\n", tokens[1].c_str());
}

void Shell::cmd_help() {
  printf("Available commands:\n");
  printf("\t<move>\t\tPlay move (coordinate notation or SAN)\n");
  // Rows without a handler and rows now ignored are left out, so the list changes after "ignore"
  // and "obey".
  for (const command_t& c : commands)
    if (c.handler != nullptr && !c.ignore) printf("\t%s\t\t%s\n", c.name, c.help);
}

void Shell::cmd_source() {
  if (!check_args(1)) return;
  std::string why;
  FILE* fp = open_for_reading(tokens[1].c_str(), "r", why, true);
  if (fp == nullptr) {
    // A command file that cannot be opened ends the whole program with status 1, unlike the other
    // errors here, which only return to the prompt.
    fprintf(stderr, "Cannot open %s for reading: %s\n", tokens[1].c_str(), why.c_str());
    // No search thread may outlive the exit.
    stop_background_search();
    exit(1);
  }
  // The stream is handed over without being closed here: the shell closes it at its end and then
  // resumes the source that was being read.
  source_file(fp, tokens[1].c_str());
}

// The line is rebuilt from its words with a single blank between them, so the original spacing is
// not kept. Without arguments an empty line is printed.
void Shell::cmd_echo() {
  std::string text;
  for (size_t i = 1; i < tokens.size(); i++) {
    if (i > 1) text += ' ';
    text += tokens[i];
  }
  // The text goes through %s, so a percent sign in it is printed as it stands.
  atomic_printf("%s\n", text.c_str());
}

// The texts of one of the three table commands.
struct TableTexts {
  const char* command;
  const char* cleared;
  const char* clear_disabled;
  // This one is a format with a single %s for the refused word. The other messages are printed as
  // plain text.
  const char* bad_size;
  const char* info_disabled;
  // Kept apart from clear_disabled because the wording may differ: the two pawn table texts differ
  // in a capital letter.
  const char* stats_disabled;
};

static const TableTexts hash_texts = {"hash",
                                      "Hash table cleared.\n",
                                      "Error: hash table is disabled\n",
                                      "Illegal value for hash table size: %s\n",
                                      "Hash table is disabled.\n",
                                      "Error: hash table is disabled\n"};
static const TableTexts pawnhash_texts = {"pawnhash",
                                          "Pawn hash table cleared.\n",
                                          "Error: pawn hash table is disabled\n",
                                          "Illegal value for pawn hash table size: %s\n",
                                          "Pawn hash table is disabled.\n",
                                          "Error: Pawn hash table is disabled\n"};
static const TableTexts evalcache_texts = {"evalcache",
                                           "Evaluation cache cleared.\n",
                                           "Error: evaluation cache is disabled\n",
                                           "Illegal value for evaluation cache size: %s\n",
                                           "Evaluation cache is disabled.\n",
                                           "Error: evaluation cache is disabled\n"};

// "clear", "size", "off", "info" and "stats" of any table; `table` may be
// nullptr (disabled). Returns false for a word it does not know.
template <class Table, class Size>
static bool table_command(Shell& shell, Table* table, void (Shell::*set_size)(Size),
                          const TableTexts& t) {
  // The caller must have made sure that a word follows the command, since it is read here without
  // a check.
  const std::string& word = shell.tokens[1];
  if (word == "clear") {
    if (table == nullptr) {
      printf("%s", t.clear_disabled);
      return true;
    }
    // A pondering or analysing search may be using the table, so it has to end before the entries
    // are wiped.
    shell.stop_background_search();
    table->clear();
    printf("%s", t.cleared);
  } else if (word == "size") {
    // A missing size still counts as a known word: check_args has already printed its message, and
    // returning false would add the usage text to it.
    if (!shell.check_args(2)) return true;
    int bytes;
    if (!parse_size(shell.tokens[2].c_str(), bytes)) {
      printf(t.bad_size, shell.tokens[2].c_str());
      return true;
    }
    // Reached only with a size that parsed, so a mistyped one leaves the background search running
    // and the table as it was.
    shell.stop_background_search();
    (shell.*set_size)(bytes);
  } else if (word == "off") {
    // Switching off is setting a size of 0, which is below one entry and so disables the table.
    shell.stop_background_search();
    (shell.*set_size)(0);
  } else if (word == "info") {
    if (table == nullptr) printf("%s", t.info_disabled);
    else print_info(*table, stdout);
  } else if (word == "stats") {
    if (table == nullptr) printf("%s", t.stats_disabled);
    else print_statistics(*table, stdout);
  } else {
    // Nothing has been printed or changed at this point; the caller answers with the usage text.
    return false;
  }
  return true;
}

static void table_usage(const char* command) {
  printf("Usage: %s clear\n", command);
  printf("       %s size <size>\n", command);
  printf("       %s off\n", command);
  printf("       %s info\n", command);
  printf("       %s stats\n", command);
}

void Shell::cmd_hash() {
  if (!check_args(1)) return;
  // The replacement scheme is handled here because table_command holds only what the three tables
  // have in common.
  if (tokens[1] == "replace") {
    if (!check_args(2)) return;
    if (hashtable == nullptr) {
      printf("Error: hash table is disabled\n");
      return;
    }
    // The search reads the scheme on every store.
    stop_background_search();
    if (!hashtable->set_replacement_scheme(tokens[2]))
      fprintf(stderr, "Invalid hash replacement scheme: %s\n", tokens[2].c_str());
    return;
  }
  // The template's Size is deduced from the setter: long long for set_hashsize, int for the two
  // smaller tables.
  if (!table_command(*this, hashtable.get(), &Shell::set_hashsize, hash_texts)) table_usage("hash");
}

void Shell::cmd_pawnhash() {
  if (!check_args(1)) return;
  if (!table_command(*this, pawnhashtable.get(), &Shell::set_pawnhashsize, pawnhash_texts))
    table_usage("pawnhash");
}

void Shell::cmd_evalcache() {
  if (!check_args(1)) return;
  if (!table_command(*this, evalcache.get(), &Shell::set_evalcachesize, evalcache_texts))
    table_usage("evalcache");
}

// "set searchparam time <hex>": the events that earn a search more time.
// Other names are taken without a word.
static void set_searchparam(Shell& shell, const std::string& name, const std::string& value) {
  if (name != "time") return;
  long long v = 0;
  // Read in base 16. The upper bound is the largest 32-bit value, so the cast below loses nothing:
  // "ff" is stored as 255 and echoed as 0xff.
  if (!parse_int(value.c_str(), 0, 0xffffffffLL, v, 16)) {
    printf("Illegal argument for parameter '%s': '%s'\n", name.c_str(), value.c_str());
    return;
  }
  shell.time_flags = (unsigned)v;
  printf("param_time = 0x%llx\n", (unsigned long long)v);
}

void Shell::cmd_set() {
  if (!check_args(1)) return;
  const std::string& what = tokens[1];
  if (what == "myname") {
    if (!check_args(2)) return;
    set_myname(tokens[2].c_str());
    printf("myname set to %s\n", tokens[2].c_str());
  } else if (what == "searchparam") {
    if (!check_args(3)) return;
    set_searchparam(*this, tokens[2], tokens[3]);
  } else if (what == "evalparam") {
    if (!check_args(3)) return;
    search->get_evaluator().set_param(tokens[2], tokens[3]);
  } else if (what == "multipv" || what == "skill" || what == "elo") {
    if (!check_args(2)) return;
    int n;
    if (what == "multipv") {
      if (!parse_int(tokens[2].c_str(), 1, (int)Search::MAX_LINES, n)) {
        printf("Illegal argument to 'set multipv': '%s' (a number from 1 to %u)\n",
               tokens[2].c_str(), Search::MAX_LINES);
        return;
      }
      search->set_multipv((unsigned)n);
      printf("multipv set to %d\n", n);
    } else if (what == "skill") {
      if (!parse_int(tokens[2].c_str(), 0, 20, n)) {
        printf("Illegal argument to 'set skill': '%s' (a number from 0 to 20)\n",
               tokens[2].c_str());
        return;
      }
      skill_level = n;
      // The last of "set skill" and "set elo" wins: a skill level lifts the Elo limit, and an Elo
      // switches the limit on.
      limit_strength = false;
      apply_strength();
      printf("skill set to %d\n", n);
    } else if (tokens[2] == "off") {
      // Only the switch is cleared. strength_elo keeps its number, and the engine goes back to the
      // stored skill level.
      limit_strength = false;
      apply_strength();
      printf("elo limit off\n");
    } else {
      if (!parse_int(tokens[2].c_str(), Search::MIN_ELO, Search::MAX_ELO, n)) {
        printf("Illegal argument to 'set elo': '%s' (a number from %d to %d, or off)\n",
               tokens[2].c_str(), Search::MIN_ELO, Search::MAX_ELO);
        return;
      }
      strength_elo = n;
      limit_strength = true;
      apply_strength();
      printf("elo set to %d\n", n);
    }
  } else {
    printf("Illegal argument to command 'set': '%s'\n", what.c_str());
  }
}

// Shows the stored settings. The skill is printed even while an Elo limit overrides it, whereas
// the Elo is shown as off unless the limit is on.
void Shell::cmd_get() {
  if (!check_args(1)) return;
  if (tokens[1] == "myname") printf("myname = %s\n", myname.c_str());
  else if (tokens[1] == "multipv") printf("multipv = %u\n", search->get_multipv());
  else if (tokens[1] == "skill") printf("skill = %d\n", skill_level);
  else if (tokens[1] == "elo") {
    if (limit_strength) printf("elo = %d\n", strength_elo);
    else printf("elo = off\n");
  } else printf("Illegal argument to command 'get': '%s'\n", tokens[1].c_str());
}

// "threads": no argument shows the count, one sets it (1 to the most the
// search runs); anything else is refused and changes nothing.
void Shell::cmd_threads() {
  if (tokens.size() == 1) {
    atomic_printf("Search threads: %u\n", get_search_threads());
    return;
  }
  int n;
  // The word count is tested first, so "threads 2 4" is refused as a whole and the message repeats
  // both words.
  if (tokens.size() > 2 || !parse_int(tokens[1].c_str(), 1, (int)Search::MAX_THREADS, n)) {
    std::string words = tokens[1];
    for (size_t i = 2; i < tokens.size(); i++) words += " " + tokens[i];
    atomic_printf("Illegal argument to command 'threads': %s (a number from 1 to %u)\n",
                  words.c_str(), Search::MAX_THREADS);
    return;
  }
  if (set_search_threads((unsigned)n))
    atomic_printf("Search threads set to %d from the next search.\n", n);
  else atomic_printf("Search threads set to %d.\n", n);
}

// xboard's "cores N": the most cores the engine may use. More than the
// search runs is the most it runs; a reply only for a refusal.
void Shell::cmd_cores() {
  if (!check_args(1)) return;
  // Read as long long so that a very large count is still a number to be lowered and not an error.
  long long n;
  if (!parse_int(tokens[1].c_str(), 1, LLONG_MAX, n)) {
    atomic_printf("Illegal argument to command 'cores': %s\n", tokens[1].c_str());
    return;
  }
  // The minimum is taken before the cast to unsigned. Done the other way round, 4294967297 would
  // wrap to 1 where unsigned has 32 bits.
  set_search_threads((unsigned)std::min<long long>(n, Search::MAX_THREADS));
}

// ---------------------------------------------------------------------------
// Settings an xboard interface shows in its engine settings dialog

namespace {

// The largest table an option or "memory" asks for, in MiB: sizes are kept
// in an int of bytes.
constexpr int MAX_TABLE_MIB = 2047;

// Rounds up, so a small table that is in use does not show as 0, the value for a disabled one: 1
// byte gives 1, 1048576 bytes give 1, and 1048577 give 2.
int mib_of(long long bytes) { return bytes <= 0 ? 0 : (int)((bytes + (1 << 20) - 1) >> 20); }

// The shift is done in long long, so it cannot overflow an int: 2047 gives 2146435072, which fits,
// while 2048 would give 2147483648 and is cut to INT_MAX.
int bytes_of(long long mib) {
  long long bytes = mib << 20;
  return bytes > INT_MAX ? INT_MAX : (int)bytes;
}

}  // namespace

// Each line carries the current value, and a spin also its least and greatest value. Names and
// ranges must agree with the tests in cmd_option, which compares the names exactly; a setting
// added here needs a branch there.
std::string Shell::option_features() const {
  std::string s;
  s += strprintf("feature option=\"Hash -spin %d 0 %d\"\n", mib_of(hash_bytes), MAX_TABLE_MIB);
  s += strprintf("feature option=\"Pawn Hash -spin %d 0 %d\"\n", mib_of(pawnhash_bytes),
                 MAX_TABLE_MIB);
  s += strprintf("feature option=\"Eval Cache -spin %d 0 %d\"\n", mib_of(evalcache_bytes),
                 MAX_TABLE_MIB);
  s += strprintf("feature option=\"BookFile -file %s\"\n", book_file.c_str());
  s += strprintf("feature option=\"OwnBook -check %d\"\n", own_book ? 1 : 0);
  s += strprintf("feature option=\"Move Overhead -spin %d 0 %d\"\n", Clock::get_move_overhead(),
                 Clock::MAX_MOVE_OVERHEAD);
  s += strprintf("feature option=\"MultiPV -spin %u 1 %u\"\n", search->get_multipv(),
                 Search::MAX_LINES);
  s += strprintf("feature option=\"Skill Level -spin %d 0 20\"\n", skill_level);
  s += strprintf("feature option=\"UCI_LimitStrength -check %d\"\n", limit_strength ? 1 : 0);
  s += strprintf("feature option=\"UCI_Elo -spin %d %d %d\"\n", strength_elo, Search::MIN_ELO,
                 Search::MAX_ELO);
  return s;
}

// The counter is raised before use, so starting from 0 the first game gets seed 1 and the next one
// 2.
void Shell::new_game_seed() { search->set_level_seed(++games_begun); }

// Must be called after any change to skill_level, limit_strength or strength_elo, as the search
// knows only the level made from them. A skill counts in hundreds, so 7 becomes level 700 and 20
// becomes 2000; with the limit on, the skill is not looked at.
void Shell::apply_strength() {
  search->set_level(limit_strength ? Search::level_of_elo(strength_elo) : skill_level * 100);
}

// "option NAME=VALUE": the interface sets one of the settings that
// option_features announces. A name may hold blanks; the value is all
// after the first "=".
void Shell::cmd_option() {
  if (!check_args(1)) return;
  // The words are joined again because a name may span several: "option Pawn Hash=16" arrives as
  // "Pawn" and "Hash=16" and is split below into "Pawn Hash" and "16".
  std::string text = tokens[1];
  for (size_t i = 2; i < tokens.size(); i++) text += " " + tokens[i];
  size_t eq = text.find('=');
  // Without an "=" the position is npos, so the whole text becomes the name and the value is left
  // empty.
  std::string name = text.substr(0, eq);
  std::string value = eq == std::string::npos ? "" : text.substr(eq + 1);
  // Returns nothing, so "return bad_value()" both reports the fault and leaves the handler before
  // any setting has changed.
  auto bad_value = [&] {
    atomic_printf("Error (bad value for option %s): %s\n", name.c_str(), value.c_str());
  };
  int n;
  if (name == "Hash" || name == "Pawn Hash" || name == "Eval Cache") {
    if (!parse_int(value.c_str(), 0, MAX_TABLE_MIB, n)) return bad_value();
    if (name == "Hash") set_hashsize(bytes_of(n));
    else if (name == "Pawn Hash") set_pawnhashsize(bytes_of(n));
    else set_evalcachesize(bytes_of(n));
  } else if (name == "Move Overhead") {
    if (!parse_int(value.c_str(), 0, Clock::MAX_MOVE_OVERHEAD, n)) return bad_value();
    Clock::set_move_overhead(n);
  } else if (name == "OwnBook") {
    if (value != "0" && value != "1") return bad_value();
    // The book is touched only when the state changes; repeating the current value does not open
    // the file again.
    if ((value == "1") != own_book) set_book(value == "1" ? book_file.c_str() : nullptr);
  } else if (name == "MultiPV") {
    if (!parse_int(value.c_str(), 1, (int)Search::MAX_LINES, n)) return bad_value();
    search->set_multipv((unsigned)n);
  } else if (name == "Skill Level") {
    if (!parse_int(value.c_str(), 0, 20, n)) return bad_value();
    // Unlike "set skill", this leaves limit_strength alone, since the interface has a separate
    // check box for it. While the limit is on, the new skill is only stored.
    skill_level = n;
    apply_strength();
  } else if (name == "UCI_LimitStrength") {
    if (value != "0" && value != "1") return bad_value();
    limit_strength = value == "1";
    apply_strength();
  } else if (name == "UCI_Elo") {
    if (!parse_int(value.c_str(), Search::MIN_ELO, Search::MAX_ELO, n)) return bad_value();
    // Takes effect at once only if the limit is on; otherwise the number waits for
    // UCI_LimitStrength.
    strength_elo = n;
    apply_strength();
  } else if (name == "BookFile") {
    if (value.empty()) return bad_value();
    // The file is kept for when the book is switched on.
    if (own_book) set_book(value.c_str());
    else book_file = value;
  } else {
    atomic_printf("Error (unknown option): %s\n", name.c_str());
  }
}

// "memory N": the interface's budget in MiB for all the tables, shared as
// the default sizes are: eight tenths for the transposition table, a tenth
// each for the pawn hash table and the evaluation cache.
void Shell::cmd_memory() {
  if (!check_args(1)) return;
  long long mib;
  // The bound is three tables of the largest size, 6141 MiB.
  if (!parse_int(tokens[1].c_str(), 0, 3LL * MAX_TABLE_MIB, mib)) {
    atomic_printf("Illegal argument to command 'memory': %s\n", tokens[1].c_str());
    return;
  }
  long long total = mib << 20;
  // The evaluation cache takes what the two divisions leave, so no byte is lost to rounding:
  // "memory 1" is 1048576 bytes, shared as 838860, 104857 and 104859.
  long long main = total * 8 / 10, pawn = total / 10, eval = total - main - pawn;
  // Needed for the main share, which passes INT_MAX from a budget of 2560 MiB on. What is cut off
  // is not given to the other tables.
  auto clamp = [](long long b) { return b > INT_MAX ? INT_MAX : (int)b; };
  set_hashsize(clamp(main));
  set_pawnhashsize(clamp(pawn));
  set_evalcachesize(clamp(eval));
}
