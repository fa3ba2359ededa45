#include "rapport/console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// What std::cout prints for v once the program has set its format.
static std::string par_le_flux(double v) {
  static std::ostringstream flux = [] {
    std::ostringstream f;
    f << std::fixed << std::setprecision(DECIMALES_CONSOLE);
    return f;
  }();
  flux.str("");
  flux << v;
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

static double depuis_bits(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A family of values, each compared with what the stream prints.
struct Famille {
  const char *nom;
  std::vector<double> (*valeurs)();
};

static void PrintTo(const Famille &f, std::ostream *os) {
  *os << f.nom;
}

static std::vector<double> au_hasard_de_moins_dix_a_dix() {
  std::mt19937_64 hasard(1);
  std::uniform_real_distribution<double> loi(-10.0, 10.0);
  std::vector<double> v(1000000);
  for (double &x : v)
    x = loi(hasard);
  return v;
}

// Magnitudes from 1e-9 to 1e17, across 2^50 where the integer path hands over.
static std::vector<double> au_hasard_sur_vingt_six_decades() {
  std::mt19937_64 hasard(2);
  std::uniform_real_distribution<double> exposant(-9.0, 17.0);
  std::vector<double> v(1000000);
  for (size_t n = 0; n < v.size(); n++)
    v[n] = (n % 2 ? -1.0 : 1.0) * std::pow(10.0, exposant(hasard));
  return v;
}

// Any bit pattern: subnormals, huge values, infinities and nans included.
static std::vector<double> motifs_de_bits_au_hasard() {
  std::mt19937_64 hasard(3);
  std::vector<double> v(200000);
  for (double &x : v)
    x = depuis_bits(hasard());
  return v;
}

// Any significand and sign, binary exponents from -60 to 55.
static std::vector<double> motifs_de_bits_autour_de_l_echelle() {
  std::mt19937_64 hasard(4);
  std::uniform_int_distribution<std::uint64_t> exposant(1023 - 60, 1023 + 55);
  std::vector<double> v(1000000);
  for (double &x : v) {
    const std::uint64_t b = hasard();
    x = depuis_bits((b & 0x800fffffffffffffull) | exposant(hasard) << 52);
  }
  return v;
}

// The exact ties at 4 decimals: x.xxxx5 is a double only as an odd multiple of 1/32.
// All of them in [-1024, 1024], each with its neighbours one ulp away.
static std::vector<double> egalites_exactes_et_voisines() {
  std::vector<double> v;
  for (int k = -32767; k <= 32767; k += 2) {
    const double t = k / 32.0;
    v.push_back(t);
    v.push_back(std::nextafter(t, -INFINITY));
    v.push_back(std::nextafter(t, INFINITY));
  }
  return v;
}

// The doubles nearest the rounding points n + 1/2 ten-thousandths up to 20, and
// two ulps either side: the inexact near-ties.
static std::vector<double> pres_des_points_d_arrondi() {
  std::vector<double> v;
  for (int n = 0; n < 200000; n++) {
    double t = (n + 0.5) / 10000.0;
    for (int u = 0; u < 2; u++)
      t = std::nextafter(t, -INFINITY);
    for (int u = 0; u < 5; u++) {
      v.push_back(t);
      t = std::nextafter(t, INFINITY);
    }
  }
  return v;
}

// Where the integer path ends: 2^50 and the doubles near it, and the largest doubles
// it takes, whose ten-thousandths approach 2^64.
static std::vector<double> autour_de_deux_puissance_cinquante() {
  std::vector<double> v;
  for (double centre : {std::ldexp(1.0, 50), std::ldexp(1.0, 49), std::ldexp(1.0, 53)}) {
    double t = centre;
    for (int u = 0; u < 1000; u++)
      t = std::nextafter(t, -INFINITY);
    for (int u = 0; u < 2001; u++) {
      v.push_back(t);
      v.push_back(-t);
      t = std::nextafter(t, INFINITY);
    }
  }
  return v;
}

class EcrireReelFamille : public ::testing::TestWithParam<Famille> {};

TEST_P(EcrireReelFamille, CommeLeFlux) {
  for (double v : GetParam().valeurs())
    ASSERT_EQ(par_ecrire_reel(v), par_le_flux(v)) << std::hexfloat << v;
}

INSTANTIATE_TEST_SUITE_P(
    Valeurs, EcrireReelFamille,
    ::testing::Values(Famille{"de_moins_dix_a_dix", au_hasard_de_moins_dix_a_dix},
                      Famille{"vingt_six_decades", au_hasard_sur_vingt_six_decades},
                      Famille{"bits_au_hasard", motifs_de_bits_au_hasard},
                      Famille{"bits_autour_de_l_echelle", motifs_de_bits_autour_de_l_echelle},
                      Famille{"egalites_exactes", egalites_exactes_et_voisines},
                      Famille{"points_d_arrondi", pres_des_points_d_arrondi},
                      Famille{"deux_puissance_cinquante", autour_de_deux_puissance_cinquante}),
    [](const ::testing::TestParamInfo<Famille> &info) { return std::string(info.param.nom); });

TEST(EcrireEntier, EntiersSimples) {
  for (int n : {0, 1, 9, 10, 100000, -7}) {
    char texte[16];
    EXPECT_EQ(std::string(texte, ecrire_entier(texte, n)), std::to_string(n));
  }
}
