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
#include "search/search.h"
#include "search/transposition_table.h"
#include "shell/report.h"
#include "shell/shell.h"
#include "util/util.h"

// "verbose" and "debug": one numeric argument sets the level; no argument
// or several show it; a single argument that is no level is refused.
static void set_level(const std::vector<std::string>& tokens, std::atomic<int>& level,
                      const char* text) {
  if (tokens.size() == 2) {
    int value;
    if (!parse_int(tokens[1].c_str(), 0, INT_MAX, value)) {
      printf("Illegal argument to command '%s': %s\n", tokens[0].c_str(), tokens[1].c_str());
      return;
    }
    level = value;
  }
  printf(text, level.load());
}

void Shell::cmd_verbose() { set_level(tokens, verbosity, "Verbosity set to %d.\n"); }

void Shell::cmd_debug() { set_level(tokens, debuglevel, "Debug level set to %d.\n"); }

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
  if (!xboard) printf("Ignoring command '%s' from now on.\n", tokens[1].c_str());
}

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
  for (const command_t& c : commands)
    if (c.handler != nullptr && !c.ignore) printf("\t%s\t\t%s\n", c.name, c.help);
}

void Shell::cmd_source() {
  if (!check_args(1)) return;
  std::string why;
  FILE* fp = open_for_reading(tokens[1].c_str(), "r", why, true);
  if (fp == nullptr) {
    fprintf(stderr, "Cannot open %s for reading: %s\n", tokens[1].c_str(), why.c_str());
    // No search thread may outlive the exit.
    stop_background_search();
    exit(1);
  }
  source_file(fp, tokens[1].c_str());
}

void Shell::cmd_echo() {
  std::string text;
  for (size_t i = 1; i < tokens.size(); i++) {
    if (i > 1) text += ' ';
    text += tokens[i];
  }
  atomic_printf("%s\n", text.c_str());
}

// The texts of one of the three table commands.
struct TableTexts {
  const char* command;
  const char* cleared;
  const char* clear_disabled;
  const char* bad_size;
  const char* info_disabled;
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
static bool table_command(Shell& shell, const std::vector<std::string>& tokens, Table* table,
                          bool (Shell::*set_size)(Size), const TableTexts& t) {
  const std::string& word = tokens[1];
  if (word == "clear") {
    if (table == nullptr) {
      printf("%s", t.clear_disabled);
      return true;
    }
    shell.stop_background_search();
    table->clear();
    printf("%s", t.cleared);
  } else if (word == "size") {
    if (!shell.check_args(2)) return true;
    int bytes;
    if (!parse_size(tokens[2].c_str(), bytes)) {
      printf(t.bad_size, tokens[2].c_str());
      return true;
    }
    shell.stop_background_search();
    (shell.*set_size)(bytes);
  } else if (word == "off") {
    shell.stop_background_search();
    (shell.*set_size)(0);
  } else if (word == "info") {
    if (table == nullptr) printf("%s", t.info_disabled);
    else print_info(*table, stdout);
  } else if (word == "stats") {
    if (table == nullptr) printf("%s", t.stats_disabled);
    else print_statistics(*table, stdout);
  } else {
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
  if (!table_command(*this, tokens, hashtable.get(), &Shell::set_hashsize, hash_texts))
    table_usage("hash");
}

void Shell::cmd_pawnhash() {
  if (!check_args(1)) return;
  if (!table_command(*this, tokens, pawnhashtable.get(), &Shell::set_pawnhashsize, pawnhash_texts))
    table_usage("pawnhash");
}

void Shell::cmd_evalcache() {
  if (!check_args(1)) return;
  if (!table_command(*this, tokens, evalcache.get(), &Shell::set_evalcachesize, evalcache_texts))
    table_usage("evalcache");
}

// "set searchparam time <hex>": the events that earn a search more time.
// Other names are taken without a word.
static void set_searchparam(unsigned& time_flags, const std::string& name,
                            const std::string& value) {
  if (name != "time") return;
  long long v = 0;
  if (!parse_int(value.c_str(), 0, 0xffffffffLL, v, 16)) {
    printf("Illegal argument for parameter '%s': '%s'\n", name.c_str(), value.c_str());
    return;
  }
  time_flags = (unsigned)v;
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
    set_searchparam(time_flags, tokens[2], tokens[3]);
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
      limit_strength = false;
      apply_strength();
      printf("skill set to %d\n", n);
    } else if (tokens[2] == "off") {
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
  long long n;
  if (!parse_int(tokens[1].c_str(), 1, LLONG_MAX, n)) {
    atomic_printf("Illegal argument to command 'cores': %s\n", tokens[1].c_str());
    return;
  }
  set_search_threads((unsigned)std::min<long long>(n, Search::MAX_THREADS));
}

// ---------------------------------------------------------------------------
// Playing strength

Shell::Strength Shell::strength() const {
  return Strength{skill_level, limit_strength, strength_elo};
}

void Shell::set_strength(const Strength& s) {
  skill_level = s.skill_level;
  limit_strength = s.limit;
  strength_elo = s.elo;
  apply_strength();
}

void Shell::new_game_seed() { search->set_level_seed(++games_begun); }

void Shell::apply_strength() {
  search->set_level(limit_strength ? Search::level_of_elo(strength_elo) : skill_level * 100);
}
