// The 4-lane exp against the platform's exp, bit for bit, and the gate that allows it.
// exp4 is built for x86-64 only: elsewhere the gate must stay closed.
#include "exp/exp4_garde.h"

#if defined(__x86_64__) && defined(COSINUS_AVX2)
#include "exp/exp4_lot.h"

#include "comparaison_exp.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#if defined(__x86_64__) && defined(COSINUS_AVX2)

// Skipped where glibc would not take its FMA build of exp. Elsewhere the tests run
// even when the gate has closed, so that a fault of exp4 fails them.
class Exp4Test : public ::testing::Test {
protected:
  void SetUp() override {
    if (!exp4_plateforme())
      GTEST_SKIP() << "glibc does not take its FMA build of exp here: exp4 is not used";
    ASSERT_GE(exp4_ecarts_controle(), 0) << "the table of exp4 could not be built";
  }
};

TEST_F(Exp4Test, CasDeBord) {
  EXPECT_TRUE(memes_bits(exp4_lot, std::vector<double>(std::begin(BORDS), std::end(BORDS))));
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
  EXPECT_TRUE(memes_bits(exp4_lot, x));
}

// Both ends of every reduction interval of the fast path: the doubles within a few
// ulps of (k + 1/2) ln2/128, where k = round(x 128/ln2) steps from one table entry to
// the next.
TEST_F(Exp4Test, BornesDesIntervalles) {
  EXPECT_TRUE(memes_bits(exp4_lot, bornes_des_intervalles()));
}

// Inputs known to round differently in glibc's builds with and without FMA, among
// others: the start-up check of the gate finds no difference.
TEST_F(Exp4Test, ControleDeDemarrage) {
  EXPECT_EQ(exp4_ecarts_controle(), 0);
}

class Exp4Lent : public Exp4Test {};

TEST_F(Exp4Lent, UniformesSurTouteLaPlage) {
  std::mt19937_64 alea(11);
  std::uniform_real_distribution<double> loi(-750.0, 750.0);
  comparer_par_lots(exp4_lot, [&] { return loi(alea); });
}

TEST_F(Exp4Lent, UniformesSurLaPlageDesSigmoides) {
  std::mt19937_64 alea(13);
  std::uniform_real_distribution<double> loi(-40.0, 40.0);
  comparer_par_lots(exp4_lot, [&] { return loi(alea); });
}

TEST_F(Exp4Lent, MotifsDeBitsAleatoires) {
  std::mt19937_64 alea(17);
  comparer_par_lots(exp4_lot, [&] { return depuis_bits(alea()); });
}

// On a CPU with AVX2 and FMA, and glibc left to choose its build, the gate must open:
// otherwise every exact-exp path would silently stay unused.
TEST(Exp4Garde, OuverteSurUnProcesseurAvx2Fma) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the gate takes glibc's view of the CPU and its build of exp; with another C "
                  "library (MinGW-w64's msvcrt and exp) it stays closed";
#endif
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
    GTEST_SKIP() << "this CPU lacks AVX2 or FMA";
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
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    EXPECT_GT(exp4_ecarts_controle(), 0);
  }
}

#else

// No exp4 on this CPU family: the platform's exp makes every sigmoid.
TEST(Exp4Garde, FermeeHorsDesProcesseursX86) {
  EXPECT_FALSE(exp4_plateforme());
  EXPECT_FALSE(exp4_exact());
}

#endif
