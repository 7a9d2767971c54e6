#include "util/util.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

std::string strprintf(const char* format, ...) {
  char buf[STRPRINTF_MAX + 1];
  va_list ap;
  va_start(ap, format);
  int ret = vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  ASSERT(ret >= 0);
  if ((size_t)ret > STRPRINTF_MAX) {
    WARN("buffer overflow, output truncated");
    return std::string(buf, STRPRINTF_MAX);
  }
  return std::string(buf, (size_t)ret);
}

bool parse_size(const char* s, int& size) {
  ASSERT(s != NULL);
  size_t len = strlen(s);
  if (len == 0) return false;
  char* end;
  errno = 0;
  long number = strtol(s, &end, 10);
  if (end == s) return false;  // no leading number
  if (errno == ERANGE) return false;
  long factor = 1;
  if (s[len - 1] == 'M') factor = 1048576;
  else if (s[len - 1] == 'K') factor = 1024;
  if (number > INT_MAX / factor || number < INT_MIN / factor) return false;
  size = (int)(number * factor);
  return true;
}

bool is_terminal(FILE* fp) { return isatty(fileno(fp)) != 0; }
