// The 4-lane exp against the platform's exp, bit for bit, and the gate that allows it.
// exp4 is built for x86-64 only: elsewhere its tests skip and the gate must stay closed.
#include "exp/exp4_garde.h"

#if defined(__x86_64__) && defined(COSINUS_AVX2)
#include "exp/exp4_lot.h"
#define EXP4_CONSTRUIT 1
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

static uint64_t bits_de(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

static double depuis_bits(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// exp4 of every x (four at a time) against std::exp, bit for bit; names the first
// input that differs and counts the others.
static ::testing::AssertionResult memes_bits(const std::vector<double> &x) {
  std::vector<double> y(x.size());
#if defined(EXP4_CONSTRUIT)
  exp4_lot(x.data(), y.data(), int(x.size()));
#else
  return ::testing::AssertionFailure() << "exp4 is not built for this CPU";
#endif
  size_t ecarts = 0;
  size_t premier = 0;
  for (size_t n = 0; n < x.size(); n++) {
    if (bits_de(y[n]) != bits_de(std::exp(x[n]))) {
      if (ecarts == 0)
        premier = n;
      ecarts = ecarts + 1;
    }
  }
  if (ecarts == 0)
    return ::testing::AssertionSuccess();
  char texte[200];
  std::snprintf(texte, sizeof texte, "%zu of %zu differ; first: exp(%a) = %a, exp4 gives %a",
                ecarts, x.size(), x[premier], std::exp(x[premier]), y[premier]);
  return ::testing::AssertionFailure() << texte;
}

// Skipped where glibc would not take its FMA build of exp. Elsewhere the tests run
// even when the gate has closed, so that a fault of exp4 fails them.
class Exp4Test : public ::testing::Test {
protected:
  void SetUp() override {
#if defined(EXP4_CONSTRUIT)
    if (!exp4_plateforme())
      GTEST_SKIP() << "glibc does not take its FMA build of exp here: exp4 is not used";
    ASSERT_GE(exp4_ecarts_controle(), 0) << "the table of exp4 could not be built";
#else
    GTEST_SKIP() << "exp4 is built for x86-64 only, not for this CPU";
#endif
  }
};

const double INF = std::numeric_limits<double>::infinity();

// Signed zeros, subnormals, both ends of the fast path (2^-54 and 512), the thresholds
// of overflow, of subnormal results and of zero, the extremes, infinities and NaNs.
const double BORDS[] = {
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

TEST_F(Exp4Test, CasDeBord) {
  EXPECT_TRUE(memes_bits(std::vector<double>(std::begin(BORDS), std::end(BORDS))));
}

// Each edge in each lane beside fast-path inputs, and random mixes of edges and
// ordinary inputs: a lane's result never depends on its neighbours.
TEST_F(Exp4Test, VoiesIndependantes) {
  const double ordinaires[] = {0.5, -3.25, 17.0, -0x1.9p+5};
  std::vector<double> x;
  for (double b : BORDS) {
    for (int voie = 0; voie < 4; voie++) {
      for (int v = 0; v < 4; v++)
        x.push_back(v == voie ? b : ordinaires[v]);
    }
  }
  std::mt19937_64 alea(7);
  std::uniform_int_distribution<size_t> bord(0, std::size(BORDS) - 1);
  std::uniform_real_distribution<double> loi(-60.0, 60.0);
  for (int n = 1; n <= 100000; n++)
    x.push_back(alea() % 3 == 0 ? BORDS[bord(alea)] : loi(alea));
  EXPECT_TRUE(memes_bits(x));
}

// Both ends of every reduction interval of the fast path: the doubles within a few
// ulps of (k + 1/2) ln2/128, where k = round(x 128/ln2) steps from one table entry to
// the next.
TEST_F(Exp4Test, BornesDesIntervalles) {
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
  EXPECT_TRUE(memes_bits(x));
}

// Inputs known to round differently in glibc's builds with and without FMA, among
// others: the start-up check of the gate finds no difference.
TEST_F(Exp4Test, ControleDeDemarrage) {
#if defined(EXP4_CONSTRUIT)
  EXPECT_EQ(exp4_ecarts_controle(), 0);
#endif
}

// Batches of 10^6 inputs drawn by tirer, 100 times.
template <typename Tirage> static void comparer_par_lots(Tirage tirer) {
  std::vector<double> x(1000000);
  for (int lot = 1; lot <= 100; lot++) {
    for (double &v : x)
      v = tirer();
    ASSERT_TRUE(memes_bits(x)) << "batch " << lot;
  }
}

class Exp4Lent : public Exp4Test {};

TEST_F(Exp4Lent, UniformesSurTouteLaPlage) {
  std::mt19937_64 alea(11);
  std::uniform_real_distribution<double> loi(-750.0, 750.0);
  comparer_par_lots([&] { return loi(alea); });
}

TEST_F(Exp4Lent, UniformesSurLaPlageDesSigmoides) {
  std::mt19937_64 alea(13);
  std::uniform_real_distribution<double> loi(-40.0, 40.0);
  comparer_par_lots([&] { return loi(alea); });
}

TEST_F(Exp4Lent, MotifsDeBitsAleatoires) {
  std::mt19937_64 alea(17);
  comparer_par_lots([&] { return depuis_bits(alea()); });
}

// On a CPU with AVX2 and FMA, and glibc left to choose its build, the gate must open:
// otherwise every exact-exp path would silently stay unused.
TEST(Exp4Garde, OuverteSurUnProcesseurAvx2Fma) {
#if defined(EXP4_CONSTRUIT)
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
    GTEST_SKIP() << "this CPU lacks AVX2 or FMA";
#else
  GTEST_SKIP() << "exp4 is built for x86-64 only, not for this CPU";
#endif
  if (std::getenv("GLIBC_TUNABLES") != nullptr)
    GTEST_SKIP() << "GLIBC_TUNABLES may change glibc's choice of exp";
  EXPECT_TRUE(exp4_plateforme());
  EXPECT_TRUE(exp4_exact());
}

// Run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA: glibc then takes its exp without
// FMA, the gate must close, and its start-up check alone would already refuse.
TEST(Exp4GardeSansFma, Fermee) {
  const char *reglages = std::getenv("GLIBC_TUNABLES");
  ASSERT_TRUE(reglages != nullptr && std::strstr(reglages, "-FMA") != nullptr)
      << "run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA";
  EXPECT_FALSE(exp4_plateforme());
  EXPECT_FALSE(exp4_exact());
#if defined(EXP4_CONSTRUIT)
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    EXPECT_GT(exp4_ecarts_controle(), 0);
  }
#endif
}
