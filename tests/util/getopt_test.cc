/*
 * Drives my_getopt_long and my_getopt over small command lines and compares the options returned,
 * the words left over and the messages on standard error. Most tests go through run(), which calls
 * the parser until it returns -1 and flattens the answers into one string such as "v x=on L=f".
 * The parser works through globals (my_optind, my_opterr, my_optarg, my_optopt), so my_optind is
 * set to 0 before each parse and two parses cannot be interleaved. Two tests call the parser
 * directly, because they need the option index or a silenced parser, which run() does not offer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "util/my_getopt.h"

namespace {

// The engine's own option set.
enum { O_HASH = 256, O_BOOK, O_NOBOOK, O_NAME, O_RC, O_SCRIPT, O_COLOR, O_EVAL, O_PAWN };
// Options with a short form return its letter, so both spellings look the same to the caller. The
// rest return values from 256 up, beyond any character code, and the row with a null name ends the
// table.
const my_option engine_options[] = {
    {"help", my_no_argument, nullptr, 'h'},
    {"version", my_no_argument, nullptr, 'V'},
    {"verbose", my_optional_argument, nullptr, 'v'},
    {"debug", my_optional_argument, nullptr, 'd'},
    {"logfile", my_required_argument, nullptr, 'L'},
    {"xboard", my_optional_argument, nullptr, 'x'},
    {"hashsize", my_required_argument, nullptr, O_HASH},
    {"book", my_required_argument, nullptr, O_BOOK},
    {"nobook", my_no_argument, nullptr, O_NOBOOK},
    {"name", my_required_argument, nullptr, O_NAME},
    {"rcfile", my_required_argument, nullptr, O_RC},
    {"script", my_required_argument, nullptr, O_SCRIPT},
    {"color", my_required_argument, nullptr, O_COLOR},
    {"evalcache", my_required_argument, nullptr, O_EVAL},
    {"pawnhashsize", my_required_argument, nullptr, O_PAWN},
    {nullptr, 0, nullptr, 0},
};
// One colon means a required argument, two an optional one that must be attached. Here -v and -d
// take no argument, although their long forms may.
const char* const SHORTS = "hVvdL:x::";

// One parse: what each call returned, with its argument ("-" for none).
struct Parse {
  // These strings own the characters that argv points to. A copied Parse would therefore have an
  // argv that still points into the original.
  std::vector<std::string> words;  // argv, reordered by the parser
  // Ends with a null pointer, as main's argv does, which rest() leaves out.
  std::vector<char*> argv;
  std::string results;  // e.g. "v x=on L=f"
  std::string err;
  // Index in argv of the first word that is not an option, taken when the parse has ended.
  int optind = 0;

  std::vector<std::string> rest() const {
    return std::vector<std::string>(argv.begin() + optind, argv.end() - 1);
  }
};

Parse run(std::vector<std::string> words, const char* shorts = SHORTS,
          const my_option* longs = engine_options) {
  Parse p;
  p.words = std::move(words);
  p.words.insert(p.words.begin(), "tarnwick");
  // The pointers are taken after the program name is inserted, because the insertion moves the
  // strings and would leave earlier pointers dangling.
  for (std::string& w : p.words) p.argv.push_back(w.data());
  p.argv.push_back(nullptr);
  int argc = (int)p.words.size();
  // The index is global and still holds the end of the previous parse, so it is reset here.
  my_optind = 0;
  my_opterr = 1;
  testing::internal::CaptureStderr();
  for (;;) {
    int c = my_getopt_long(argc, p.argv.data(), shorts, longs, nullptr);
    if (c == -1) break;
    if (!p.results.empty()) p.results += ' ';
    // Long-only options show as "#" and their distance from O_HASH: O_SCRIPT is 261 and becomes
    // "#5".
    if (c >= 256) p.results.append("#").append(std::to_string(c - 256));
    else if (c == 1) p.results += "1";
    else p.results += (char)c;
    // An empty argument is kept apart from none: "--logfile=" gives "L=", while an option without
    // an argument gives its letter alone.
    if (my_optarg != nullptr) p.results.append("=").append(my_optarg);
  }
  p.err = testing::internal::GetCapturedStderr();
  p.optind = my_optind;
  return p;
}

using Words = std::vector<std::string>;

class GetoptTest : public testing::Test {
 protected:
  // The variable turns off the reordering that most tests expect, so a value inherited from the
  // environment must go. Clearing it again in TearDown keeps one test's setting from reaching the
  // next.
  void SetUp() override { unsetenv("POSIXLY_CORRECT"); }
  void TearDown() override { unsetenv("POSIXLY_CORRECT"); }
};

// The options and the argument "f" move to the front, which gives -v --xboard=on -L f a b c d. The
// other words keep their order and start at index 5.
TEST_F(GetoptTest, PermutesNonOptionsBehindOptions) {
  Parse p = run({"a", "-v", "b", "--xboard=on", "c", "-L", "f", "d"});
  EXPECT_EQ(p.results, "v x=on L=f");
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(p.rest(), (Words{"a", "b", "c", "d"}));
}

TEST_F(GetoptTest, PosixlyCorrectStopsAtFirstNonOption) {
  setenv("POSIXLY_CORRECT", "1", 1);
  Parse p = run({"-v", "a", "-d"});
  EXPECT_EQ(p.results, "v");
  EXPECT_EQ(p.rest(), (Words{"a", "-d"}));
}

// The leading plus has the same effect as POSIXLY_CORRECT, without the environment: "-d" after "a"
// is left unparsed.
TEST_F(GetoptTest, PlusPrefixStopsAtFirstNonOption) {
  Parse p = run({"-v", "a", "-d"}, "+hVvdL:x::");
  EXPECT_EQ(p.results, "v");
  EXPECT_EQ(p.rest(), (Words{"a", "-d"}));
}

// With a leading minus nothing is moved. Each plain word comes back in its place as the value 1,
// with the word in my_optarg, so none is left over.
TEST_F(GetoptTest, MinusPrefixReturnsNonOptionsInOrder) {
  Parse p = run({"a", "-v", "b"}, "-hVvdL:x::");
  EXPECT_EQ(p.results, "1=a v 1=b");
  EXPECT_TRUE(p.rest().empty());
}

// The "--" itself is consumed. In the second parse "a" has been moved behind it and joins "-d",
// which is no longer read as an option.
TEST_F(GetoptTest, DoubleDashEndsOptions) {
  Parse p = run({"-v", "--", "-d", "x"});
  EXPECT_EQ(p.results, "v");
  EXPECT_EQ(p.rest(), (Words{"-d", "x"}));
  Parse q = run({"a", "-v", "--", "-d"});
  EXPECT_EQ(q.results, "v");
  EXPECT_EQ(q.rest(), (Words{"a", "-d"}));
}

TEST_F(GetoptTest, LoneDashIsANonOption) {
  Parse p = run({"-", "-v"});
  EXPECT_EQ(p.results, "v");
  EXPECT_EQ(p.rest(), (Words{"-"}));
}

TEST_F(GetoptTest, ShortForms) {
  struct Case {
    Words words;
    const char* results;
    Words rest;
  } cases[] = {
      {{"-vv"}, "v v", {}},
      {{"-vVd"}, "v V d", {}},
      {{"-Lfile"}, "L=file", {}},
      {{"-L", "file"}, "L=file", {}},
      {{"-vLfile", "x"}, "v L=file", {"x"}},
      {{"-xon"}, "x=on", {}},
      {{"-x", "on"}, "x", {"on"}},  // an optional argument must be attached
      {{"-L", "-v"}, "L=-v", {}},   // a required one takes the next word as it is
  };
  for (const Case& c : cases) {
    Parse p = run(c.words);
    EXPECT_EQ(p.results, c.results) << c.words[0];
    EXPECT_EQ(p.rest(), c.rest) << c.words[0];
    EXPECT_EQ(p.err, "");
  }
}

// A long name may be shortened as long as one option matches: "--e" can only be evalcache. A
// required argument may be attached with "=" or be the next word.
TEST_F(GetoptTest, LongFormsAndPrefixes) {
  struct Case {
    Words words;
    const char* results;
  } cases[] = {
      {{"--verbose"}, "v"},        {{"--verbose=3"}, "v=3"},
      {{"--verbose", "3"}, "v"},  // optional: not taken from the next word
      {{"--logfile", "f"}, "L=f"}, {{"--logfile=f"}, "L=f"},
      {{"--logfile="}, "L="},      {{"--scr=f"}, "#5=f"},
      {{"--scr", "f"}, "#5=f"},    {{"--hashsize=1M"}, "#0=1M"},
      {{"--hash=1M"}, "#0=1M"},    {{"--e", "8K"}, "#7=8K"},
      {{"--nob"}, "#2"},           {{"--x"}, "x"},
      {{"--xboard=off"}, "x=off"}, {{"--name", "X", "--book", "b.dat"}, "#3=X #1=b.dat"},
  };
  for (const Case& c : cases) {
    Parse p = run(c.words);
    EXPECT_EQ(p.results, c.results) << c.words[0];
    EXPECT_EQ(p.err, "") << c.words[0];
  }
}

// "--book" is also a prefix of "bookfile", but the full name wins. "--bookf" fits one entry, while
// "--boo" fits both and is refused.
TEST_F(GetoptTest, ExactMatchWinsOverPrefix) {
  const my_option longs[] = {
      {"book", my_no_argument, nullptr, 'b'},
      {"bookfile", my_required_argument, nullptr, 'f'},
      {nullptr, 0, nullptr, 0},
  };
  EXPECT_EQ(run({"--book"}, "", longs).results, "b");
  EXPECT_EQ(run({"--bookf=x"}, "", longs).results, "f=x");
  Parse p = run({"--boo"}, "", longs);
  EXPECT_EQ(p.results, "?");
  EXPECT_EQ(p.err, "tarnwick: option `--boo' is ambiguous\n");
}

// With a flag pointer in the table, the value 7 is stored there and the call returns 0. The last
// argument receives the option's position in the table.
TEST_F(GetoptTest, FlagOptionsStoreTheirValue) {
  int flag = 0;
  const my_option longs[] = {{"fast", my_no_argument, &flag, 7}, {nullptr, 0, nullptr, 0}};
  std::string w0 = "p", w1 = "--fast";
  char* argv[] = {w0.data(), w1.data(), nullptr};
  my_optind = 0;
  int index = -1;
  EXPECT_EQ(my_getopt_long(2, argv, "", longs, &index), 0);
  EXPECT_EQ(flag, 7);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(my_getopt_long(2, argv, "", longs, &index), -1);
}

// An unknown option is quoted as typed, but a recognised prefix is reported by its full name:
// "--nob=1" complains about `--nobook'. "--h" fits both help and hashsize. An error does not end
// the parse, as "-q" followed by "-v" shows.
TEST_F(GetoptTest, ErrorMessages) {
  struct Case {
    Words words;
    const char* results;
    const char* err;
  } cases[] = {
      {{"--frobnicate"}, "?", "tarnwick: unrecognized option `--frobnicate'\n"},
      {{"--frobnicate=1"}, "?", "tarnwick: unrecognized option `--frobnicate=1'\n"},
      {{"--h"}, "?", "tarnwick: option `--h' is ambiguous\n"},
      {{"--help=3"}, "?", "tarnwick: option `--help' doesn't allow an argument\n"},
      {{"--nob=1"}, "?", "tarnwick: option `--nobook' doesn't allow an argument\n"},
      {{"--logfile"}, "?", "tarnwick: option `--logfile' requires an argument\n"},
      {{"--rc"}, "?", "tarnwick: option `--rcfile' requires an argument\n"},
      {{"-q"}, "?", "tarnwick: illegal option -- q\n"},
      {{"-v:"}, "v ?", "tarnwick: illegal option -- :\n"},
      {{"-L"}, "?", "tarnwick: option requires an argument -- L\n"},
      {{"-q", "-v"}, "? v", "tarnwick: illegal option -- q\n"},
  };
  for (const Case& c : cases) {
    Parse p = run(c.words);
    EXPECT_EQ(p.results, c.results) << c.words[0];
    EXPECT_EQ(p.err, c.err) << c.words[0];
  }
}

// The leading colon makes a missing argument return ":" instead of "?". It also silences messages,
// including the one for an unknown option, even though run() sets my_opterr to 1.
TEST_F(GetoptTest, LeadingColonReportsMissingArgumentQuietly) {
  Parse p = run({"-L"}, ":hVvdL:x::");
  EXPECT_EQ(p.results, ":");
  EXPECT_EQ(p.err, "");
  Parse q = run({"--logfile"}, ":hVvdL:x::");
  EXPECT_EQ(q.results, ":");
  EXPECT_EQ(q.err, "");
  Parse r = run({"-q"}, ":hVvdL:x::");
  EXPECT_EQ(r.results, "?");
  EXPECT_EQ(r.err, "");
}

// Called directly because run() would switch messages back on. The caller can still learn the
// offending letter from my_optopt.
TEST_F(GetoptTest, OpterrZeroSilences) {
  std::string w0 = "p", w1 = "-q";
  char* argv[] = {w0.data(), w1.data(), nullptr};
  my_optind = 0;
  my_opterr = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(my_getopt(2, argv, "v"), '?');
  EXPECT_EQ(my_optopt, 'q');
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  my_opterr = 1;
}

TEST_F(GetoptTest, ShortOnlyInterface) {
  Parse p = run({"a", "-vv", "b"}, "v", nullptr);
  EXPECT_EQ(p.results, "v v");
  EXPECT_EQ(p.rest(), (Words{"a", "b"}));
  Parse q = run({"--verbose"}, "v", nullptr);  // without a table "--x" is a cluster of shorts
  // The eight characters after the first dash are read one by one: "-" is unknown, "v" is known,
  // and "erbose" gives six more errors.
  EXPECT_EQ(q.results, "? v ? ? ? ? ? ?");
}

}  // namespace
