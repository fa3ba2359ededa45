// The exponential of four doubles at once, for translation units compiled for
// AVX2 and FMA only. Every lane is the platform's exp of that lane, bit for bit;
// nothing here is visible outside the including translation unit.
#ifndef RESEAU_EXP4_AVX2_H
#define RESEAU_EXP4_AVX2_H

#include <immintrin.h>
#include <math.h>

// exp of each lane of x; may be used once exp4_exact() has returned true.
static inline __m256d exp4(__m256d x) {
  double v[4];
  _mm256_storeu_pd(v, x);
  for (int n = 0; n < 4; n++) {
    v[n] = exp(v[n]);
  }
  return _mm256_loadu_pd(v);
}

#endif
