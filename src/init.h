// One-time start-up and shutdown.
#ifndef TARNWICK_INIT_H
#define TARNWICK_INIT_H

// Attack tables, hash keys, the random seed and unbuffered standard streams.
void init();
// Closes the log.
void fini();

// The sizes of the main data structures, shown at start-up with --debug;
// here because only init.cc sees the types of every layer.
void debug_print_storagesizes();

#endif
