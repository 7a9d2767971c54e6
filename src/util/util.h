// Small helpers used throughout the program.
#ifndef TARNWICK_UTIL_UTIL_H
#define TARNWICK_UTIL_UTIL_H

#include <cstdio>
#include <string>

#include "util/config.h"
#include "util/debug.h"

// printf into a new string. Texts beyond 65535 characters are cut there,
// with a warning.
std::string strprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
static constexpr size_t STRPRINTF_MAX = 65535;

// Strict number readers for commands, options and files. The whole text
// must be the number: "12abc", "", " 12" and values outside the range are
// refused (false), and the result is left alone then.

// A decimal integer with an optional sign in [min, max]. With base 16 the
// digits are hexadecimal, after an optional "0x"; no sign is allowed.
bool parse_int(const char* text, long long min, long long max, long long& value, int base = 10);
bool parse_int(const char* text, int min, int max, int& value);

// A table size in bytes: decimal digits, times 1024 with a final "K" or
// 1048576 with a final "M"; 0 to INT_MAX.
bool parse_size(const char* text, int& bytes);

// Seconds with an optional decimal fraction ("5", "0.1", ".5"), as
// milliseconds (digits past the third decimal are cut); 0 to max_ms.
bool parse_seconds(const char* text, long long max_ms, long long& ms);

// Files given by name. Reading stops at a read error as at the end of the
// file, and a name that is not a regular file is refused: a device such as
// /dev/zero never ends, and a FIFO without a writer blocks the open. On
// failure `why` holds the reason (the system's text, or "not a regular
// file", when errno is 0) and nullptr is returned. Command files may also be FIFOs or pipes
// ("--rcfile <(...)"); they end when the writer closes them.
FILE* open_for_reading(const char* name, const char* mode, std::string& why, bool fifo_ok = false);
// Flushes and closes a stream that was written; false, with the system's
// reason in `why`, when any write to it failed (a full disk, say). The
// stream is closed in either case.
bool close_written(FILE* fp, std::string& why);

// Whether a stream is connected to a terminal.
bool is_terminal(FILE* fp);

// One line of input, with its newline when it had one, from next_byte()
// (a byte as unsigned char, or EOF at the end of the input). The whole line
// is consumed however long, so that no piece of an over-long line is left
// to be read as a line of its own; `line` keeps its first max_length
// characters, and too_long tells that there were more. False at the end of
// the input, when nothing was read.
template <class NextByte>
bool read_line_from(NextByte&& next_byte, size_t max_length, std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  int c;
  while ((c = next_byte()) != EOF) {
    if (c == '\n') {
      line += '\n';
      return true;
    }
    if (line.size() < max_length) line += static_cast<char>(c);
    else too_long = true;
  }
  return !line.empty() || too_long;
}

// The same from a stream.
inline bool read_line(FILE* fp, size_t max_length, std::string& line, bool& too_long) {
  return read_line_from([fp] { return getc(fp); }, max_length, line, too_long);
}

#endif
