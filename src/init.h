// One-time start-up and shutdown.
#ifndef TARNWICK_INIT_H
#define TARNWICK_INIT_H

// Attack tables, hash keys, the random seed and unbuffered standard streams.
void init();
// Closes the log.
void fini();

#endif
