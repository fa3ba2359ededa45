// Eight lanes of glibc's exp, bit for bit, in AVX-512: the operation sequence of
// exp/exp4_avx2.h (glibc's FMA build of its table-driven exp) on the same table,
//
//   kd  = fma(x, N/ln2, shift)            ki = bits of kd, k = ki as an integer
//   kd  = kd - shift                       (k as a double)
//   r   = fma(kd, -ln2lo/N, fma(kd, -ln2hi/N, x))
//   tmp = fma(r2 * r2, fma(r, C5, C4), fma(fma(r, C3, C2), r2, tail + r)),  r2 = r * r
//   exp = fma(scale, tmp, scale)           scale = bits of tab[2j+1] + (k << 45)
//
// with j = k mod 128 and tail = tab[2j], for the lanes of a mask only: the table is
// read by gathers masked to those lanes, and only those lanes leave glibc's fast path
// (|x| < 2^-54, |x| >= 512, infinities and NaN) for exp_scalaire. The other lanes'
// results are unspecified. Valid only once exp8_exact() has returned true.
//
// exp(-x) folds the negation into the first two fused operations: fma(-x, N/ln2,
// shift) and fma(kd, -ln2hi/N, -x) round the same real values as the negation
// followed by the operations above, so the bits are those of exp of the negated lane.
//
// Include only from translation units compiled with the AVX-512 flags of the build;
// everything here has internal linkage and is inlined into its caller.
#ifndef EXP_EXP8_AVX512_H
#define EXP_EXP8_AVX512_H

#if !defined(__AVX512F__) || !defined(__FMA__)
#error "exp/exp8_avx512.h needs AVX-512 and FMA code generation"
#endif

#include "exp/exp4_table.h"
#include "exp/exp_scalaire.h"

#include <immintrin.h>

// g++ 12 takes the shifts of <immintrin.h>, once inlined here without optimisation of
// their operands, for reads of an uninitialised vector (the "undefined" vector their
// macros start from): a false warning, silenced for this header's code only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The lanes of x flagged in lentes recomputed by the platform's exp (of -x with
// OPPOSE); the others kept from y. Out of line: it runs only for inputs the training
// never sees.
template <bool OPPOSE>
static __attribute__((noinline, cold)) __m512d exp8_voies_lentes(__m512d x, __m512d y,
                                                                 __mmask8 lentes) {
  alignas(64) double vx[8];
  alignas(64) double vy[8];
  _mm512_store_pd(vx, x);
  _mm512_store_pd(vy, y);
  for (int v = 0; v < 8; v++)
    if ((lentes >> v) & 1)
      vy[v] = exp_scalaire(OPPOSE ? -vx[v] : vx[v]);
  return _mm512_load_pd(vy);
}

// The lanes of utiles where x is off glibc's fast path: the biased exponent of |x| from
// that of 2^-54 (0x3c9) up to that of 256 (0x407), that is exponent - 0x3c9 in [0, 0x3e]
// as an unsigned number, is the fast path.
static inline __attribute__((always_inline)) __mmask8 exp8_lentes(__m512d x, __mmask8 utiles) {
  const __m512i exposant =
      _mm512_and_si512(_mm512_srli_epi64(_mm512_castpd_si512(x), 52), _mm512_set1_epi64(0x7ff));
  return _mm512_mask_cmpgt_epu64_mask(utiles, _mm512_sub_epi64(exposant, _mm512_set1_epi64(0x3c9)),
                                      _mm512_set1_epi64(0x3e));
}

// Entry j = ki mod N of the table, for the lanes of utiles only, by gathers masked to
// them: its tail T[j] into *queue and the bits of its scale H[j] (less j << 45) into
// *echelle. The other lanes take a tail of 0 and the scale of H[0] = 1, a number near
// the result that keeps what a spare lane computes from it finite. A kernel that reads
// the table otherwise gives exp8_rapide a table of its own type and an overload of
// this routine for it.
static inline __attribute__((always_inline)) void
lire_table_exp(const TableExp &t, __m512i ki, __mmask8 utiles, __m512d *queue, __m512i *echelle) {
  const __m512i indice = _mm512_slli_epi64(_mm512_and_si512(ki, _mm512_set1_epi64(EXP_N - 1)), 1);
  const long long *tab = reinterpret_cast<const long long *>(t.tab);
  *queue = _mm512_castsi512_pd(
      _mm512_mask_i64gather_epi64(_mm512_setzero_si512(), utiles, indice, tab, 8));
  *echelle = _mm512_mask_i64gather_epi64(_mm512_set1_epi64(0x3ff0000000000000), utiles, indice,
                                         tab + 1, 8);
}

