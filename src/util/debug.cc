#include "util/debug.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "util/config.h"

constinit std::atomic<int> verbosity{0};
constinit std::atomic<int> debuglevel{0};
bool use_color = false;
FILE* logfile = nullptr;
constinit Mutex stdout_mutex;
constinit Mutex log_mutex;

const char* debug_function_name(const char* pretty, char* buf, size_t size) {
  // The parameter list starts at the first "(" outside template brackets;
  // the name starts after the last blank before it, again outside brackets.
  // "operator()" and friends keep their first parenthesis pair.
  const char* p = pretty;
  int depth = 0;
  const char* open = nullptr;
  for (; *p; p++) {
    if (*p == '<') depth++;
    else if (*p == '>' && depth > 0) depth--;
    else if (*p == '(' && depth == 0) {
      if (p >= pretty + 8 && strncmp(p - 8, "operator", 8) == 0 && p[1] == ')') {
        p++;
        continue;
      }
      open = p;
      break;
    }
  }
  if (open == nullptr) open = p;
  const char* start = pretty;
  depth = 0;
  for (const char* q = open; q > pretty; q--) {
    char c = q[-1];
    if (c == '>') depth++;
    else if (c == '<' && depth > 0) depth--;
    else if ((c == ' ' || c == '*' || c == '&') && depth == 0) {
      start = q;
      break;
    }
  }
  size_t n = (size_t)(open - start);
  if (n >= size) n = size - 1;
  memcpy(buf, start, n);
  buf[n] = '\0';
  return buf;
}

static bool ends_in_newline(const char* format) {
  size_t n = strlen(format);
  return n > 0 && format[n - 1] == '\n';
}

// One report: header, message and newline to the log (three writes) and,
// when `to_stream`, to h.stream under h.mutex as one unit.
static void report(const __debug_helper& h, const char* header_format, int level, bool to_stream,
                   const char* format, va_list ap) {
  char name[256];
  debug_function_name(h.func, name, sizeof(name));
  bool nl = !ends_in_newline(format);
  if (logfile != nullptr) {
    va_list aq;
    va_copy(aq, ap);
    if (level >= 0) log(header_format, level, h.file, h.line, name);
    else log(header_format, h.file, h.line, name);
    vlog(format, aq);
    va_end(aq);
    if (nl) log("\n");
  }
  if (!to_stream) return;
  if (h.mutex != nullptr) h.mutex->lock();
  if (level >= 0) fprintf(h.stream, header_format, level, h.file, h.line, name);
  else fprintf(h.stream, header_format, h.file, h.line, name);
  vfprintf(h.stream, format, ap);
  if (nl) fputc('\n', h.stream);
  fflush(h.stream);
  if (h.mutex != nullptr) h.mutex->unlock();
}

void __dbg(const __debug_helper& h, unsigned level, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  report(h, "debug[%d]: %s:%d: %s: ", (int)level, (int)level <= debuglevel, format, ap);
  va_end(ap);
}

void __warn(const __debug_helper& h, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  report(h, "warning: %s:%d: %s: ", -1, true, format, ap);
  va_end(ap);
}

void __bug(const __debug_helper& h, const char* format, ...) {
  // A fault while reporting (a mutex of the log failing, say) must not
  // recurse; the second report goes to the screen only.
  static std::atomic<bool> reporting{false};
  va_list ap;
  if (!reporting.exchange(true)) {
    va_start(ap, format);
    report(h, "bug: %s:%d: %s: ", -1, false, format, ap);
    va_end(ap);
  }
  if (h.mutex != nullptr) h.mutex->lock();
  char name[256];
  debug_function_name(h.func, name, sizeof(name));
  fprintf(h.stream, "bug: %s:%d: %s: ", h.file, h.line, name);
  va_start(ap, format);
  vfprintf(h.stream, format, ap);
  va_end(ap);
  if (!ends_in_newline(format)) fputc('\n', h.stream);
  fprintf(h.stream, "This is a bug in %s. Please report it to %s.\n", PRODUCT_NAME,
          CONTACT_ADDRESS);
  fflush(h.stream);
  if (h.mutex != nullptr) h.mutex->unlock();
  abort();
}

