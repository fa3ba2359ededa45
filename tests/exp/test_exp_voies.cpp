// The lanes' exp, and its form for exp(-x), against the platform's exp, bit for bit, on
// the target Highway's dispatch runs; and the gate that allows them.
#include "exp/exp_garde.h"
#include "exp/exp_voies.h"

#if defined(COSINUS_HWY)
#include "comparaison_exp.h"
#include "cpu_x86.h"

#include <hwy/targets.h>
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if defined(COSINUS_HWY)

// Skipped where no target is chosen, or glibc's build of exp is not the kind the chosen
// target's lanes follow. Elsewhere the tests run even when the gate has closed, so that
// a fault of the lanes' exp fails them.
class ExpVoiesTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!exp_voies_plateforme())
      GTEST_SKIP() << "no target, or glibc's exp not the build its lanes follow: the lanes' exp "
                      "is not used";
    ASSERT_GE(exp_voies_ecarts_controle(), 0) << "the table of exp could not be built";
  }
  // Which target and width the failures are about.
  static std::string cible() {
    return std::string(hwy::TargetName(cible_exp_voies())) + ", " +
           std::to_string(largeur_exp_voies()) + " lanes";
  }
};

// Both forms, each on x.
static void memes_bits_des_deux(const std::vector<double> &x, const std::string &cible) {
  EXPECT_TRUE(memes_bits(exp_voies_lot, x)) << "exp, " << cible;
  EXPECT_TRUE(memes_bits(exp_voies_oppose_lot, x, true)) << "exp(-x), " << cible;
}

TEST_F(ExpVoiesTest, CasDeBord) {
  memes_bits_des_deux(std::vector<double>(std::begin(BORDS), std::end(BORDS)), cible());
}

// Each edge in each lane beside fast-path inputs, random mixes of edges and ordinary
// inputs, and batches of every length from 1 to 17, whose last group runs with only
// its lanes in the mask: a lane's result never depends on its neighbours.
TEST_F(ExpVoiesTest, VoiesIndependantes) {
  const double ordinaires[] = {0.5, -3.25, 17.0, -0x1.9p+5, 1e-3, -200.0, 0.75, 33.0};
  const int l = largeur_exp_voies();
  std::vector<double> x;
  for (double b : BORDS) {
    for (int voie = 0; voie < l; voie++) {
      for (int v = 0; v < l; v++)
        x.push_back(v == voie ? b : ordinaires[v % 8]);
    }
  }
  std::mt19937_64 alea(7);
  std::uniform_int_distribution<size_t> bord(0, std::size(BORDS) - 1);
  std::uniform_real_distribution<double> loi(-60.0, 60.0);
  for (int n = 1; n <= 100000; n++)
    x.push_back(alea() % 3 == 0 ? BORDS[bord(alea)] : loi(alea));
  memes_bits_des_deux(x, cible());
  for (size_t n = 1; n <= 17; n++) {
    SCOPED_TRACE(n);
    memes_bits_des_deux(std::vector<double>(x.begin(), x.begin() + n), cible());
  }
}

// Both ends of every reduction interval of the fast path, and its midpoints.
TEST_F(ExpVoiesTest, BornesDesIntervalles) {
  memes_bits_des_deux(bornes_des_intervalles(), cible());
}

// The start-up sample of the gate, with the inputs where glibc's builds with and
// without FMA differ and the midpoints of k: no difference.
TEST_F(ExpVoiesTest, ControleDeDemarrage) {
  EXPECT_EQ(exp_voies_ecarts_controle(), 0) << cible();
}

// The sample holds inputs whose x N/ln2 is a midpoint, where the two ways of rounding
// k part: without them the check would not tell aarch64's exp from x86-64's.
TEST(EchantillonControle, AvecDesMilieuxDeK) {
  int taille;
  const double *x = echantillon_controle_exp(&taille);
  int milieux = 0;
  for (int n = 0; n < taille; n++) {
    const double z = x[n] * 0x1.71547652b82fep0 * 128;
    if (std::isfinite(z) && z - std::floor(z) == 0.5)
      milieux++;
  }
  EXPECT_GE(milieux, 300);
}

// 10^8 inputs for each form: the whole range and raw bit patterns for exp, the range
// of the sigmoids' arguments for exp(-x), as training calls it.
class ExpVoiesLent : public ExpVoiesTest {};

TEST_F(ExpVoiesLent, UniformesSurTouteLaPlage) {
  std::mt19937_64 alea(19);
  std::uniform_real_distribution<double> loi(-750.0, 750.0);
  comparer_par_lots(exp_voies_lot, [&] { return loi(alea); });
}

TEST_F(ExpVoiesLent, OpposeSurLaPlageDesSigmoides) {
  std::mt19937_64 alea(23);
  std::uniform_real_distribution<double> loi(-40.0, 40.0);
  comparer_par_lots(
      exp_voies_oppose_lot, [&] { return loi(alea); }, true);
}

TEST_F(ExpVoiesLent, MotifsDeBitsAleatoires) {
  std::mt19937_64 alea(29);
  comparer_par_lots(exp_voies_lot, [&] { return depuis_bits(alea()); });
}

#endif

// The gate's answers on x86-64 CPUs, as glibc's tunables set them.
#if defined(__x86_64__)

