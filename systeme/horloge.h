// The clock that times the console's block mode: the coarse monotonic clock where the
// system has one (Linux's, read from memory without a system call, precise to a few
// milliseconds), the monotonic clock elsewhere (MinGW-w64's threads give it on Windows).
#ifndef SYSTEME_HORLOGE_H
#define SYSTEME_HORLOGE_H

// Nanoseconds of that clock since a moment of its own; only differences mean anything.
long long nanosecondes();

#endif
