#include "util/thread.h"

#include <cerrno>

#include "util/debug.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

// Success code of a mutex wait; named so that the assertion below reads the
// same on every platform.
static constexpr int WAIT_OBJECT_0 = 0;

Mutex::~Mutex() { pthread_mutex_destroy(&mutex); }

void Mutex::lock() {
  int res = pthread_mutex_lock(&mutex);
  ASSERT(res == WAIT_OBJECT_0);
}

void Mutex::unlock() {
  bool res = pthread_mutex_unlock(&mutex) == 0;
  ASSERT(res);
}

void Thread::start(void* argument) {
  ASSERT(!thread.joinable());
  thread = std::thread(func, argument);
}

void Thread::wait() {
  if (thread.joinable()) thread.join();
}

bool lower_thread_priority(int n) {
#if defined(__linux__)
  // On Linux a priority set for a thread's id is that thread's alone.
  const pid_t tid = gettid();
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, (id_t)tid);
  if (now == -1 && errno != 0) return false;
  return setpriority(PRIO_PROCESS, (id_t)tid, now + n) == 0;
#else
  (void)n;
  return false;
#endif
}
