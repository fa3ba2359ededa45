#include "fixtures.h"
#include "reseau/propagation.h"
#include "reseau/retropropagation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

// The worked example: every activation 0.5, every weight 1.0, input 1.0,
// error 0.25, rate 0.9. All results are exact doubles.
static Reseau exemple_travaille() {
  Reseau r = reseau_poids_constants(1.0);
  for (int i = 1; i <= NB_C1; i++)
    r.sortie1[i] = 0.5;
  for (int j = 1; j <= NB_C2; j++)
    r.sortie2[j] = 0.5;
  r.sortie3[1] = 0.5;
  r.entree[1] = 1.0;
  r.erreur[1] = 0.25;
  r.eta = 0.9;
  return r;
}

TEST(Retropropagation, ExempleTravailleChampParChamp) {
  Reseau r = exemple_travaille();
  retropropagation(&r);
  EXPECT_EQ(r.derivee3[1], 0.25);
  EXPECT_EQ(r.delta3[1], 0.0625);
  for (int j = 1; j <= NB_C2; j++) {
    EXPECT_EQ(r.retour3[1][j], 0.0625);
    EXPECT_EQ(r.delta_Z[j][1], 0.028125);
    EXPECT_EQ(r.Z[j][1], 1.028125);
    EXPECT_EQ(r.derivee2[j], 0.25);
    // 0.0642578125 here would mean the changed Z was sent back.
    EXPECT_EQ(r.somme_retour2[j], 0.0625);
    EXPECT_EQ(r.delta2[j], 0.015625);
  }
  for (int i = 1; i <= NB_C1; i++) {
    for (int j = 1; j <= NB_C2; j++) {
      EXPECT_EQ(r.delta_W[i][j], 0.00703125);
      EXPECT_EQ(r.W[i][j], 1.00703125);
      EXPECT_EQ(r.retour2[j][i], 0.015625);
    }
    EXPECT_EQ(r.derivee1[i], 0.25);
    // Fifteen terms of 0.015625, taken from W before its change.
    EXPECT_EQ(r.somme_retour1[i], 0.234375);
    EXPECT_EQ(r.delta1[i], 0.05859375);
    EXPECT_EQ(r.delta_M[1][i], 0.052734375);
    EXPECT_EQ(r.M[1][i], 1.052734375);
  }
}

template <int A, int B> static bool tout_nul(const double (&m)[A][B]) {
  for (int a = 1; a < A; a++)
    for (int b = 1; b < B; b++)
      if (m[a][b] != 0.0)
        return false;
  return true;
}

// Cases where some weight matrices must not move at all, while the slopes are still written.
TEST(Retropropagation, CasOuDesPoidsNeBougentPas) {
  struct Cas {
    std::string nom;
    std::function<void(Reseau &)> preparer; // applied after the forward pass and the error
    bool m_fixe, w_fixe, z_fixe;
  };
  const Cas cas[] = {
      {"output equals target", [](Reseau &r) { r.erreur[1] = 0.0; }, true, true, true},
      {"rate zero", [](Reseau &r) { r.eta = 0.0; }, true, true, true},
      {"output saturated at 1.0", [](Reseau &r) { r.sortie3[1] = 1.0; }, true, true, true},
      {"output saturated at 0.0", [](Reseau &r) { r.sortie3[1] = 0.0; }, true, true, true},
      {"input zero",
       [](Reseau &r) {
         r.entree[1] = 0.0;
         propagation(&r);
         calcul_erreur(&r);
       },
       true, false, false},
  };
  for (const Cas &c : cas) {
    SCOPED_TRACE(c.nom);
    Reseau r = reseau_varie();
    propagation(&r);
    calcul_erreur(&r);
    c.preparer(r);
    std::memset(r.derivee1, 0, sizeof r.derivee1);
    std::memset(r.derivee2, 0, sizeof r.derivee2);
    std::memset(r.derivee3, 0, sizeof r.derivee3);
    const Reseau avant = r;
    retropropagation(&r);
    EXPECT_EQ(tout_nul(r.delta_M) && std::memcmp(r.M, avant.M, sizeof r.M) == 0, c.m_fixe);
    EXPECT_EQ(tout_nul(r.delta_W) && std::memcmp(r.W, avant.W, sizeof r.W) == 0, c.w_fixe);
    EXPECT_EQ(tout_nul(r.delta_Z) && std::memcmp(r.Z, avant.Z, sizeof r.Z) == 0, c.z_fixe);
    for (int i = 1; i <= NB_C1; i++)
      EXPECT_EQ(r.derivee1[i], derivee(r.sortie1[i]));
    for (int j = 1; j <= NB_C2; j++)
      EXPECT_EQ(r.derivee2[j], derivee(r.sortie2[j]));
    EXPECT_EQ(r.derivee3[1], derivee(r.sortie3[1]));
  }
}

