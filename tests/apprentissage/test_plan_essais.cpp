#include "apprentissage/plan_essais.h"
#include "cpu_limites.h"
#include "noyaux/noyau_essais.h"
#include "noyaux/noyau_essais8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

struct CasDePlan {
  int cpu;
  bool voies, voies8; // the AVX2 lanes, the AVX-512 lanes
  int nb_fils;
  std::vector<int> nombres; // attempts of each group, in order
  bool plan_voies8;         // the plan puts its groups in the AVX-512 lanes
};

class PlanDesEssais : public ::testing::TestWithParam<CasDePlan> {};

TEST_P(PlanDesEssais, GroupesConsecutifsEtFils) {
  const CasDePlan &c = GetParam();
  const PlanEssais plan = plan_essais(c.cpu, c.voies, c.voies8);
  EXPECT_EQ(plan.nb_fils, c.nb_fils);
  EXPECT_EQ(plan.voies8, c.plan_voies8);
  ASSERT_EQ(plan.nb_groupes, static_cast<int>(c.nombres.size()));
  int essai = 1;
  for (int g = 1; g <= plan.nb_groupes; g++) {
    EXPECT_EQ(plan.premier[g], essai) << "group " << g;
    EXPECT_EQ(plan.nombre[g], c.nombres[g - 1]) << "group " << g;
    EXPECT_LE(plan.nombre[g], plan.voies8 ? NB_VOIES8 : NB_VOIES);
    essai += plan.nombre[g];
  }
  EXPECT_EQ(essai, NB_ESSAIS + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, PlanDesEssais,
    ::testing::Values(
        // Without lanes: one attempt per group, a thread per CPU up to six.
        CasDePlan{1, false, false, 1, {1, 1, 1, 1, 1, 1}, false},
        CasDePlan{2, false, false, 2, {1, 1, 1, 1, 1, 1}, false},
        CasDePlan{4, false, false, 4, {1, 1, 1, 1, 1, 1}, false},
        CasDePlan{15, false, false, 6, {1, 1, 1, 1, 1, 1}, false},
        CasDePlan{0, false, false, 1, {1, 1, 1, 1, 1, 1}, false},
        // With AVX2 lanes: at least two groups of at most four, one group per CPU.
        CasDePlan{1, true, false, 1, {3, 3}, false}, CasDePlan{2, true, false, 2, {3, 3}, false},
        CasDePlan{3, true, false, 3, {2, 2, 2}, false},
        CasDePlan{4, true, false, 4, {2, 2, 1, 1}, false},
        CasDePlan{5, true, false, 5, {2, 1, 1, 1, 1}, false},
        CasDePlan{6, true, false, 6, {1, 1, 1, 1, 1, 1}, false},
        CasDePlan{64, true, false, 6, {1, 1, 1, 1, 1, 1}, false},
        // With AVX-512 lanes: the six in one vector on one CPU, the AVX2 plan elsewhere.
        CasDePlan{1, true, true, 1, {6}, true}, CasDePlan{0, true, true, 1, {6}, true},
        CasDePlan{2, true, true, 2, {3, 3}, false},
        CasDePlan{4, true, true, 4, {2, 2, 1, 1}, false},
        CasDePlan{15, true, true, 6, {1, 1, 1, 1, 1, 1}, false}));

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
