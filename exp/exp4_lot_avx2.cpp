// Compiled with -mavx2 -mfma.
#include "exp/exp4_lot.h"

#include "exp/exp4_avx2.h"

void exp4_lot(const double x[], double y[], int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4)
    _mm256_storeu_pd(y + i, exp4(_mm256_loadu_pd(x + i)));
  // With n = 6, i stops at 4 and the last two inputs go through stack buffers, since a four-lane
  // access would overrun x and y.
  if (i < n) {
    alignas(32) double vx[4] = {0.0, 0.0, 0.0, 0.0};
    alignas(32) double vy[4];
    for (int v = 0; i + v < n; v++)
      vx[v] = x[i + v];
    _mm256_store_pd(vy, exp4(_mm256_load_pd(vx)));
    for (int v = 0; i + v < n; v++)
      y[i + v] = vy[v];
  }
}
