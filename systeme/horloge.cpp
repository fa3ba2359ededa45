/*
 * Reads a monotonic clock as one nanosecond count.
 */
#include "systeme/horloge.h"

#include <ctime>

long long nanosecondes() {
#ifdef CLOCK_MONOTONIC_COARSE
  const clockid_t horloge = CLOCK_MONOTONIC_COARSE;
#else
  const clockid_t horloge = CLOCK_MONOTONIC;
#endif
  timespec t;
  clock_gettime(horloge, &t);
  // Widened first: 3 s already overflows a signed 32-bit product.
  return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}
