// The search tests run with one OpenMP thread (see below); the board
// tables come from tests/common/board_tables.cc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One OpenMP thread per evaluation for every thread of this binary, the
// search threads included: the scores do not depend on the team size, but
// a parallel region per evaluation makes the searches here crawl on a
// loaded machine. The runtime reads the team size from the environment
// once, before main, so the binary starts itself again with the variable
// set. A value given by the caller is kept.
__attribute__((constructor)) void one_openmp_thread() {
  if (getenv("OMP_NUM_THREADS") != nullptr) return;
  FILE* fp = fopen("/proc/self/cmdline", "rb");
  if (!fp) return;
  std::string all;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) all.append(buf, n);
  fclose(fp);
  std::vector<std::string> words;
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    words.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  setenv("OMP_NUM_THREADS", "1", 1);
  execv("/proc/self/exe", argv.data());
  // Could not start again: run on with the default team.
}

}  // namespace
