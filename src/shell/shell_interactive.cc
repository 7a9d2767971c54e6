// Interactive commands for a person at the shell: show, solve, bench, book,
// loadgame and savegame.
#include "shell/shell.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "util/util.h"
