// Four lanes of glibc's exp, bit for bit, in AVX2 + FMA: the operation sequence of
// glibc's FMA build of its table-driven exp (__ieee754_exp_fma), where the compiler
// fused exactly these products into their sums:
//
//   kd  = fma(x, N/ln2, shift)            ki = bits of kd, k = ki as an integer
//   kd  = kd - shift                       (k as a double)
//   r   = fma(kd, -ln2lo/N, fma(kd, -ln2hi/N, x))
//   tmp = fma(r2 * r2, fma(r, C5, C4), fma(fma(r, C3, C2), r2, tail + r)),  r2 = r * r
//   exp = fma(scale, tmp, scale)           scale = bits of tab[2j+1] + (k << 45)
//
// with j = k mod 128 and tail = tab[2j]. Lanes off glibc's fast path (|x| < 2^-54,
// |x| >= 512, infinities and NaN, which glibc sends to its special cases) take
// exp_scalaire instead. Valid only once exp4_exact() has returned true.
//
// Include only from translation units compiled with -mavx2 -mfma; everything here has
// internal linkage.
#ifndef EXP_EXP4_AVX2_H
#define EXP_EXP4_AVX2_H

#include "exp/exp4_table.h"
#include "exp/exp_scalaire.h"

#include <immintrin.h>

// The lanes of x flagged in lentes (all bits set) recomputed by the platform's exp;
// the others kept from y. Out of line: it runs only for inputs the training never sees.
static inline __attribute__((noinline, cold)) __m256d exp4_voies_lentes(__m256d x, __m256d y,
                                                                        __m256i lentes) {
  alignas(32) double vx[4];
  alignas(32) double vy[4];
  alignas(32) long long drapeaux[4];
  _mm256_store_pd(vx, x);
  _mm256_store_pd(vy, y);
  _mm256_store_si256(reinterpret_cast<__m256i *>(drapeaux), lentes);
  for (int v = 0; v < 4; v++)
    if (drapeaux[v] != 0)
      vy[v] = exp_scalaire(vx[v]);
  return _mm256_load_pd(vy);
}

// exp of each lane of x, as the platform's exp gives it.
static inline __m256d exp4(__m256d x) {
  const TableExp &t = table_exp;
  // Fast path: biased exponent of |x| from that of 2^-54 (0x3c9) up to below that of
  // 512 (0x408).
  const __m256i exposant =
      _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(x), 52), _mm256_set1_epi64x(0x7ff));
  const __m256i lentes = _mm256_or_si256(_mm256_cmpgt_epi64(_mm256_set1_epi64x(0x3c9), exposant),
                                         _mm256_cmpgt_epi64(exposant, _mm256_set1_epi64x(0x407)));

  // x = k ln2/N + r: k = round(x N/ln2) read from the low bits of kd.
  const __m256d decalage = _mm256_set1_pd(t.decalage);
  __m256d kd = _mm256_fmadd_pd(x, _mm256_set1_pd(t.inv_ln2_n), decalage);
  const __m256i ki = _mm256_castpd_si256(kd);
  kd = _mm256_sub_pd(kd, decalage);
  __m256d r = _mm256_fmadd_pd(kd, _mm256_set1_pd(t.moins_ln2_hi_n), x);
  r = _mm256_fmadd_pd(kd, _mm256_set1_pd(t.moins_ln2_lo_n), r);

  // 2^(k/N) = scale (1 + tail).
  const __m256i indice = _mm256_slli_epi64(_mm256_and_si256(ki, _mm256_set1_epi64x(EXP_N - 1)), 1);
  const long long *tab = reinterpret_cast<const long long *>(t.tab);
  const __m256d queue = _mm256_castsi256_pd(_mm256_i64gather_epi64(tab, indice, 8));
  const __m256i haut = _mm256_slli_epi64(ki, 52 - EXP_BITS_TABLE);
  const __m256d echelle =
      _mm256_castsi256_pd(_mm256_add_epi64(_mm256_i64gather_epi64(tab + 1, indice, 8), haut));

  // exp(x) = scale + scale (tail + exp(r) - 1).
  const __m256d r2 = _mm256_mul_pd(r, r);
  const __m256d p23 = _mm256_fmadd_pd(r, _mm256_set1_pd(t.c3), _mm256_set1_pd(t.c2));
  const __m256d p45 = _mm256_fmadd_pd(r, _mm256_set1_pd(t.c5), _mm256_set1_pd(t.c4));
  __m256d tmp = _mm256_fmadd_pd(p23, r2, _mm256_add_pd(queue, r));
  tmp = _mm256_fmadd_pd(_mm256_mul_pd(r2, r2), p45, tmp);
  const __m256d y = _mm256_fmadd_pd(echelle, tmp, echelle);

  if (!_mm256_testz_si256(lentes, lentes))
    return exp4_voies_lentes(x, y, lentes);
  return y;
}

#endif
