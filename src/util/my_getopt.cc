/*
 * Hands back one option per call and keeps its place between calls in globals, so two scans cannot
 * be interleaved. my_getopt_long steps to a new word once the current cluster is used up, then
 * passes a word beginning with "--" to long_option or takes one short option character itself.
 * Under PERMUTE it skips non-options, and exchange later rotates them behind the options, so argv
 * is modified and my_optind ends at the first of them. my_getopt runs the same scan without a
 * long-option table.
 */
#include "util/my_getopt.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char* my_optarg = nullptr;
int my_optind = 1;
int my_opterr = 1;
int my_optopt = '?';

namespace {

enum Ordering { REQUIRE_ORDER, PERMUTE, RETURN_IN_ORDER };

bool initialized = false;
Ordering ordering = PERMUTE;
char* nextchar = nullptr;  // rest of the current option cluster
// argv[first_nonopt, last_nonopt) are non-options already skipped.
int first_nonopt = 1;
int last_nonopt = 1;

bool is_nonoption(const char* word) { return word[0] != '-' || word[1] == '\0'; }

// Moves the skipped non-options behind the options scanned since.
void exchange(char** argv) {
  // For "prog a b -v" the call comes with first_nonopt 1, last_nonopt 3 and my_optind 4: the words
  // become "-v a b" and the skipped range becomes [2, 4). Both groups keep their inner order.
  std::rotate(argv + first_nonopt, argv + last_nonopt, argv + my_optind);
  first_nonopt += my_optind - last_nonopt;
  last_nonopt = my_optind;
}

int long_option(int argc, char** argv, const char* prog, const my_option* longopts, int* longindex,
                bool print, bool colon) {
  char* name_end = nextchar;
  while (*name_end && *name_end != '=') name_end++;
  size_t namelen = (size_t)(name_end - nextchar);

  const my_option* found = nullptr;
  int index = -1;
  bool exact = false, ambiguous = false;
  for (int i = 0; longopts[i].name != nullptr; i++) {
    const my_option* p = &longopts[i];
    if (strncmp(p->name, nextchar, namelen) != 0) continue;
    if (strlen(p->name) == namelen) {
      found = p;
      index = i;
      exact = true;
      break;
    }
    // A prefix such as "--ver" fits both "verbose" and "version". That is an error unless the
    // entries agree in has_arg, flag and val, when the first one stands. An exact name ends the
    // loop and overrides an ambiguity already noted.
    if (found == nullptr) {
      found = p;
      index = i;
    } else if (found->has_arg != p->has_arg || found->flag != p->flag || found->val != p->val) {
      ambiguous = true;
    }
  }

  if (ambiguous && !exact) {
    if (print) fprintf(stderr, "%s: option `%s' is ambiguous\n", prog, argv[my_optind]);
    nextchar += strlen(nextchar);
    my_optind++;
    my_optopt = 0;
    return '?';
  }
  if (found == nullptr) {
    if (print) fprintf(stderr, "%s: unrecognized option `%s'\n", prog, argv[my_optind]);
    nextchar += strlen(nextchar);
    my_optind++;
    my_optopt = 0;
    return '?';
  }

  my_optind++;
  if (*name_end) {
    if (found->has_arg != my_no_argument) {
      my_optarg = name_end + 1;
    } else {
      if (print)
        fprintf(stderr, "%s: option `--%s' doesn't allow an argument\n", prog, found->name);
      nextchar += strlen(nextchar);
      my_optopt = found->val;
      return '?';
    }
  } else if (found->has_arg == my_required_argument) {
    if (my_optind < argc) {
      // The next word is taken as the argument whatever it looks like, even with a leading '-'.
      my_optarg = argv[my_optind++];
    } else {
      if (print) fprintf(stderr, "%s: option `--%s' requires an argument\n", prog, found->name);
      nextchar += strlen(nextchar);
      my_optopt = found->val;
      return colon ? ':' : '?';
    }
  }
  nextchar += strlen(nextchar);
  if (longindex != nullptr) *longindex = index;
  if (found->flag != nullptr) {
    *found->flag = found->val;
    return 0;
  }
  return found->val;
}

}  // namespace

