/*
 * Turns text into numbers under strict rules, formats strings into a bounded buffer, and opens and
 * closes files with their errors reported. The integer and size readers, and the whole part of
 * parse_seconds, go through read_digits, which checks the range before it multiplies. Results are
 * stored after the last check, so a refused text leaves the caller's variable alone.
 */
#include "util/util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

std::string strprintf(const char* format, ...) {
  char buf[STRPRINTF_MAX + 1];
  va_list ap;
  va_start(ap, format);
  int ret = vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  ASSERT(ret >= 0);
  // vsnprintf returns the length the full text would need, not what it stored. Using that as the
  // string length after a cut would read past buf.
  if ((size_t)ret > STRPRINTF_MAX) {
    WARN("buffer overflow, output truncated");
    return std::string(buf, STRPRINTF_MAX);
  }
  return std::string(buf, (size_t)ret);
}

namespace {

int digit_value(char c, int base) {
  int d;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  else return -1;
  return d < base ? d : -1;
}

// The digits of text[0, len) as a magnitude; false when there are none, a
// character is no digit or the value passes `limit`.
bool read_digits(const char* text, size_t len, int base, unsigned long long limit,
                 unsigned long long& value) {
  if (len == 0) return false;
  unsigned long long v = 0;
  for (size_t i = 0; i < len; i++) {
    int d = digit_value(text[i], base);
    if (d < 0) return false;
    // Tests v * base + d <= limit without computing a product that could wrap. With limit
    // 2147483647 and v 214748364, the digit 7 passes, but 8 gives (limit - 8) / 10 = 214748363 and
    // is refused.
    if (v > (limit - (unsigned)d) / (unsigned)base) return false;
    v = v * (unsigned)base + (unsigned)d;
  }
  value = v;
  return true;
}

}  // namespace

bool parse_int(const char* text, long long min, long long max, long long& value, int base) {
  ASSERT(text != NULL);
  ASSERT(base == 10 || base == 16);
  const char* p = text;
  bool negative = false;
  if (base == 10 && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  // One past LLONG_MAX is the magnitude of LLONG_MIN.
  unsigned long long limit = (unsigned long long)LLONG_MAX + (negative ? 1 : 0);
  unsigned long long magnitude;
  if (!read_digits(p, strlen(p), base, limit, magnitude)) return false;
  // Negating in unsigned arithmetic lets the magnitude 2^63 become LLONG_MIN; negating it as a
  // long long would overflow.
  long long v = negative ? (long long)(0 - magnitude) : (long long)magnitude;
  if (v < min || v > max) return false;
  value = v;
  return true;
}

bool parse_int(const char* text, int min, int max, int& value) {
  long long v;
  if (!parse_int(text, (long long)min, (long long)max, v)) return false;
  value = (int)v;
  return true;
}

bool parse_size(const char* text, int& bytes) {
  ASSERT(text != NULL);
  size_t len = strlen(text);
  unsigned long long factor = 1;
  if (len > 0 && text[len - 1] == 'M') factor = 1048576;
  else if (len > 0 && text[len - 1] == 'K') factor = 1024;
  if (factor != 1) len--;
  unsigned long long n;
  // Dividing the limit keeps the product within int: "2047M" passes since INT_MAX / 1048576 is
  // 2047, while "2048M" is refused. A bare "K" has no digits left and fails in read_digits.
  if (!read_digits(text, len, 10, INT_MAX, n) || n > INT_MAX / factor) return false;
  bytes = (int)(n * factor);
  return true;
}

bool parse_seconds(const char* text, long long max_ms, long long& ms) {
  ASSERT(text != NULL);
  const char* point = strchr(text, '.');
  size_t whole_len = point != nullptr ? (size_t)(point - text) : strlen(text);
  const char* fraction = point != nullptr ? point + 1 : "";
  size_t fraction_len = strlen(fraction);
  if (whole_len == 0 && fraction_len == 0) return false;
  unsigned long long seconds = 0, part = 0;
  if (whole_len > 0 && !read_digits(text, whole_len, 10, LLONG_MAX / 1000, seconds)) return false;
  // Every decimal must be a digit; the first three count.
  for (size_t i = 0; i < fraction_len; i++) {
    if (fraction[i] < '0' || fraction[i] > '9') return false;
    // "0.1259" adds 100, 20 and 5, giving 125 ms; the 9 is checked as a digit but adds nothing.
    if (i < 3) part += (unsigned)(fraction[i] - '0') * (i == 0 ? 100u : i == 1 ? 10u : 1u);
  }
  long long v = (long long)(seconds * 1000 + part);
  if (v > max_ms) return false;
  ms = v;
  return true;
}

FILE* open_for_reading(const char* name, const char* mode, std::string& why, bool fifo_ok) {
  ASSERT(name != NULL);
  // The type is looked at before opening: opening a device may already
  // act on it.
  struct stat st;
  if (stat(name, &st) != 0) {
    why = strerror(errno);
    return nullptr;
  }
  if (fifo_ok && S_ISFIFO(st.st_mode)) {
    // A command stream waits for its writer, as standard input would.
    FILE* fp = fopen(name, mode);
    if (fp == nullptr) why = strerror(errno);
    return fp;
  }
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : 0;
    why = errno != 0 ? strerror(errno) : "not a regular file";
    return nullptr;
  }
  // Not blocking, and checked again, in case the name changed meanwhile.
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = strerror(errno);
    return nullptr;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
    close(fd);
    errno = 0;
    return nullptr;
  }
  // O_NONBLOCK was needed just for the open; it is taken off again before the descriptor becomes a
  // stream.
  int flags = fcntl(fd, F_GETFL);
  FILE* fp = nullptr;
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 ||
      (fp = fdopen(fd, mode)) == nullptr) {
    why = strerror(errno);
    // A failed fdopen leaves the descriptor with us. The reason is read first because close may
    // change errno.
    close(fd);
    return nullptr;
  }
  return fp;
}

bool close_written(FILE* fp, std::string& why) {
  ASSERT(fp != NULL);
  int err = 0;
  if (fflush(fp) != 0) err = errno;
  // A write that failed earlier may have been retried by the flush.
  if (err == 0 && ferror(fp)) err = EIO;
  // fclose stands first in the condition so that it runs even after an earlier error, whose reason
  // is then kept.
  if (fclose(fp) != 0 && err == 0) err = errno;
  if (err != 0) why = strerror(err);
  return err == 0;
}

bool is_terminal(FILE* fp) { return isatty(fileno(fp)) != 0; }
