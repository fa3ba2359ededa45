#include "reseau/exp4_garde.h"

// exp4 calls the platform's exp on each lane, so it is exact wherever it can run.
static bool decider() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool exp4_exact() {
  static const bool exact = decider();
  return exact;
}
