#include "apprentissage/plan_essais.h"
#include "cpu_limites.h"
#include "noyaux/noyau_essais.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

struct CasDePlan {
  int cpu;
  bool voies;
  int nb_fils;
  std::vector<int> nombres; // attempts of each group, in order
};

class PlanDesEssais : public ::testing::TestWithParam<CasDePlan> {};

TEST_P(PlanDesEssais, GroupesConsecutifsEtFils) {
  const CasDePlan &c = GetParam();
  const PlanEssais plan = plan_essais(c.cpu, c.voies);
  EXPECT_EQ(plan.nb_fils, c.nb_fils);
  ASSERT_EQ(plan.nb_groupes, static_cast<int>(c.nombres.size()));
  int essai = 1;
  for (int g = 1; g <= plan.nb_groupes; g++) {
    EXPECT_EQ(plan.premier[g], essai) << "group " << g;
    EXPECT_EQ(plan.nombre[g], c.nombres[g - 1]) << "group " << g;
    EXPECT_LE(plan.nombre[g], NB_VOIES);
    essai += plan.nombre[g];
  }
  EXPECT_EQ(essai, NB_ESSAIS + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, PlanDesEssais,
    ::testing::Values(
        // Without lanes: one attempt per group, a thread per CPU up to six.
        CasDePlan{1, false, 1, {1, 1, 1, 1, 1, 1}}, CasDePlan{2, false, 2, {1, 1, 1, 1, 1, 1}},
        CasDePlan{4, false, 4, {1, 1, 1, 1, 1, 1}}, CasDePlan{15, false, 6, {1, 1, 1, 1, 1, 1}},
        CasDePlan{0, false, 1, {1, 1, 1, 1, 1, 1}},
        // With lanes: at least two groups of at most four, one group per CPU.
        CasDePlan{1, true, 1, {3, 3}}, CasDePlan{2, true, 2, {3, 3}},
        CasDePlan{3, true, 3, {2, 2, 2}}, CasDePlan{4, true, 4, {2, 2, 1, 1}},
        CasDePlan{5, true, 5, {2, 1, 1, 1, 1}}, CasDePlan{6, true, 6, {1, 1, 1, 1, 1, 1}},
        CasDePlan{64, true, 6, {1, 1, 1, 1, 1, 1}}));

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
