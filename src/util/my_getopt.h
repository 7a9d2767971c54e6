// A self-contained getopt / getopt_long: argument permutation, POSIXLY_CORRECT,
// "--", unambiguous long-option prefixes, and the program's own error texts.
#ifndef TARNWICK_UTIL_MY_GETOPT_H
#define TARNWICK_UTIL_MY_GETOPT_H

enum { my_no_argument = 0, my_required_argument = 1, my_optional_argument = 2 };

struct my_option {
  const char* name;
  int has_arg;  // my_no_argument, my_required_argument, my_optional_argument
  int* flag;    // when set, *flag = val and the parser returns 0
  int val;
};

extern char* my_optarg;  // argument of the option just returned, or nullptr
extern int my_optind;    // index of the next word; set to 0 to restart scanning
extern int my_opterr;    // 0 silences the error messages
extern int my_optopt;    // the failing option character (0 for long options)

// As getopt_long: returns the option character (or the long option's val),
// '?' on an error, ':' for a missing argument when `optstring` begins with ':',
// 1 for a non-option with a leading '-' in `optstring`, -1 at the end. The
// words of argv are reordered so that non-options follow the options; after
// -1, argv[my_optind..argc) are the non-options.
int my_getopt_long(int argc, char** argv, const char* optstring, const my_option* longopts,
                   int* longindex);
int my_getopt(int argc, char** argv, const char* optstring);

#endif
