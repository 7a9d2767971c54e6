#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "util/util.h"

namespace {

struct SizeCase {
  const char* text;
  bool ok;
  int bytes;
};

TEST(ParseSize, Table) {
  const SizeCase cases[] = {
      {"32M", true, 33554432},
      {"4M", true, 4194304},
      {"4K", true, 4096},
      {"100", true, 100},
      {"0", true, 0},
      {"0M", true, 0},
      {"abc", false, 0},
      {"", false, 0},
      {"M", false, 0},
      {"K", false, 0},
      {"-", false, 0},
      {"12MB", true, 12},  // last character B: no suffix
      {"32m", true, 32},   // suffixes are upper case only
      {"1.5M", true, 1048576},
      {"-1M", true, -1048576},
      {"-1", true, -1},
      {"2047M", true, 2047 * 1048576},
      {"2048M", false, 0},
      {"2097151K", true, 2097151 * 1024},
      {"2097152K", false, 0},
      {"2147483647", true, INT_MAX},
      {"2147483648", false, 0},
      {"-2048M", true, INT_MIN},
      {"-2049M", false, 0},
      {"99999999999999999999", false, 0},
      {"99999999999999999999M", false, 0},
      {"9223372036854775807M", false, 0},
  };
  for (const SizeCase& c : cases) {
    int bytes = 12345;
    bool ok = parse_size(c.text, bytes);
    EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    if (c.ok) EXPECT_EQ(bytes, c.bytes) << '"' << c.text << '"';
    else EXPECT_EQ(bytes, 12345) << "size changed on failure for \"" << c.text << '"';
  }
}

TEST(ParseSizeDeathTest, NullText) {
  EXPECT_DEATH(
      {
        int n;
        parse_size(nullptr, n);
      },
      "assertion `s != NULL' failed");
}

TEST(Strprintf, Formats) {
  EXPECT_EQ(strprintf("%d-%s-%5.2f", 42, "x", 3.14159), "42-x- 3.14");
  EXPECT_EQ(strprintf("%s", ""), "");
  EXPECT_EQ(strprintf("%c", 'a'), "a");
}

TEST(Strprintf, ExactLimitIsNotCut) {
  testing::internal::CaptureStdout();
  std::string s = strprintf("%*d", 65535, 7);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(s.size(), 65535u);
  EXPECT_EQ(s.back(), '7');
  EXPECT_EQ(out, "");
}

TEST(Strprintf, LongTextIsCutWithWarning) {
  testing::internal::CaptureStdout();
  std::string s = strprintf("%s%70000d", "ab", 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(s.size(), 65535u);
  EXPECT_EQ(s.substr(0, 2), "ab");
  EXPECT_EQ(s.find_first_not_of(' ', 2), std::string::npos);
  EXPECT_NE(out.find("warning: util.cc:"), std::string::npos) << out;
  EXPECT_NE(out.find(": strprintf: buffer overflow, output truncated\n"), std::string::npos) << out;
}

}  // namespace
