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

// A table size in bytes: a leading decimal number, times 1048576 when the
// last character is "M", times 1024 when it is "K" ("12MB" is 12 bytes, "1.5M"
// is 1 MiB). False when there is no leading number or the result does not fit
// a signed 32-bit int. Negative sizes are returned; callers refuse them.
bool parse_size(const char* s, int& size);

// Whether a stream is connected to a terminal.
bool is_terminal(FILE* fp);

#endif
