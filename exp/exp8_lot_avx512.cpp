// Compiled with the AVX-512 flags of the build.
#include "exp/exp8_lot.h"

#include "exp/exp8_avx512.h"

namespace {

// Groups of eight with every lane in use, then the last group under a mask: its
// spare lanes hold NaN, which only the mask keeps off the slow path.
template <bool OPPOSE> void lot(const double x[], double y[], int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8)
    _mm512_storeu_pd(y + i, exp8_signe<OPPOSE>(_mm512_loadu_pd(x + i), 0xff));
  if (i < n) {
    const __mmask8 utiles = static_cast<__mmask8>((1u << (n - i)) - 1);
    const __m512d v = _mm512_mask_loadu_pd(_mm512_set1_pd(__builtin_nan("")), utiles, x + i);
    _mm512_mask_storeu_pd(y + i, utiles, exp8_signe<OPPOSE>(v, utiles));
  }
}

} // namespace

void exp8_lot(const double x[], double y[], int n) {
  lot<false>(x, y, n);
}

void exp8_oppose_lot(const double x[], double y[], int n) {
  lot<true>(x, y, n);
}