int my_getopt_long(int argc, char** argv, const char* optstring, const my_option* longopts,
                   int* longindex) {
  my_optarg = nullptr;
  if (my_optind == 0 || !initialized) {
    if (my_optind == 0) my_optind = 1;
    first_nonopt = last_nonopt = my_optind;
    nextchar = nullptr;
    if (optstring[0] == '-') ordering = RETURN_IN_ORDER;
    else if (optstring[0] == '+' || getenv("POSIXLY_CORRECT") != nullptr) ordering = REQUIRE_ORDER;
    else ordering = PERMUTE;
    initialized = true;
  }
  const char* shorts = optstring;
  if (*shorts == '-' || *shorts == '+') shorts++;
  bool colon = *shorts == ':';
  if (colon) shorts++;
  bool print = my_opterr != 0 && !colon;
  const char* prog = argc > 0 ? argv[0] : "";

  if (nextchar == nullptr || *nextchar == '\0') {
    // Step to the next word, first moving skipped non-options out of the way.
    if (last_nonopt > my_optind) last_nonopt = my_optind;
    // A caller may have moved my_optind back; exchange needs first_nonopt <= last_nonopt <=
    // my_optind.
    if (first_nonopt > my_optind) first_nonopt = my_optind;
    if (ordering == PERMUTE) {
      if (first_nonopt != last_nonopt && last_nonopt != my_optind) exchange(argv);
      else if (last_nonopt != my_optind) first_nonopt = my_optind;
      while (my_optind < argc && is_nonoption(argv[my_optind])) my_optind++;
      last_nonopt = my_optind;
    }
    if (my_optind != argc && strcmp(argv[my_optind], "--") == 0) {
      // With "prog a -- -b" the exchange also moves "--" ahead of "a". What follows counts as
      // non-options, so the range becomes [2, 4) and my_optind is set back to 2 below, at "a".
      my_optind++;
      if (first_nonopt != last_nonopt && last_nonopt != my_optind) exchange(argv);
      else if (first_nonopt == last_nonopt) first_nonopt = my_optind;
      last_nonopt = argc;
      my_optind = argc;
    }
    if (my_optind >= argc) {
      if (first_nonopt != last_nonopt) my_optind = first_nonopt;
      nextchar = nullptr;
      return -1;
    }
    if (is_nonoption(argv[my_optind])) {
      if (ordering == REQUIRE_ORDER) return -1;
      my_optarg = argv[my_optind++];
      return 1;
    }
    if (longopts != nullptr && argv[my_optind][1] == '-') {
      nextchar = argv[my_optind] + 2;
      return long_option(argc, argv, prog, longopts, longindex, print, colon);
    }
    nextchar = argv[my_optind] + 1;
  }

  // A short option, possibly one of a cluster such as -vv.
  char c = *nextchar++;
  const char* decl = strchr(shorts, c);
  // The word is finished with its last character. Where text remains, the argument branches below
  // take it and advance my_optind themselves, so the word is counted once.
  if (*nextchar == '\0') my_optind++;
  if (decl == nullptr || c == ':') {
    if (print) fprintf(stderr, "%s: illegal option -- %c\n", prog, c);
    my_optopt = c;
    return '?';
  }
  if (decl[1] == ':') {
    if (decl[2] == ':') {
      // Optional argument: only when attached (-xon).
      if (*nextchar != '\0') {
        my_optarg = nextchar;
        my_optind++;
      }
    } else if (*nextchar != '\0') {
      my_optarg = nextchar;
      my_optind++;
    } else if (my_optind >= argc) {
      if (print) fprintf(stderr, "%s: option requires an argument -- %c\n", prog, c);
      my_optopt = c;
      c = colon ? ':' : '?';
    } else {
      my_optarg = argv[my_optind++];
    }
    nextchar = nullptr;
  }
  // Without the cast, a byte such as 0xff could come back as -1 on platforms with signed char and
  // look like the end of the options.
  return (unsigned char)c;
}

int my_getopt(int argc, char** argv, const char* optstring) {
  return my_getopt_long(argc, argv, optstring, nullptr, nullptr);
}
