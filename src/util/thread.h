// Thin layer over the platform's threads and mutexes.
#ifndef TARNWICK_UTIL_THREAD_H
#define TARNWICK_UTIL_THREAD_H

#include <pthread.h>
#include <thread>

// An unnamed mutex, unlocked when built. Error-checking, so that locking a
// mutex twice from one thread or unlocking one not held is caught as a fatal
// assertion instead of corrupting state. Satisfies BasicLockable, so
// std::lock_guard<Mutex> works.
class Mutex {
 public:
  // Constant-initialised, so global mutexes are usable by any static
  // initialiser regardless of the order of translation units.
  constexpr Mutex() : mutex(PTHREAD_ERRORCHECK_MUTEX_INITIALIZER_NP) {}
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Waits without time limit until the mutex is ours.
  void lock();
  void unlock();

 private:
  pthread_mutex_t mutex;
};

// A function and the thread running it: start(argument) runs func(argument)
// on a new thread, wait() blocks until it has returned. A Thread can be
// started again after wait(). Destroying a running Thread waits for it.
class Thread {
 public:
  typedef void (*func_t)(void*);

  explicit Thread(func_t function) : func(function) {}
  ~Thread() { wait(); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  void start(void* argument);
  void wait();
  bool is_started() const { return thread.joinable(); }

 private:
  func_t func;
  std::thread thread;
};

#endif
