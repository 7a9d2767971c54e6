// Table sizes: parse_size against a plain reading of the same rule (the
// leading decimal number, times 1024 or 1048576 when the last character is
// K or M, refused outside the signed 32-bit range).
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "fuzz_common.h"
#include "util/util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = fuzz::text(data, size);
  text = text.c_str();  // the callers pass C strings
  int result = 0;
  bool ok = parse_size(text.c_str(), result);

  bool expect_ok = false;
  long long expect = 0;
  if (!text.empty()) {
    char* end;
    errno = 0;
    long long n = strtoll(text.c_str(), &end, 10);
    if (end != text.c_str() && errno != ERANGE) {
      long long factor = text.back() == 'M' ? 1048576 : text.back() == 'K' ? 1024 : 1;
      if (n <= INT_MAX / factor && n >= INT_MIN / factor) {
        expect_ok = true;
        expect = n * factor;
      }
    }
  }
  if (ok != expect_ok) fuzz::fail("parse_size accepts otherwise", nullptr, text);
  if (ok && result != expect) fuzz::fail("parse_size value", nullptr, text);
  return 0;
}
