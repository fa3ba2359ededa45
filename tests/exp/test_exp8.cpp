// The 8-lane exp, and its form for exp(-x), against the platform's exp, bit for bit,
// and the gate that allows them.
#include "exp/exp4_garde.h"
#include "exp/exp8_garde.h"
#include "exp/exp8_lot.h"

#include "comparaison_exp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#if defined(COSINUS_AVX512)

// Skipped where the 8-lane exp cannot run or glibc would not take its FMA build of
// exp. Elsewhere the tests run even when the gate has closed, so that a fault of
// exp8 fails them.
class Exp8Test : public ::testing::Test {
protected:
  void SetUp() override {
    if (!exp8_plateforme())
      GTEST_SKIP() << "no AVX-512 here (AVX512F, DQ, VL and BW as glibc sees them, and code "
                      "built for them), or glibc does not take its FMA build of exp: exp8 is "
                      "not used";
    ASSERT_GE(exp8_ecarts_controle(), 0) << "the table of exp8 could not be built";
  }
};

// exp8 and exp8_oppose, each on x.
static void memes_bits_des_deux(const std::vector<double> &x) {
  EXPECT_TRUE(memes_bits(exp8_lot, x)) << "exp8";
  EXPECT_TRUE(memes_bits(exp8_oppose_lot, x, true)) << "exp8_oppose";
}

TEST_F(Exp8Test, CasDeBord) {
  memes_bits_des_deux(std::vector<double>(std::begin(BORDS), std::end(BORDS)));
}

// Each edge in each lane beside fast-path inputs, random mixes of edges and ordinary
// inputs, and batches of every length from 1 to 17, whose last group runs with only
// its lanes in the mask: a lane's result never depends on its neighbours.
TEST_F(Exp8Test, VoiesIndependantes) {
  const double ordinaires[] = {0.5, -3.25, 17.0, -0x1.9p+5, 1e-3, -200.0, 0.75, 33.0};
  std::vector<double> x;
  for (double b : BORDS) {
    for (int voie = 0; voie < 8; voie++) {
      for (int v = 0; v < 8; v++)
        x.push_back(v == voie ? b : ordinaires[v]);
    }
  }
  std::mt19937_64 alea(7);
  std::uniform_int_distribution<size_t> bord(0, std::size(BORDS) - 1);
  std::uniform_real_distribution<double> loi(-60.0, 60.0);
  for (int n = 1; n <= 100000; n++)
    x.push_back(alea() % 3 == 0 ? BORDS[bord(alea)] : loi(alea));
  memes_bits_des_deux(x);
  for (size_t n = 1; n <= 17; n++) {
    SCOPED_TRACE(n);
    memes_bits_des_deux(std::vector<double>(x.begin(), x.begin() + n));
  }
}

// Both ends of every reduction interval of the fast path, as for the 4-lane exp.
TEST_F(Exp8Test, BornesDesIntervalles) {
  memes_bits_des_deux(bornes_des_intervalles());
}

// The start-up sample of the gate, with the inputs where glibc's builds with and
// without FMA differ: no difference.
TEST_F(Exp8Test, ControleDeDemarrage) {
  EXPECT_EQ(exp8_ecarts_controle(), 0);
}

// 10^8 inputs for each form: the whole range and raw bit patterns for exp8, the
// range of the sigmoids' arguments for exp8_oppose, as training calls it.
class Exp8Lent : public Exp8Test {};

TEST_F(Exp8Lent, UniformesSurTouteLaPlage) {
  std::mt19937_64 alea(19);
  std::uniform_real_distribution<double> loi(-750.0, 750.0);
  comparer_par_lots(exp8_lot, [&] { return loi(alea); });
}

TEST_F(Exp8Lent, OpposeSurLaPlageDesSigmoides) {
  std::mt19937_64 alea(23);
  std::uniform_real_distribution<double> loi(-40.0, 40.0);
  comparer_par_lots(
      exp8_oppose_lot, [&] { return loi(alea); }, true);
}

TEST_F(Exp8Lent, MotifsDeBitsAleatoires) {
  std::mt19937_64 alea(29);
  comparer_par_lots(exp8_lot, [&] { return depuis_bits(alea()); });
}

#else

TEST(Exp8Test, AbsentDeCetteConstruction) {
  GTEST_SKIP() << "this build holds no AVX-512 code (not x86-64, or the compiler refused the "
                  "flags): exp8 is not used";
}

#endif

// The gates' answers on x86-64 CPUs; elsewhere there is no AVX-512 to ask about.
#if defined(__x86_64__)

// On a CPU with AVX-512, and glibc left to choose, the gate must open: otherwise the
// AVX-512 kernels would silently stay unused.
TEST(Exp8Garde, OuverteSurUnProcesseurAvx512) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the gate takes glibc's view of the CPU and its build of exp; with another C "
                  "library (MinGW-w64's msvcrt and exp) it stays closed";
#endif
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512dq") ||
      !__builtin_cpu_supports("avx512vl") || !__builtin_cpu_supports("avx512bw") ||
      !__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
    GTEST_SKIP() << "this CPU lacks AVX512F, DQ, VL, BW, AVX2 or FMA";
  if (std::getenv("GLIBC_TUNABLES") != nullptr)
    GTEST_SKIP() << "GLIBC_TUNABLES may change glibc's view of the CPU";
#if !defined(COSINUS_AVX512)
  GTEST_SKIP() << "this build holds no AVX-512 code";
#endif
  EXPECT_TRUE(exp8_plateforme());
  EXPECT_TRUE(exp8_exact());
}

// Run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F: glibc no longer counts AVX-512 as
// usable, so the gate must close while the 4-lane exp stays open.
TEST(Exp8GardeSansAvx512, FermeeEtExp4Ouverte) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "GLIBC_TUNABLES speaks to glibc only, and without glibc both gates stay closed";
#endif
  const char *reglages = std::getenv("GLIBC_TUNABLES");
  ASSERT_TRUE(reglages != nullptr && std::strstr(reglages, "-AVX512F") != nullptr)
      << "run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F";
  EXPECT_FALSE(exp8_plateforme());
  EXPECT_FALSE(exp8_exact());
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    EXPECT_TRUE(exp4_exact());
  }
}

// Run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA: glibc takes its exp without FMA,
// and the 8-lane exp, a copy of the FMA build, must give way too.
TEST(Exp8GardeSansFma, Fermee) {
  const char *reglages = std::getenv("GLIBC_TUNABLES");
  ASSERT_TRUE(reglages != nullptr && std::strstr(reglages, "-FMA") != nullptr)
      << "run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA";
  EXPECT_FALSE(exp8_plateforme());
  EXPECT_FALSE(exp8_exact());
}

#endif
