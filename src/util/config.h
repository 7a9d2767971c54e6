// Build-time configuration: default sizes and limits.
#ifndef TARNWICK_UTIL_CONFIG_H
#define TARNWICK_UTIL_CONFIG_H

#define DEFAULT_HASHSIZE "32M"
#define DEFAULT_PAWNHASHSIZE "4M"
#define DEFAULT_EVALCACHESIZE "4M"
#define DEFAULT_BOOK "book.dat"

#ifndef MAXDEPTH
#define MAXDEPTH 900
#endif
#ifndef MAXPLY
#define MAXPLY 1024
#endif
#ifndef MOVELIST_MAXSIZE
#define MOVELIST_MAXSIZE 256
#endif

// Identification; the version and build date come from the build system.
#ifndef TARNWICK_VERSION
#define TARNWICK_VERSION "0.1.0"
#endif
#ifndef TARNWICK_BUILD_DATE
#define TARNWICK_BUILD_DATE __DATE__
#endif
#define PRODUCT_NAME "Tarnwick"
#define VERSION_STRING TARNWICK_VERSION
#define BUILD_DATE TARNWICK_BUILD_DATE
#define CONTACT_ADDRESS "tarnwick-devel@lists.tarnwick.org"
#define WEB_PAGE "https://tarnwick.org/"
#define COPYRIGHT_LINE "Copyright (C) 2026 The Tarnwick developers"

#endif
