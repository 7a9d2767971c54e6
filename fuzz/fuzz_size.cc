// Table sizes: parse_size against a plain reading of the same rule (decimal
// digits and nothing else but one final K or M, 0 to INT_MAX bytes).
#include <climits>

#include "fuzz_common.h"
#include "util/util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = fuzz::text(data, size);
  text = text.c_str();  // the callers pass C strings
  int result = 0;
  bool ok = parse_size(text.c_str(), result);

  std::string digits = text;
  long long factor = 1;
  if (!digits.empty() && digits.back() == 'M') factor = 1048576;
  else if (!digits.empty() && digits.back() == 'K') factor = 1024;
  if (factor != 1) digits.pop_back();
  bool expect_ok = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
  long long expect = 0;
  for (char c : digits) {
    if (!expect_ok) break;
    expect = expect * 10 + (c - '0');
    if (expect > INT_MAX) expect_ok = false;
  }
  if (expect_ok && expect * factor > INT_MAX) expect_ok = false;
  if (ok != expect_ok) fuzz::fail("parse_size accepts otherwise", nullptr, text);
  if (ok && result != expect * factor) fuzz::fail("parse_size value", nullptr, text);
  return 0;
}
