// Setting and utility commands.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "shell/shell.h"
#include "util/util.h"

// "verbose" and "debug": one numeric argument sets the level; no argument
// or several show it; a single non-numeric argument does nothing.
static void set_level(const std::vector<std::string>& tokens, int& level, const char* text) {
  if (tokens.size() == 2) {
    int value;
    if (sscanf(tokens[1].c_str(), "%d", &value) != 1) return;
    level = value;
  }
  printf(text, level);
}

void Shell::cmd_verbose() { set_level(tokens, verbosity, "Verbosity set to %d.\n"); }

void Shell::cmd_debug() { set_level(tokens, debuglevel, "Debug level set to %d.\n"); }

static Shell::command_t* find_command(const std::string& name) {
  for (Shell::command_t& c : Shell::commands)
    if (name == c.name) return &c;
  return nullptr;
}

void Shell::cmd_ignore() {
  if (!check_args(1)) return;
  command_t* c = find_command(tokens[1]);
  if (c == nullptr) {
    printf("Error (unknown command): %s\n", tokens[1].c_str());
    return;
  }
  c->ignore = true;
  if (!xboard) printf("Ignoring command '%s' from now on.\n", tokens[1].c_str());
}

void Shell::cmd_obey() {
  if (!check_args(1)) return;
  command_t* c = find_command(tokens[1]);
  if (c == nullptr) {
    printf("Error (unknown command): %s\n", tokens[1].c_str());
    return;
  }
  c->ignore = false;
  if (!xboard) printf("Won't ignore command '%s' anymore.\n", tokens[1].c_str());
}

void Shell::cmd_help() {
  printf("Available commands:\n");
  printf("\t<move>\t\tPlay move (coordinate notation or SAN)\n");
  for (const command_t& c : commands)
    if (c.handler != nullptr && !c.ignore) printf("\t%s\t\t%s\n", c.name, c.help);
}

void Shell::cmd_source() {
  if (!check_args(1)) return;
  FILE* fp = fopen(tokens[1].c_str(), "r");
  if (fp == nullptr) {
    fprintf(stderr, "Cannot open %s for reading: %s\n", tokens[1].c_str(), strerror(errno));
    exit(1);
  }
  source_file(fp, tokens[1].c_str());
}

void Shell::cmd_echo() {
  std::string text;
  for (size_t i = 1; i < tokens.size(); i++) {
    if (i > 1) text += ' ';
    text += tokens[i];
  }
  atomic_printf("%s\n", text.c_str());
}
