/*
 * Pins down the text parsers, the string formatter, the table storage and the line reader at their
 * limits. The parser tests run through tables of cases and preset the result with a marker value,
 * so a refused text must also leave the caller's variable alone. The formatter tests sit on both
 * sides of its length limit and capture standard output to see whether a warning came. The line
 * reader is first driven from strings through a byte-producing lambda, then from a real stream.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "util/table.h"
#include "util/util.h"

namespace {

struct SizeCase {
  const char* text;
  bool ok;
  int bytes;
};

TEST(ParseSize, Table) {
  // The limits sit at INT_MAX = 2147483647: 2047M is 2146435072 and fits, 2048M is 2147483648 and
  // is one too many. The longest inputs catch wrapped arithmetic: 18446744073709551617 is 2^64 + 1
  // and would come out as 1 in 64 bits, and 9223372036854775807M overflows only when the suffix is
  // applied.
  const SizeCase cases[] = {
      {"32M", true, 33554432},
      {"4M", true, 4194304},
      {"4K", true, 4096},
      {"100", true, 100},
      {"0", true, 0},
      {"0M", true, 0},
      {"007K", true, 7168},
      {"2047M", true, 2047 * 1048576},
      {"2097151K", true, 2097151 * 1024},
      {"2147483647", true, INT_MAX},
      // Nothing but digits and one suffix letter.
      {"abc", false, 0},
      {"", false, 0},
      {"M", false, 0},
      {"K", false, 0},
      {"-", false, 0},
      {"12abc", false, 0},
      {"12MB", false, 0},
      {"32m", false, 0},
      {"32k", false, 0},
      {"1.5M", false, 0},
      {"1MM", false, 0},
      {"M1", false, 0},
      {" 32M", false, 0},
      {"32M ", false, 0},
      {"+32M", false, 0},
      {"0x10", false, 0},
      // No negative sizes, nothing beyond an int.
      {"-1M", false, 0},
      {"-1", false, 0},
      {"2048M", false, 0},
      {"2097152K", false, 0},
      {"2147483648", false, 0},
      {"99999999999999999999", false, 0},
      {"99999999999999999999M", false, 0},
      {"9223372036854775807M", false, 0},
      {"18446744073709551617", false, 0},
  };
  for (const SizeCase& c : cases) {
    int bytes = 12345;
    bool ok = parse_size(c.text, bytes);
    EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    // The assertion macro expands to a complete if/else of its own, so the else on the next line
    // belongs to the test of c.ok.
    if (c.ok) EXPECT_EQ(bytes, c.bytes) << '"' << c.text << '"';
    else EXPECT_EQ(bytes, 12345) << "size changed on failure for \"" << c.text << '"';
  }
}

// Both bounds are inclusive: with a maximum of 10, "10" passes and "11" does not. The value given
// in a refused row is not compared.
struct IntCase {
  const char* text;
  long long min, max;
  int base;
  bool ok;
  long long value;
};

TEST(ParseInt, Table) {
  const long long MAX = LLONG_MAX, MIN = LLONG_MIN;
  // LLONG_MIN has no positive counterpart, so its row fails for a parser that reads the digits
  // first and negates afterwards. In base 16 a sign is refused even where the range would allow
  // the value, as "+1" shows, and the last row has 18 digits, 72 bits.
  const IntCase cases[] = {
      {"0", 0, 10, 10, true, 0},
      {"10", 0, 10, 10, true, 10},
      {"11", 0, 10, 10, false, 0},
      {"-1", 0, 10, 10, false, 0},
      {"-1", -5, 5, 10, true, -1},
      {"+7", 0, 10, 10, true, 7},
      {"-0", 0, 10, 10, true, 0},
      {"0007", 0, 10, 10, true, 7},
      {"", 0, 10, 10, false, 0},
      {"-", -5, 5, 10, false, 0},
      {"+", 0, 5, 10, false, 0},
      {"12abc", 0, 100, 10, false, 0},
      {"abc", 0, 100, 10, false, 0},
      {"1.5", 0, 100, 10, false, 0},
      {"1e3", 0, 10000, 10, false, 0},
      {" 1", 0, 10, 10, false, 0},
      {"1 ", 0, 10, 10, false, 0},
      {"--1", -5, 5, 10, false, 0},
      {"0x10", 0, 100, 10, false, 0},
      {"9223372036854775807", MIN, MAX, 10, true, MAX},
      {"-9223372036854775808", MIN, MAX, 10, true, MIN},
      {"9223372036854775808", MIN, MAX, 10, false, 0},
      {"-9223372036854775809", MIN, MAX, 10, false, 0},
      {"99999999999999999999", MIN, MAX, 10, false, 0},
      {"1000000", 0, 899, 10, false, 0},
      // Hexadecimal: digits of either case, an optional "0x", no sign.
      {"1f", 0, 0xffffffffLL, 16, true, 31},
      {"0x1F", 0, 0xffffffffLL, 16, true, 31},
      {"FFFFFFFF", 0, 0xffffffffLL, 16, true, 0xffffffffLL},
      {"100000000", 0, 0xffffffffLL, 16, false, 0},
      {"0x", 0, 0xffffffffLL, 16, false, 0},
      {"-1", 0, 0xffffffffLL, 16, false, 0},
      {"+1", 0, 0xffffffffLL, 16, false, 0},
      {"1g", 0, 0xffffffffLL, 16, false, 0},
      {"ffffffffffffffffff", 0, MAX, 16, false, 0},
  };
  for (const IntCase& c : cases) {
    long long value = 4242;
    bool ok = parse_int(c.text, c.min, c.max, value, c.base);
    EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : 4242) << '"' << c.text << '"';
  }
  // The result may also be a plain int. The two refusals further down must leave the INT_MAX
  // stored by the first call.
  int small = 5;
  EXPECT_TRUE(parse_int("2147483647", 0, INT_MAX, small));
  EXPECT_EQ(small, INT_MAX);
  EXPECT_FALSE(parse_int("2147483648", 0, INT_MAX, small));
  EXPECT_FALSE(parse_int("-1", 0, INT_MAX, small));
  EXPECT_EQ(small, INT_MAX);
}

struct SecondsCase {
  const char* text;
  bool ok;
  long long ms;
};

TEST(ParseSeconds, Table) {
  // Digits past the third decimal are dropped, not rounded: 1.2345 gives 1234. The maximum is in
  // milliseconds, so 1000 seconds just fits and 1000.001, or 1000001 ms, does not.
  const SecondsCase cases[] = {
      {"5", true, 5000},       {"0", true, 0},
      {"0.1", true, 100},      {"0.5", true, 500},
      {".5", true, 500},       {"5.", true, 5000},
      {"1.25", true, 1250},    {"1.2345", true, 1234},  // past milliseconds, cut
      {"1000", true, 1000000}, {"1000.001", false, 0},  // beyond the maximum below
      {"", false, 0},          {".", false, 0},
      {"-1", false, 0},        {"+1", false, 0},
      {"1.5s", false, 0},      {"1..5", false, 0},
      {"1.5.", false, 0},      {"abc", false, 0},
      {"1,5", false, 0},       {"99999999999999999999", false, 0},
  };
  for (const SecondsCase& c : cases) {
    // Negative input is refused, so -7 cannot be mistaken for a parsed result.
    long long ms = -7;
    bool ok = parse_seconds(c.text, 1000000, ms);
    EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    EXPECT_EQ(ms, c.ok ? c.ms : -7) << '"' << c.text << '"';
  }
}

// Each statement runs in a child process whose error output is matched against the pattern, so n
// and v need no value here.
TEST(ParseDeathTest, NullText) {
  int n;
  long long v;
  EXPECT_DEATH(parse_size(nullptr, n), "assertion `text != NULL' failed");
  EXPECT_DEATH(parse_int(nullptr, 0, 1, v), "assertion `text != NULL' failed");
  EXPECT_DEATH(parse_seconds(nullptr, 1, v), "assertion `text != NULL' failed");
}

TEST(Strprintf, Formats) {
  // 3.14 takes four characters and the width is five, hence the space after the second dash.
  EXPECT_EQ(strprintf("%d-%s-%5.2f", 42, "x", 3.14159), "42-x- 3.14");
  EXPECT_EQ(strprintf("%s", ""), "");
  EXPECT_EQ(strprintf("%c", 'a'), "a");
}

TEST(Strprintf, ExactLimitIsNotCut) {
  testing::internal::CaptureStdout();
  // The width comes from the argument: 65534 spaces and the digit 7 make exactly 65535 characters,
  // the longest text returned whole.
  std::string s = strprintf("%*d", 65535, 7);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(s.size(), 65535u);
  EXPECT_EQ(s.back(), '7');
  EXPECT_EQ(out, "");
}

TEST(Strprintf, LongTextIsCutWithWarning) {
  testing::internal::CaptureStdout();
  // This would be 70002 characters. The cut at 65535 falls inside the padding, so the final 1 is
  // lost and nothing but spaces follows "ab".
  std::string s = strprintf("%s%70000d", "ab", 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(s.size(), 65535u);
  EXPECT_EQ(s.substr(0, 2), "ab");
  EXPECT_EQ(s.find_first_not_of(' ', 2), std::string::npos);
  EXPECT_NE(out.find("warning: util.cc:"), std::string::npos) << out;
  EXPECT_NE(out.find(": strprintf: buffer overflow, output truncated\n"), std::string::npos) << out;
}

// The tables' storage: zeroed slots, and an invalid (not thrown) result for
// a size no memory holds, which the shell reports as out of memory.
TEST(TableSlots, SizesAndAllocation) {
  TableSlots<uint64_t> small(1000);
  ASSERT_TRUE(small.valid());
  for (size_t i = 0; i < 1000; i++) ASSERT_EQ(small[i], 0u) << i;
  // Bytes are divided by the slot size and rounded down, so 23 bytes hold no slot of 24. A count
  // too large for 32 bits is capped at UINT32_MAX.
  EXPECT_EQ(slots_for(0, 24), 0u);
  EXPECT_EQ(slots_for(23, 24), 0u);
  EXPECT_EQ(slots_for(48, 24), 2u);
  EXPECT_EQ(slots_for(SIZE_MAX, 1), UINT32_MAX);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators stop the program on an impossible size";
#else
  // With 64-bit sizes this asks for nearly 2^63 bytes: the byte count does not overflow, so it is
  // the allocation itself that has to fail.
  TableSlots<uint64_t> huge(SIZE_MAX / 16);
  EXPECT_FALSE(huge.valid());
#endif
}

// The lines one input splits into with a bound of 4 characters: each with
// its newline (if any), and whether it was too long.
struct ReadLineCase {
  std::string input;
  std::vector<std::pair<std::string, bool>> lines;
};

TEST(ReadLine, SplitsAndCutsLines) {
  const ReadLineCase cases[] = {
      {"", {}},
      {"\n", {{"\n", false}}},
      {"ab\ncd\n", {{"ab\n", false}, {"cd\n", false}}},
      {"abcd\n", {{"abcd\n", false}}},
      // A longer line keeps its first 4 characters and its newline, and no
      // piece of it comes back as a line of its own.
      {"abcde\nx\n", {{"abcd\n", true}, {"x\n", false}}},
      {std::string(5000, 'y') + "e2e4\nok\n", {{"yyyy\n", true}, {"ok\n", false}}},
      // The last line needs no newline, long or short.
      {"ab", {{"ab", false}}},
      {"ab\nabcdef", {{"ab\n", false}, {"abcd", true}}},
      {"\n\nq", {{"\n", false}, {"\n", false}, {"q", false}}},
      // Any byte is a character, a NUL or a carriage return too.
      {std::string("a\0b\r\n", 5), {{std::string("a\0b\r\n", 5), false}}},
      {"\xff\xfe\n", {{"\xff\xfe\n", false}}},
  };
  for (const ReadLineCase& c : cases) {
    size_t pos = 0;
    auto next_byte = [&] {
      // The cast keeps byte 0xff at 255; as a negative char it would equal EOF and end the input
      // early.
      return pos < c.input.size() ? static_cast<unsigned char>(c.input[pos++]) : EOF;
    };
    std::vector<std::pair<std::string, bool>> lines;
    // Both outputs start out wrong, so even the empty input, which yields no line, shows that they
    // are reset.
    std::string line = "stale";
    bool too_long = true;
    while (read_line_from(next_byte, 4, line, too_long)) lines.emplace_back(line, too_long);
    EXPECT_EQ(lines, c.lines) << '"' << c.input.substr(0, 40) << '"';
    // The end of the input leaves nothing behind, and stays the end.
    EXPECT_EQ(line, "");
    EXPECT_FALSE(too_long);
    EXPECT_FALSE(read_line_from(next_byte, 4, line, too_long));
  }
}

TEST(ReadLine, ReadsAStream) {
  FILE* fp = tmpfile();
  ASSERT_NE(fp, nullptr);
  fputs("first\nsecond line\nlast", fp);
  rewind(fp);
  std::string line;
  bool too_long = false;
  // With a bound of 6, "first" fits, while "second line" keeps its first six characters and its
  // newline. The dropped " line" must not turn up in the next read, which has to give "last".
  ASSERT_TRUE(read_line(fp, 6, line, too_long));
  EXPECT_EQ(line, "first\n");
  EXPECT_FALSE(too_long);
  ASSERT_TRUE(read_line(fp, 6, line, too_long));
  EXPECT_EQ(line, "second\n");
  EXPECT_TRUE(too_long);
  ASSERT_TRUE(read_line(fp, 6, line, too_long));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(too_long);
  EXPECT_FALSE(read_line(fp, 6, line, too_long));
  fclose(fp);
}

}  // namespace
