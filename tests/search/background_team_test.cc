// A background search (pondering, analysis) evaluates with the team size
// the program chose at start-up. The OpenMP setting is kept per thread, so a
// search thread left to the default would fork a team of every core for each
// evaluation: a hundred times slower, and a full machine while pondering.
#include <gtest/gtest.h>

#include <dirent.h>
#include <omp.h>

#include <chrono>
#include <thread>

#include "board/board.h"
#include "game/game.h"
#include "search/search.h"
#include "search_tester.h"

namespace {

int thread_count() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') n++;
    closedir(d);
  }
  return n;
}

TEST(BackgroundTeam, AnalysisForksNoTeam) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  // ThreadSanitizer starts a helper thread of its own with the first
  // thread the program creates; let that happen before counting.
  std::thread([] {}).join();
  const int before = thread_count();
  {
    Search search;
    search.start_thread(Game(Board(INITIAL_FEN), Clock(), Clock()), limits_of(MODE_ANALYSIS, -1));
    // Analysis runs until stopped; by now it has evaluated many times.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int during = thread_count();
    search.stop_thread();
    EXPECT_LE(during - before, 1) << "the search thread forked an OpenMP team: " << before << " -> "
                                  << during;
  }
  omp_set_num_threads(saved);
}

}  // namespace