static std::string logfile_name;

void vlog(const char* format, va_list ap) {
  if (logfile == nullptr) return;
  log_mutex.lock();
  // A log that cannot be written (a full disk, say) is told once and
  // closed; the program goes on without it.
  if (logfile != nullptr && vfprintf(logfile, format, ap) < 0) {
    int err = errno;
    FILE* fp = logfile;
    logfile = nullptr;
    fclose(fp);
    fprintf(stderr, "Cannot write logfile %s: %s; logging stopped\n", logfile_name.c_str(),
            strerror(err));
  }
  log_mutex.unlock();
}

void log(const char* format, ...) {
  if (logfile == nullptr) return;
  va_list ap;
  va_start(ap, format);
  vlog(format, ap);
  va_end(ap);
}

static const char* now_text() {
  time_t t = time(nullptr);
  return ctime(&t);  // 24 characters and a newline
}

void open_log(const char* filename) {
  FILE* fp = fopen(filename, "a");
  if (fp == nullptr) {
    fprintf(stderr, "Cannot open logfile %s: %s\n", filename, strerror(errno));
    exit(1);
  }
  setvbuf(fp, nullptr, _IONBF, 0);
  logfile_name = filename;
  logfile = fp;
  log("---- Log for %s %s opened on %s", PRODUCT_NAME, VERSION_STRING, now_text());
}

void close_log() {
  if (logfile == nullptr) return;
  log("---- Log for %s %s closed on %s", PRODUCT_NAME, VERSION_STRING, now_text());
  log_mutex.lock();
  FILE* fp = logfile;
  logfile = nullptr;
  log_mutex.unlock();
  if (fclose(fp) != 0)
    fprintf(stderr, "Cannot write logfile %s: %s\n", logfile_name.c_str(), strerror(errno));
}

int atomic_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  stdout_mutex.lock();
  int n = vprintf(format, ap);
  fflush(stdout);
  stdout_mutex.unlock();
  va_end(ap);
  return n;
}

#define TW_STR2(x) #x
#define TW_STR(x) TW_STR2(x)
#define TW_CONFIG_LINE(name) printf("\t%s %s\n", #name, TW_STR(name))
// The search's techniques and its statistics: every build has them, so
// the report names each with no value.
#define TW_FEATURE_LINE(name) printf("\t%s \n", #name)

void debug_print_compiletime_config() {
  printf("Compile-time configuration:\n");
  TW_CONFIG_LINE(DEFAULT_HASHSIZE);
  TW_CONFIG_LINE(DEFAULT_PAWNHASHSIZE);
  TW_CONFIG_LINE(DEFAULT_EVALCACHESIZE);
  TW_CONFIG_LINE(DEFAULT_BOOK);
  TW_FEATURE_LINE(USE_IID);
  TW_FEATURE_LINE(USE_PVS);
  TW_FEATURE_LINE(USE_HISTORY);
  TW_FEATURE_LINE(USE_KILLER);
  TW_FEATURE_LINE(USE_NULLMOVE);
  TW_FEATURE_LINE(USE_FUTILITYPRUNING);
  TW_FEATURE_LINE(USE_EXTENDED_FUTILITYPRUNING);
  TW_FEATURE_LINE(USE_EVALCACHE);
  TW_FEATURE_LINE(EXTEND_IN_CHECK);
  TW_FEATURE_LINE(EXTEND_RECAPTURE);
  TW_CONFIG_LINE(MAXDEPTH);
  TW_CONFIG_LINE(MAXPLY);
  TW_CONFIG_LINE(MOVELIST_MAXSIZE);
  TW_FEATURE_LINE(COLLECT_STATISTICS);
  printf("\n");
}