// Half the squared output error of the record's weights, input and target.
static double demi_erreur_carree(Reseau r) {
  propagation(&r);
  calcul_erreur(&r);
  return 0.5 * r.erreur[1] * r.erreur[1];
}

// The change one step makes to a weight is eta times minus the derivative of
// half the squared error at the weights the forward pass ran with.
TEST(Retropropagation, GradientParDifferencesCentrees) {
  const Reseau depart = reseau_varie();
  Reseau pas = depart;
  propagation(&pas);
  calcul_erreur(&pas);
  retropropagation(&pas);

  const double h = 1e-6;
  double plus_grande_derivee = 0.0;
  auto controler = [&](auto acces, double change, const std::string &nom) {
    Reseau plus = depart, moins = depart;
    acces(plus) += h;
    acces(moins) -= h;
    const double derivee_numerique =
        (demi_erreur_carree(plus) - demi_erreur_carree(moins)) / (2 * h);
    plus_grande_derivee = std::fmax(plus_grande_derivee, std::fabs(derivee_numerique));
    const double attendu = -depart.eta * derivee_numerique;
    EXPECT_NEAR(change, attendu, 1e-9 + 1e-6 * std::fabs(attendu)) << nom;
  };
  for (int e = 1; e <= NB_ENTREES; e++)
    for (int i = 1; i <= NB_C1; i++)
      controler([=](Reseau &r) -> double & { return r.M[e][i]; }, pas.delta_M[e][i],
                "M[" + std::to_string(e) + "][" + std::to_string(i) + "]");
  for (int i = 1; i <= NB_C1; i++)
    for (int j = 1; j <= NB_C2; j++)
      controler([=](Reseau &r) -> double & { return r.W[i][j]; }, pas.delta_W[i][j],
                "W[" + std::to_string(i) + "][" + std::to_string(j) + "]");
  for (int j = 1; j <= NB_C2; j++)
    for (int k = 1; k <= NB_SORTIES; k++)
      controler([=](Reseau &r) -> double & { return r.Z[j][k]; }, pas.delta_Z[j][k],
                "Z[" + std::to_string(j) + "][" + std::to_string(k) + "]");
  // The fixture is far from its target: a step that changes nothing must fail above.
  EXPECT_GT(plus_grande_derivee, 1e-3);
}

TEST(Retropropagation, DeuxAppelsSansNouvellePropagation) {
  Reseau r = reseau_varie();
  propagation(&r);
  calcul_erreur(&r);
  retropropagation(&r);
  const Reseau premier = r;
  retropropagation(&r);
  // Z's change depends only on unchanged inputs; W's and M's see the changed Z.
  EXPECT_EQ(std::memcmp(r.delta_Z, premier.delta_Z, sizeof r.delta_Z), 0);
  EXPECT_NE(std::memcmp(r.delta_W, premier.delta_W, sizeof r.delta_W), 0);
  EXPECT_NE(std::memcmp(r.delta_M, premier.delta_M, sizeof r.delta_M), 0);
}

// One training step: store, forward, error, backward.
static void pas_complet(Reseau *r) {
  propagation(r);
  calcul_erreur(r);
  retropropagation(r);
}

// Index 0 of every dimension and every field that is only a trace of the last step
// may hold anything, NaN included, without changing a result.
TEST(Reseau, IndicesZeroEtTracesNInfluentSurRien) {
  const Reseau propre = reseau_varie();
  Reseau sale;
  std::memset(&sale, 0xff, sizeof sale); // every double a NaN
  std::memcpy(sale.entree, propre.entree, sizeof sale.entree);
  std::memcpy(sale.cible, propre.cible, sizeof sale.cible);
  std::memcpy(sale.M, propre.M, sizeof sale.M);
  std::memcpy(sale.W, propre.W, sizeof sale.W);
  std::memcpy(sale.Z, propre.Z, sizeof sale.Z);
  sale.eta = propre.eta;
  remplir_indices_zero(sale, NaN);

  Reseau a = propre, b = sale;
  for (int n = 0; n < 3; n++) {
    pas_complet(&a);
    pas_complet(&b);
  }
  // Index 0 still holds its NaN in every field: nothing wrote there.
  pour_chaque_tableau(b, [](auto &t) { EXPECT_TRUE(indice_zero_nan(t)); });
  remplir_indices_zero(a, 0.0);
  remplir_indices_zero(b, 0.0);
  EXPECT_TRUE(memes_octets(a, b));
}

TEST(Reseau, CopieEntiereDonneDesSortiesIdentiques) {
  Reseau original = reseau_varie();
  pas_complet(&original);
  Reseau copie;
  std::memcpy(&copie, &original, sizeof copie);
  for (double x : {0.1, 1.4, 4.7, 9.0}) {
    original.entree[1] = x;
    copie.entree[1] = x;
    propagation(&original);
    propagation(&copie);
    EXPECT_TRUE(memes_octets(original, copie)) << "x = " << x;
  }
}
