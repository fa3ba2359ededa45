#include "reseau/exp4_garde.h"

// exp4 takes the platform's exp lane by lane, so the CPU decides alone: the
// attempt-lanes kernel that calls it needs AVX2 and FMA.
bool exp4_exact() {
  static const bool exact = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return exact;
}
