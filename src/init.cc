// One-time start-up initialisation.
#include "init.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "util/util.h"

void init() {
  // hook: attack tables and Board::init once the board layer lands.
  srand((unsigned)time(nullptr));
  fflush(stdout);
  fflush(stderr);
  setvbuf(stdin, nullptr, _IONBF, 0);
  setvbuf(stdout, nullptr, _IONBF, 0);
  setvbuf(stderr, nullptr, _IONBF, 0);
}

void fini() { close_log(); }

void debug_print_storagesizes() {
  // hook: the remaining types join as their layers land.
  printf("Storage sizes:");
  printf("\n");
}
