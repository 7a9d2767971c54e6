// The engine started on a pseudo-terminal: the decisions that depend on
// whether standard output is a terminal (xboard mode, colour, the prompt).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

struct TermRun {
  std::string out;  // standard output and error, as the terminal saw them
  int status = -1;
};

// Starts the engine with `args` on a raw pseudo-terminal (no echo, no
// newline translation), types `input` and collects everything it writes.
TermRun run_on_terminal(const std::vector<std::string>& args, const std::string& input) {
  TermRun r;
  struct termios raw;
  memset(&raw, 0, sizeof(raw));
  cfmakeraw(&raw);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid < 0) return r;
  if (pid == 0) {
    std::vector<char*> argv;
    std::string prog = "tarnwick";
    argv.push_back(prog.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (chdir("/") != 0) _exit(126);  // no tarnwick.rc or book.dat there
    execv(TW_ENGINE, argv.data());
    _exit(127);
  }
  size_t written = 0;
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (written < input.size()) p.events |= POLLOUT;
    int n = poll(&p, 1, 20000);
    if (n <= 0) break;  // a hang: give up, the comparison fails
    if (p.revents & POLLOUT) {
      ssize_t w = write(master, input.data() + written, input.size() - written);
      if (w > 0) written += (size_t)w;
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[4096];
      ssize_t got = read(master, buf, sizeof(buf));
      if (got <= 0) break;  // EIO once the engine has gone
      r.out.append(buf, (size_t)got);
    }
  }
  close(master);
  int status;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

const char* const QUIET[] = {"--nobook", "--hashsize=0", "--pawnhashsize=0", "--evalcache=0"};

std::vector<std::string> quiet(std::vector<std::string> more) {
  std::vector<std::string> args(std::begin(QUIET), std::end(QUIET));
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Everything after the banner's empty line following the compiler line.
std::string after_banner(const std::string& out) {
  size_t p = out.find("Compiler: ");
  if (p == std::string::npos) return out;
  p = out.find("\n\n", p);
  return p == std::string::npos ? out : out.substr(p + 2);
}

const std::string TABLES =
    "Opening book disabled.\nHash table disabled.\nPawn hash table disabled.\n"
    "Evaluation cache disabled.\n";
const std::string WELCOME = "\nType \"help\" for a list of available commands.\n\n";

TEST(Terminal, InteractiveByDefaultWithPrompt) {
  TermRun r = run_on_terminal(quiet({}), "echo hi\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), TABLES + WELCOME + "White (1): hi\nWhite (1): ");
}

TEST(Terminal, AutoXboardStaysOff) {
  TermRun r = run_on_terminal(quiet({"--xboard=auto"}), "quit\n");
  EXPECT_EQ(r.out.find("stdout is not a terminal"), std::string::npos);
  EXPECT_EQ(after_banner(r.out), TABLES + WELCOME + "White (1): ");
}

TEST(Terminal, ForcedXboardHasNoPromptOrWelcome) {
  for (const char* opt : {"-x", "--xboard", "--xboard=on", "-xyes"}) {
    TermRun r = run_on_terminal(quiet({opt}), "echo hi\nquit\n");
    EXPECT_EQ(r.status, 0) << opt;
    EXPECT_EQ(after_banner(r.out), "\n" + TABLES + "hi\n") << opt;
  }
}

TEST(Terminal, ColourEscapesWrapThePrompt) {
  TermRun r = run_on_terminal(quiet({"--color=auto"}), "quit\n");
  EXPECT_EQ(after_banner(r.out), TABLES + WELCOME + "\033[1mWhite (1): \033[0m");
  TermRun off = run_on_terminal(quiet({"--color=off"}), "quit\n");
  EXPECT_EQ(after_banner(off.out), TABLES + WELCOME + "White (1): ");
}

TEST(Terminal, StartupFileSuppressesWelcome) {
  char dir[] = "/tmp/tw_term_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string rc = std::string(dir) + "/start.rc";
  FILE* fp = fopen(rc.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  fputs("echo from rc\n", fp);
  fclose(fp);
  TermRun r = run_on_terminal(quiet({"--rcfile", rc}), "quit\n");
  unlink(rc.c_str());
  rmdir(dir);
  // The prompt is shown only for reads from the terminal.
  EXPECT_EQ(after_banner(r.out), TABLES + "from rc\nWhite (1): ");
}

}  // namespace
