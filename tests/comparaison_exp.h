// A lane-parallel exp held to the platform's exp, bit for bit: the edges of exp, the
// comparison of a batch that names the first input that differs, and batches of 10^6
// drawn inputs for the slow tests.
#ifndef TESTS_COMPARAISON_EXP_H
#define TESTS_COMPARAISON_EXP_H

#include "bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

// A batch routine of a lane-parallel exp: y[0..n-1] from x[0..n-1].
using LotExp = void (*)(const double x[], double y[], int n);

// lot of every x against std::exp (of -x with oppose, the sign flipped as the negation
// does), bit for bit; names the first input that differs and counts the others.
inline ::testing::AssertionResult memes_bits(LotExp lot, const std::vector<double> &x,
                                             bool oppose = false) {
  std::vector<double> y(x.size());
  lot(x.data(), y.data(), int(x.size()));
  size_t ecarts = 0;
  size_t premier = 0;
  for (size_t n = 0; n < x.size(); n++) {
    if (bits_de(y[n]) != bits_de(std::exp(oppose ? -x[n] : x[n]))) {
      if (ecarts == 0)
        premier = n;
      ecarts = ecarts + 1;
    }
  }
  if (ecarts == 0)
    return ::testing::AssertionSuccess();
  const double a = oppose ? -x[premier] : x[premier];
  char texte[200];
  std::snprintf(texte, sizeof texte, "%zu of %zu differ; first: exp(%a) = %a, the lanes give %a",
                ecarts, x.size(), a, std::exp(a), y[premier]);
  return ::testing::AssertionFailure() << texte;
}

// Batches of 10^6 inputs drawn by tirer, 100 times.
template <typename Tirage> void comparer_par_lots(LotExp lot, Tirage tirer, bool oppose = false) {
  std::vector<double> x(1000000);
  for (int lot_numero = 1; lot_numero <= 100; lot_numero++) {
    for (double &v : x)
      v = tirer();
    ASSERT_TRUE(memes_bits(lot, x, oppose)) << "batch " << lot_numero;
  }
}

inline const double INF = std::numeric_limits<double>::infinity();

// Signed zeros, subnormals, both ends of glibc's fast path (2^-54, below which it returns
// 1.0 + x, and 512), the thresholds of overflow, of subnormal results and of zero, the
// extremes, infinities and NaNs.
inline const double BORDS[] = {
    0.0,
    -0.0,
    0x1p-1074,
    -0x1p-1074,
    0x1.fffffffffffffp-1023,
    -0x1.fffffffffffffp-1023,
    0x1p-1022,
    0x1.fffffffffffffp-55,
    -0x1.fffffffffffffp-55,
    0x1p-54,
    -0x1p-54,
    0x1.0000000000001p-54,
    0x1.fffffffffffffp+8,
    -0x1.fffffffffffffp+8,
    512.0,
    -512.0,
    0x1.0000000000001p+9,
    0x1.62e42fefa39efp+9,
    0x1.62e42fefa39f0p+9,
    -0x1.6232bdd7abcd2p+9,
    -0x1.6232bdd7abcd3p+9,
    -0x1.74385446d71c3p+9,
    -0x1.74385446d71c4p+9,
    -0x1.74910d52d3051p+9,
    -0x1.74910d52d3052p+9,
    1024.0,
    -1024.0,
    0x1.fffffffffffffp+1023,
    -0x1.fffffffffffffp+1023,
    INF,
    -INF,
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    depuis_bits(0x7ff0000000000001u), // signalling NaN
    depuis_bits(0xfff8000000000123u), // NaN with a payload
    1.0,
    -1.0,
    40.0,
    -40.0,
    -710.0,
};

// Both ends of every reduction interval of the fast path: the doubles within a few ulps
// of (k + 1/2) ln2/128, where k = round(x 128/ln2) steps from one table entry to the next.
inline std::vector<double> bornes_des_intervalles() {
  const double pas = std::log(2.0) / 128;
  const int k_max = int(512.0 / pas);
  std::vector<double> x;
  for (int k = -k_max; k <= k_max; k++) {
    const double milieu = (k + 0.5) * pas;
    double avant = milieu;
    double apres = milieu;
    x.push_back(milieu);
    for (int n = 1; n <= 4; n++) {
      avant = std::nextafter(avant, -INF);
      apres = std::nextafter(apres, INF);
      x.push_back(avant);
      x.push_back(apres);
    }
  }
  return x;
}

#endif
