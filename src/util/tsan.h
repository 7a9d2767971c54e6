// Marks for the thread sanitizer around OpenMP regions. The OpenMP runtime is
// not built for the sanitizer, which therefore cannot see the ordering that a
// parallel region's fork, join and critical sections give; these marks tell
// it. Without the sanitizer they compile to nothing.
#ifndef TARNWICK_UTIL_TSAN_H
#define TARNWICK_UTIL_TSAN_H

#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#define OMP_HAPPENS_BEFORE(addr) __tsan_release(addr)
#define OMP_HAPPENS_AFTER(addr) __tsan_acquire(addr)
#else
#define OMP_HAPPENS_BEFORE(addr) ((void)(addr))
#define OMP_HAPPENS_AFTER(addr) ((void)(addr))
#endif

#endif
