#include "apprentissage/plan_essais.h"
#include "cpu_limites.h"
#include "noyaux/noyau_essais.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

struct CasDePlan {
  int cpu;
  int largeur; // lanes of a block at the widest: 1 without lanes
  int nb_fils;
  std::vector<int> nombres; // attempts of each group, in order
  int plan_largeur;         // lanes of a block at most in the plan's groups
};

class PlanDesEssais : public ::testing::TestWithParam<CasDePlan> {};

TEST_P(PlanDesEssais, GroupesConsecutifsEtFils) {
  const CasDePlan &c = GetParam();
  const PlanEssais plan = plan_essais(c.cpu, c.largeur);
  EXPECT_EQ(plan.nb_fils, c.nb_fils);
  EXPECT_EQ(plan.largeur, c.plan_largeur);
  ASSERT_EQ(plan.nb_groupes, static_cast<int>(c.nombres.size()));
  int essai = 1;
  for (int g = 1; g <= plan.nb_groupes; g++) {
    EXPECT_EQ(plan.premier[g], essai) << "group " << g;
    EXPECT_EQ(plan.nombre[g], c.nombres[g - 1]) << "group " << g;
    EXPECT_LE(plan.nombre[g], plan.largeur == NB_VOIES ? NB_VOIES : NB_PAR_GROUPE);
    essai += plan.nombre[g];
  }
  EXPECT_EQ(essai, NB_ESSAIS + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, PlanDesEssais,
    ::testing::Values(
        // Without lanes: one attempt per group, a thread per CPU up to six.
        CasDePlan{1, 1, 1, {1, 1, 1, 1, 1, 1}, 4}, CasDePlan{2, 1, 2, {1, 1, 1, 1, 1, 1}, 4},
        CasDePlan{4, 1, 4, {1, 1, 1, 1, 1, 1}, 4}, CasDePlan{15, 1, 6, {1, 1, 1, 1, 1, 1}, 4},
        CasDePlan{0, 1, 1, {1, 1, 1, 1, 1, 1}, 4},
        // With lanes of four (AVX2) or two (NEON): at least two groups of at most four,
        // one group per CPU, in blocks of four lanes at most.
        CasDePlan{1, 4, 1, {3, 3}, 4}, CasDePlan{2, 4, 2, {3, 3}, 4},
        CasDePlan{3, 4, 3, {2, 2, 2}, 4}, CasDePlan{4, 4, 4, {2, 2, 1, 1}, 4},
        CasDePlan{5, 4, 5, {2, 1, 1, 1, 1}, 4}, CasDePlan{6, 4, 6, {1, 1, 1, 1, 1, 1}, 4},
        CasDePlan{64, 4, 6, {1, 1, 1, 1, 1, 1}, 4}, CasDePlan{1, 2, 1, {3, 3}, 4},
        CasDePlan{3, 2, 3, {2, 2, 2}, 4},
        // With lanes of eight (AVX-512, SVE of 512 bits or more): the six in one block on
        // one CPU, the plan of four lanes elsewhere.
        CasDePlan{1, 8, 1, {6}, 8}, CasDePlan{0, 8, 1, {6}, 8}, CasDePlan{2, 8, 2, {3, 3}, 4},
        CasDePlan{4, 8, 4, {2, 2, 1, 1}, 4}, CasDePlan{15, 8, 6, {1, 1, 1, 1, 1, 1}, 4}));

TEST(CpuDisponibles, CeuxDuMasqueDAffinite) {
  const int tous = CpuLimites(0).nombre();
  EXPECT_EQ(cpu_disponibles(), tous);
  {
    CpuLimites un(1);
    EXPECT_EQ(cpu_disponibles(), 1);
  }
  {
    CpuLimites deux(2);
    EXPECT_EQ(cpu_disponibles(), std::min(2, tous));
  }
  EXPECT_EQ(cpu_disponibles(), tous);
}
