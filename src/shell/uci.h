// UCI mode: the engine speaks the Universal Chess Interface on stdin and
// stdout once the first line it reads is "uci".
#ifndef TARNWICK_SHELL_UCI_H
#define TARNWICK_SHELL_UCI_H

#include <cstdio>
#include <string>

class Shell;

// The first line of standard input read byte by byte below the stdio
// buffer (the start-up makes stdin unbuffered, which drops anything
// buffered), in the shell's line form: at most Shell::MAX_LINE characters
// and the newline, too_long set when there were more. False at the end of
// input with nothing read.
bool read_first_line(std::string& line, bool& too_long);

// True for the line that opens UCI mode ("uci", blanks around allowed).
bool is_uci_handshake(const std::string& line);

// From here on only UCI lines reach standard output: the UCI stream takes
// over the real stdout and everything else printed goes to stderr.
// Returns false when the descriptors cannot be set up.
bool redirect_stdout_for_uci();

// Answers the handshake already read, then serves the UCI session on
// `in` with the shell's game, tables and book until "quit" or the end of
// input.
void run_uci(Shell& shell, FILE* in);

#endif