#if defined(COSINUS_HWY)
// On a CPU with AVX2 and FMA, and glibc left to choose, the gate must open, on Highway's
// AVX-512 target where the CPU has it: otherwise the vector kernels would silently stay
// unused.
TEST(ExpVoiesGarde, OuverteSurUnProcesseurAvx2Fma) {
  if (!cpu_avx2_fma())
    GTEST_SKIP() << "this CPU lacks AVX2 or FMA";
  if (std::getenv("GLIBC_TUNABLES") != nullptr)
    GTEST_SKIP() << "GLIBC_TUNABLES may change glibc's view of the CPU";
  EXPECT_TRUE(exp_voies_plateforme());
  EXPECT_TRUE(exp_voies_exact());
  EXPECT_EQ(cible_exp_voies(), cpu_avx512() ? HWY_AVX3 : HWY_AVX2);
}

// Every target of the table, with glibc left to choose: usable exactly where the CPU has
// the instructions its flags allow (CPUID as the compiler reads it), so that no target
// is left unused, or used on a CPU that lacks them, by a gate that does not know it.
TEST(ExpVoiesGarde, ChaqueCibleSelonLeProcesseur) {
  if (std::getenv("GLIBC_TUNABLES") != nullptr)
    GTEST_SKIP() << "GLIBC_TUNABLES may change glibc's view of the CPU";
  const bool avx2 = cpu_avx2();
  ASSERT_GT(nb_cibles_voies(), 0) << "no target built";
  for (int n = 0; n < nb_cibles_voies(); n++) {
    const int64_t cible = cible_voies(n);
    ASSERT_TRUE(cible == HWY_AVX3 || cible == HWY_AVX2 || cible == HWY_SSE4)
        << "a target this test does not know: " << hwy::TargetName(cible);
    const bool attendu = cible == HWY_AVX3   ? avx2 && cpu_avx512()
                         : cible == HWY_AVX2 ? avx2
                                             : cpu_sse4();
    EXPECT_EQ(cible_voies_utilisable(n), attendu) << hwy::TargetName(cible);
    // Which of glibc's builds its lanes' exp follows: SSE4 has no FMA.
    EXPECT_EQ(cible_voies_fusionne(n), cible != HWY_SSE4) << hwy::TargetName(cible);
  }
}

// Run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F: glibc no longer counts AVX-512 as
// usable, so Highway must not run its AVX-512 target, and the gate stays open on AVX2.
TEST(ExpVoiesGardeSansAvx512, CibleAvx2) {
  const char *reglages = std::getenv("GLIBC_TUNABLES");
  ASSERT_TRUE(reglages != nullptr && std::strstr(reglages, "-AVX512F") != nullptr)
      << "run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F";
  if (!cpu_avx2_fma())
    GTEST_SKIP() << "this CPU lacks AVX2 or FMA";
  EXPECT_TRUE(exp_voies_exact());
  EXPECT_EQ(cible_exp_voies(), HWY_AVX2);
}

// Run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA: glibc takes its exp without FMA,
// Highway must run neither its AVX2 nor its AVX-512 target, and the gate opens on SSE4,
// whose lanes' exp rounds every product as that build does.
TEST(ExpVoiesGardeSansFma, OuverteSurSse4) {
  const char *reglages = std::getenv("GLIBC_TUNABLES");
  ASSERT_TRUE(reglages != nullptr && std::strstr(reglages, "-FMA") != nullptr)
      << "run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA";
  if (!cpu_sse4())
    GTEST_SKIP() << "this CPU lacks SSE4.2, AES or PCLMUL";
  if (cpu_fma4())
    GTEST_SKIP() << "this CPU has FMA4: glibc takes its FMA4 build of exp";
  EXPECT_TRUE(exp_voies_plateforme());
  EXPECT_TRUE(exp_voies_exact());
  EXPECT_EQ(cible_exp_voies(), HWY_SSE4);
}

// Run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-BMI2: Highway's AVX2 target is not usable,
// SSE4 is chosen, but glibc still takes its FMA build of exp, which SSE4's lanes do not
// follow: the gate closes, and the start-up sample itself tells the two builds apart.
TEST(ExpVoiesGardeSansBmi2, FermeeSurSse4) {
  const char *reglages = std::getenv("GLIBC_TUNABLES");
  ASSERT_TRUE(reglages != nullptr && std::strstr(reglages, "-BMI2") != nullptr)
      << "run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-BMI2";
  if (!cpu_sse4() || !cpu_avx2_fma())
    GTEST_SKIP() << "this CPU lacks SSE4.2, AES, PCLMUL, AVX2 or FMA";
  EXPECT_EQ(cible_exp_voies(), HWY_SSE4);
  EXPECT_FALSE(exp_voies_plateforme());
  EXPECT_FALSE(exp_voies_exact());
  EXPECT_GT(exp_voies_ecarts_controle(), 0);
}
#endif

#endif

#if !defined(COSINUS_HWY)
// No Highway in this build: the platform's exp makes every sigmoid.
TEST(ExpVoiesGarde, FermeeSansHighway) {
  EXPECT_FALSE(exp_voies_plateforme());
  EXPECT_FALSE(exp_voies_exact());
  EXPECT_EQ(nb_cibles_voies(), 0);
  EXPECT_EQ(cible_voies_choisie(), -1);
}
#endif

// The chosen target is the first of the table that is usable, -1 where none is, and
// stays the one.
TEST(CibleVoies, LaPremiereUtilisableDeLaTable) {
  const int choisie = cible_voies_choisie();
  for (int n = 0; n < nb_cibles_voies(); n++) {
    if (choisie < 0 || n < choisie) {
      EXPECT_FALSE(cible_voies_utilisable(n)) << "target " << n << " usable, not chosen";
    }
  }
  if (choisie >= 0) {
    ASSERT_LT(choisie, nb_cibles_voies());
    EXPECT_TRUE(cible_voies_utilisable(choisie));
  }
  EXPECT_EQ(cible_voies_choisie(), choisie);
}
