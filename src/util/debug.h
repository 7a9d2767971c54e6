// Diagnostics: debug traces, warnings, fatal reports, the log file and
// serialised printing to standard output.
#ifndef TARNWICK_UTIL_DEBUG_H
#define TARNWICK_UTIL_DEBUG_H

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "util/thread.h"

// The shell's "verbose" and "debug" change these while a background search
// reads them, hence atomics.
extern std::atomic<int> verbosity;   // how much the search, clock and benchmarks report
extern std::atomic<int> debuglevel;  // highest level of DBG messages shown on screen
extern bool use_color;               // write terminal colour escapes
extern FILE* logfile;                // the open log, or nullptr
extern Mutex stdout_mutex;
extern Mutex log_mutex;

// The call site of one diagnostic. `func` is the compiler's decorated
// signature; the report shows only the qualified name ("Shell::input").
struct __debug_helper {
  FILE* stream;
  Mutex* mutex;
  const char* file;
  int line;
  const char* func;
};

void __dbg(const __debug_helper& h, unsigned level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void __warn(const __debug_helper& h, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void __bug(const __debug_helper& h, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

#define TW_DEBUG_SITE(stream, mutex) \
  (__debug_helper{(stream), (mutex), __FILE_NAME__, __LINE__, __PRETTY_FUNCTION__})

// The level test is repeated here so that a disabled trace costs one compare
// when no log is open.
#define DBG(level, ...)                                                  \
  do {                                                                   \
    if (logfile != nullptr || (int)(level) <= debuglevel)                \
      __dbg(TW_DEBUG_SITE(stdout, &stdout_mutex), (level), __VA_ARGS__); \
  } while (0)
#define WARN(...) __warn(TW_DEBUG_SITE(stdout, &stdout_mutex), __VA_ARGS__)
#define BUG(...) __bug(TW_DEBUG_SITE(stderr, nullptr), __VA_ARGS__)
#define ASSERT(expr)                                                         \
  do {                                                                       \
    if (__builtin_expect(!(expr), 0))                                        \
      __bug(TW_DEBUG_SITE(stderr, nullptr), "assertion `%s' failed", #expr); \
  } while (0)

// The qualified function name inside a decorated signature:
// "void Shell::input()" gives "Shell::input".
const char* debug_function_name(const char* pretty, char* buf, size_t size);

// printf-style writes to the log; nothing when no log is open.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vlog(const char* format, va_list ap);
// Opens the log for appending (exit 1 when impossible) and writes its header.
void open_log(const char* filename);
// Writes the footer and closes the log; nothing is logged afterwards.
void close_log();

// printf to standard output under stdout_mutex; returns the characters written.
int atomic_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The build-configuration report shown at start-up with --debug; the other
// one, of storage sizes, is in init.h.
void debug_print_compiletime_config();

#endif
