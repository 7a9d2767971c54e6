#include "util/thread.h"

#include "util/debug.h"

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