// The fast path alone: exp of each lane of x (of -x with OPPOSE) in the lanes of utiles
// that are on it, the table read from `table` by lire_table_exp; the lanes off it are
// added to *lentes, their results unspecified until exp8_voies_lentes recomputes them.
// A caller of many exps can so test once for all.
template <bool OPPOSE, typename Table>
static inline __attribute__((always_inline)) __m512d
exp8_rapide(__m512d x, __mmask8 utiles, __mmask8 *lentes, const Table &table) {
  const TableExp &t = table_exp;
  *lentes = *lentes | exp8_lentes(x, utiles);

  // x = k ln2/N + r: k = round(x N/ln2) read from the low bits of kd.
  const __m512d decalage = _mm512_set1_pd(t.decalage);
  const __m512d inv_ln2_n = _mm512_set1_pd(t.inv_ln2_n);
  __m512d kd =
      OPPOSE ? _mm512_fnmadd_pd(x, inv_ln2_n, decalage) : _mm512_fmadd_pd(x, inv_ln2_n, decalage);
  const __m512i ki = _mm512_castpd_si512(kd);
  kd = _mm512_sub_pd(kd, decalage);
  const __m512d moins_hi = _mm512_set1_pd(t.moins_ln2_hi_n);
  __m512d r = OPPOSE ? _mm512_fmsub_pd(kd, moins_hi, x) : _mm512_fmadd_pd(kd, moins_hi, x);
  r = _mm512_fmadd_pd(kd, _mm512_set1_pd(t.moins_ln2_lo_n), r);

  // 2^(k/N) = scale (1 + tail).
  __m512d queue;
  __m512i echelle_table;
  lire_table_exp(table, ki, utiles, &queue, &echelle_table);
  const __m512i haut = _mm512_slli_epi64(ki, 52 - EXP_BITS_TABLE);
  const __m512d echelle = _mm512_castsi512_pd(_mm512_add_epi64(echelle_table, haut));

  // exp(x) = scale + scale (tail + exp(r) - 1).
  const __m512d r2 = _mm512_mul_pd(r, r);
  const __m512d p23 = _mm512_fmadd_pd(r, _mm512_set1_pd(t.c3), _mm512_set1_pd(t.c2));
  const __m512d p45 = _mm512_fmadd_pd(r, _mm512_set1_pd(t.c5), _mm512_set1_pd(t.c4));
  __m512d tmp = _mm512_fmadd_pd(p23, r2, _mm512_add_pd(queue, r));
  tmp = _mm512_fmadd_pd(_mm512_mul_pd(r2, r2), p45, tmp);
  return _mm512_fmadd_pd(echelle, tmp, echelle);
}

// The same with the table read by gathers.
template <bool OPPOSE>
static inline __attribute__((always_inline)) __m512d exp8_rapide(__m512d x, __mmask8 utiles,
                                                                 __mmask8 *lentes) {
  return exp8_rapide<OPPOSE>(x, utiles, lentes, table_exp);
}

// exp of each lane of x (of -x with OPPOSE) in the lanes of utiles, the table read from
// `table`.
template <bool OPPOSE, typename Table>
static inline __attribute__((always_inline)) __m512d exp8_signe(__m512d x, __mmask8 utiles,
                                                                const Table &table) {
  __mmask8 lentes = 0;
  const __m512d y = exp8_rapide<OPPOSE>(x, utiles, &lentes, table);
  if (lentes != 0)
    return exp8_voies_lentes<OPPOSE>(x, y, lentes);
  return y;
}

// The same with the table read by gathers.
template <bool OPPOSE>
static inline __attribute__((always_inline)) __m512d exp8_signe(__m512d x, __mmask8 utiles) {
  return exp8_signe<OPPOSE>(x, utiles, table_exp);
}

// exp(x) in the lanes of utiles, as the platform's exp gives it.
static inline __attribute__((always_inline)) __m512d exp8(__m512d x, __mmask8 utiles) {
  return exp8_signe<false>(x, utiles);
}

// exp(-x) in the lanes of utiles, as the platform's exp gives it for -x.
static inline __attribute__((always_inline)) __m512d exp8_oppose(__m512d x, __mmask8 utiles) {
  return exp8_signe<true>(x, utiles);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif
