// exp on four lanes of doubles, for translation units compiled for AVX2 and FMA
// only. Each lane is the platform's exp of that lane, bit for bit; nothing here is
// visible outside the including unit. Use it only once exp4_exact() is true.
#ifndef RESEAU_EXP4_AVX2_H
#define RESEAU_EXP4_AVX2_H

#include <immintrin.h>
#include <math.h>

// The four lanes through the scalar exp, lane 0 first.
static inline __m256d exp4(__m256d x) {
  alignas(32) double v[4];
  _mm256_store_pd(v, x);
  for (int n = 0; n < 4; n++)
    v[n] = exp(v[n]);
  return _mm256_load_pd(v);
}

#endif
