#include "apprentissage/plan_essais.h"
#include "noyaux/noyau_essais.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

struct CasDePlan {
  int cpu;
  int largeur; // lanes of a block at the widest: 1 without lanes
  int cote;    // records the one-attempt epoch best takes side by side
  int nb_fils;
  std::vector<int> nombres; // attempts of each group, in order
  int plan_largeur;         // lanes of a block at most in the plan's groups
  bool cote_a_cote;         // the groups of several attempts side by side, not in lanes
  bool relais = false;      // the attempts in relay among the threads instead
  int relais_voies = 0;     // in relay, the attempts of a round's first group, in lanes
};

class PlanDesEssais : public ::testing::TestWithParam<CasDePlan> {};

TEST_P(PlanDesEssais, GroupesConsecutifsEtFils) {
  const CasDePlan &c = GetParam();
  const PlanEssais plan = plan_essais(c.cpu, c.largeur, c.cote);
  EXPECT_EQ(plan.nb_fils, c.nb_fils);
  EXPECT_EQ(plan.largeur, c.plan_largeur);
  ASSERT_EQ(plan.nb_groupes, static_cast<int>(c.nombres.size()));
  int essai = 1;
  for (int g = 1; g <= plan.nb_groupes; g++) {
    EXPECT_EQ(plan.premier[g], essai) << "group " << g;
    EXPECT_EQ(plan.nombre[g], c.nombres[g - 1]) << "group " << g;
    EXPECT_LE(plan.nombre[g], plan.largeur == NB_VOIES ? NB_VOIES : NB_PAR_GROUPE);
    EXPECT_EQ(plan.cote_a_cote[g], c.cote_a_cote && plan.nombre[g] > 1) << "group " << g;
    essai += plan.nombre[g];
  }
  EXPECT_EQ(essai, NB_ESSAIS + 1);
  EXPECT_EQ(plan.relais_us, c.relais ? RELAIS_US : 0);
  EXPECT_EQ(plan.relais_voies, c.relais_voies);
  EXPECT_EQ(plan.nb_epoques, NB_EPOQUES);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, PlanDesEssais,
    ::testing::Values(
        // Without lanes: one attempt per group, a thread per CPU up to six.
        CasDePlan{1, 1, 1, 1, {1, 1, 1, 1, 1, 1}, 4, false},
        CasDePlan{2, 1, 1, 2, {1, 1, 1, 1, 1, 1}, 4, false},
        CasDePlan{4, 1, 1, 4, {1, 1, 1, 1, 1, 1}, 4, false},
        CasDePlan{15, 1, 1, 6, {1, 1, 1, 1, 1, 1}, 4, false},
        CasDePlan{0, 1, 1, 1, {1, 1, 1, 1, 1, 1}, 4, false},
        // Lanes of two (SSE4, NEON), nothing side by side: the six in one group on one
        // CPU (three blocks of two); else at least two groups of at most four, one group
        // per CPU, in blocks of four lanes at most.
        CasDePlan{1, 2, 1, 1, {6}, 8, false}, CasDePlan{0, 2, 1, 1, {6}, 8, false},
        CasDePlan{2, 2, 1, 2, {3, 3}, 4, false}, CasDePlan{3, 2, 1, 3, {2, 2, 2}, 4, false},
        CasDePlan{4, 2, 1, 4, {2, 2, 1, 1}, 4, false},
        // Lanes of four, two side by side (AVX2): the six in one group on one CPU; on two,
        // in relay, four in lanes and a pair side by side; pairs side by side on three.
        CasDePlan{1, 4, 2, 1, {6}, 8, false},
        CasDePlan{2, 4, 2, 2, {3, 3}, 4, false, true, NB_PAR_GROUPE},
        // On four and five CPUs, where pairs and lone attempts would share them, in relay.
        CasDePlan{3, 4, 2, 3, {2, 2, 2}, 4, true},
        CasDePlan{4, 4, 2, 4, {2, 2, 1, 1}, 4, true, true},
        CasDePlan{5, 4, 2, 5, {2, 1, 1, 1, 1}, 4, true, true},
        CasDePlan{6, 4, 2, 6, {1, 1, 1, 1, 1, 1}, 4, false},
        CasDePlan{64, 4, 2, 6, {1, 1, 1, 1, 1, 1}, 4, false},
        // Lanes of eight, three side by side (AVX-512): the six in one block on one CPU,
        // side by side on two to five.
        CasDePlan{1, 8, 3, 1, {6}, 8, false}, CasDePlan{0, 8, 3, 1, {6}, 8, false},
        CasDePlan{2, 8, 3, 2, {3, 3}, 4, true}, CasDePlan{3, 8, 3, 3, {2, 2, 2}, 4, true},
        CasDePlan{4, 8, 3, 4, {2, 2, 1, 1}, 4, true, true},
        CasDePlan{5, 8, 3, 5, {2, 1, 1, 1, 1}, 4, true, true},
        CasDePlan{15, 8, 3, 6, {1, 1, 1, 1, 1, 1}, 4, false}));
