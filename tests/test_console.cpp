#include "rapport/console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>

// What std::cout prints for v once the program has set its format.
static std::string par_le_flux(double v) {
  std::ostringstream flux;
  flux << std::fixed << std::setprecision(DECIMALES_CONSOLE) << v;
  return flux.str();
}

static std::string par_ecrire_reel(double v) {
  char texte[TAILLE_REEL_CONSOLE + 1];
  return std::string(texte, ecrire_reel(texte, v));
}

TEST(EcrireReel, CommeLeFluxSurLesCasDeBord) {
  const double inf = std::numeric_limits<double>::infinity();
  const double cas[] = {0.0,
                        -0.0,
                        0.5,
                        -0.123456,
                        12.34567,
                        1.00004,
                        0.99996,
                        99999.0,
                        0.03125,
                        0.09375,
                        -0.03125,
                        0.15625,
                        1.00005,
                        -4e-5,
                        -5e-5,
                        1e-300,
                        1.7e308,
                        -1.7e308,
                        8.999999999999984,
                        0.0180292,
                        inf,
                        -inf,
                        std::numeric_limits<double>::quiet_NaN(),
                        -std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::denorm_min()};
  for (double v : cas)
    EXPECT_EQ(par_ecrire_reel(v), par_le_flux(v)) << std::hexfloat << v;
  // Exact binary ties at the fifth decimal round to even, as the stream does.
  EXPECT_EQ(par_ecrire_reel(0.03125), "0.0312");
  EXPECT_EQ(par_ecrire_reel(0.09375), "0.0938");
}

TEST(EcrireReel, CommeLeFluxSurDesValeursAuHasard) {
  std::mt19937_64 hasard(20261222);
  std::uniform_real_distribution<double> exposant(-8.0, 8.0);
  for (int n = 0; n < 200000; n++) {
    const double v = (n % 2 ? -1.0 : 1.0) * std::pow(10.0, exposant(hasard));
    ASSERT_EQ(par_ecrire_reel(v), par_le_flux(v)) << std::hexfloat << v;
  }
}

TEST(EcrireEntier, EntiersSimples) {
  for (int n : {0, 1, 9, 10, 100000, -7}) {
    char texte[16];
    EXPECT_EQ(std::string(texte, ecrire_entier(texte, n)), std::to_string(n));
  }
}
