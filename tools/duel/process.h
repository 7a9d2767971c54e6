// An engine process on two pipes, for the match runner (tools/duel.cc) and
// the endings driver (tools/endings.cc): started by /bin/sh, fed lines, read
// line by line against a deadline, and ended with "quit" or, if it hangs,
// killed with its process group.
#ifndef TARNWICK_TOOLS_DUEL_PROCESS_H
#define TARNWICK_TOOLS_DUEL_PROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace duel {

// Milliseconds since the first call, on a steady clock.
inline double now_ms() {
  using C = std::chrono::steady_clock;
  static const C::time_point t0 = C::now();
  return std::chrono::duration<double, std::milli>(C::now() - t0).count();
}

enum class Read { LINE, TIMEOUT, CLOSED };

class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { stop(); }

  // Runs `cmd` in `dir` (empty: here). With a `logfile`, every line in and
  // out goes there with its time, and the engine's stderr to logfile.err;
  // without, stderr goes to /dev/null.
  bool start(const std::string& cmd, const std::string& dir = "", const std::string& logfile = "") {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return false;
    }
    if (!logfile.empty()) log = fopen(logfile.c_str(), "w");
    const std::string line = "exec " + cmd;
    const char* cdir = dir.empty() ? nullptr : dir.c_str();
    const std::string errfile = logfile.empty() ? "/dev/null" : logfile + ".err";
    const char* errpath = errfile.c_str();
    // Only async-signal-safe calls between fork and exec: other threads
    // may hold locks.
    pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      if (cdir != nullptr && chdir(cdir) != 0) _exit(127);
      dup2(in[0], 0);
      dup2(out[1], 1);
      int err = open(errpath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, 2);
      execl("/bin/sh", "sh", "-c", line.c_str(), (char*)nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
      close(in[1]);
      close(out[0]);
      return false;
    }
    to_fd = in[1];
    from_fd = out[0];
    return true;
  }

  // While `*flag` is set, a wait gives up as if its deadline had passed.
  void interrupt_on(const std::atomic<bool>* flag) { interrupt = flag; }

  void send(const std::string& line) {
    if (to_fd < 0) return;
    if (log) fprintf(log, "%.3f > %s\n", now_ms() / 1000, line.c_str());
    std::string data = line + "\n";
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
      ssize_t n = write(to_fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        dead = true;
        return;
      }
      p += n;
      left -= (size_t)n;
    }
  }

  // A complete line already read, without waiting.
  bool pop_line(std::string& line) {
    size_t nl = buf.find('\n');
    if (nl == std::string::npos) return false;
    line = buf.substr(0, nl);
    buf.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (log) fprintf(log, "%.3f < %s\n", now_ms() / 1000, line.c_str());
    return true;
  }

  // The next line, waiting until the deadline (in now_ms() time).
  Read read_line(std::string& line, double deadline) {
    for (;;) {
      if (pop_line(line)) return Read::LINE;
      if (eof || from_fd < 0) return Read::CLOSED;
      double wait = deadline - now_ms();
      pollfd p{from_fd, POLLIN, 0};
      if (wait <= 0) {
        // What arrived by the deadline counts, even if this thread was
        // slow to look.
        if (poll(&p, 1, 0) > 0 && fill()) continue;
        if (pop_line(line)) return Read::LINE;
        return eof ? Read::CLOSED : Read::TIMEOUT;
      }
      int r = poll(&p, 1, (int)std::min(std::ceil(wait), 100.0));
      if (r < 0 && errno != EINTR) return Read::CLOSED;
      if (r > 0 && !fill()) continue;
      if (interrupt != nullptr && interrupt->load()) return Read::TIMEOUT;
    }
  }

  // The next line that is `word` or starts with `word` and a blank; lines
  // before it are dropped. False when the engine closed its output or the
  // deadline passed.
  bool wait_for(const std::string& word, std::string& line, double deadline) {
    for (;;) {
      if (read_line(line, deadline) != Read::LINE) return false;
      if (line.compare(0, word.size(), word) == 0 &&
          (line.size() == word.size() || line[word.size()] == ' '))
        return true;
    }
  }

  // Reads what the pipe holds now; false at end of file.
  bool fill() {
    char chunk[4096];
    for (;;) {
      ssize_t n = read(from_fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        eof = true;
        return false;
      }
      buf.append(chunk, (size_t)n);
      return true;
    }
  }

  int fd() const { return from_fd; }
  bool closed() const { return eof || dead; }

  // "quit" and end of input; stop() then waits for the exit. Both engines
  // of a game are asked first, so they end at the same time.
  void ask_quit() {
    if (pid > 0 && !closed()) send("quit");
    if (to_fd >= 0) close(to_fd);
    to_fd = -1;
  }

  void stop() {
    if (pid > 0) {
      ask_quit();
      int status;
      bool gone = false;
      for (int i = 0; i < 50 && !gone; i++) {
        if (waitpid(pid, &status, WNOHANG) == pid) gone = true;
        else usleep(10000);
      }
      if (!gone) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
      pid = -1;
    }
    if (to_fd >= 0) close(to_fd);
    if (from_fd >= 0) close(from_fd);
    to_fd = from_fd = -1;
    if (log) fclose(log);
    log = nullptr;
  }

 private:
  pid_t pid = -1;
  int to_fd = -1, from_fd = -1;
  bool eof = false, dead = false;
  std::string buf;
  FILE* log = nullptr;
  const std::atomic<bool>* interrupt = nullptr;
};

}  // namespace duel

#endif
