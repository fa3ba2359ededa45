#include "apprentissage/apprentissage.h"
#include "apprentissage/exemples.h"
#include "fixtures.h"
#include "lignes_console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

// One whole training phase, run once for every test of this suite, with the
// console captured in its fixed, 4-decimal format.
class Apprentissage : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    init_exemples();
    std::memcpy(x_avant, X, sizeof X);
    std::memcpy(y_avant, Y, sizeof Y);
    std::memset(&Un_Reseau, 0xff, sizeof Un_Reseau);
    std::memset(&best_reseau, 0xff, sizeof best_reseau);
    console_texte = console_capturee([] { best_erreur = apprentissage(&Un_Reseau, &best_reseau); });
  }
  static Reseau Un_Reseau, best_reseau;
  static double best_erreur;
  static std::string console_texte;
  static double x_avant[NB_EXEMPLES + 1], y_avant[NB_EXEMPLES + 1];
};
Reseau Apprentissage::Un_Reseau, Apprentissage::best_reseau;
double Apprentissage::best_erreur;
std::string Apprentissage::console_texte;
double Apprentissage::x_avant[NB_EXEMPLES + 1], Apprentissage::y_avant[NB_EXEMPLES + 1];

// The rate that follows epoch n of an attempt: 0.9 lowered by 0.001 n times, floor 0.1.
static double eta_apres(int n) {
  double eta = 0.9;
  for (int e = 1; e <= n; e++) {
    eta = eta - 0.001;
    if (eta < 0.1)
      eta = 0.1;
  }
  return eta;
}

TEST(TauxDApprentissage, PasDe0_001JusquAuPlancher) {
  EXPECT_EQ(eta_apres(0), 0.9);
  EXPECT_EQ(eta_apres(1), 0.9 - 0.001);
  EXPECT_GT(eta_apres(799), 0.1);
  EXPECT_EQ(eta_apres(800), 0.1); // 0.09999999999999931 before the floor
  EXPECT_EQ(eta_apres(5000), 0.1);
}

TEST_F(Apprentissage, RendLeMeilleurInstantaneDansLeReseauDeTravail) {
  EXPECT_TRUE(memes_octets(Un_Reseau, best_reseau));

  // The result is the lowest epoch mean printed, and the last summary line's best.
  std::istringstream flux(console_texte);
  std::string plus_basse = "9", dernier_bilan;
  int essai_du_meilleur = 0, epoque_du_meilleur = 0;
  for (std::string ligne; std::getline(flux, ligne);) {
    Progression p;
    Bilan b;
    if (lire_progression(ligne, &p)) {
      // Every mean is below 1, so the printed texts order like the numbers.
      if (p.moyenne < plus_basse) {
        plus_basse = p.moyenne;
        essai_du_meilleur = p.essai;
        epoque_du_meilleur = p.epoque;
      }
    } else if (lire_bilan(ligne, &b)) {
      dernier_bilan = b.best;
    } else {
      ADD_FAILURE() << "unexpected line: " << ligne;
    }
  }
  EXPECT_EQ(quatre_decimales(best_erreur), plus_basse);
  EXPECT_EQ(quatre_decimales(best_erreur), dernier_bilan);
  EXPECT_EQ(Un_Reseau.eta, eta_apres(epoque_du_meilleur));

  // Replaying that attempt up to that epoch gives the snapshot byte for byte: it is
  // the network after the epoch's last update, with its rate already lowered.
  Reseau rejoue;
  std::memset(&rejoue, 0xff, sizeof rejoue);
  std::srand(12346 + 10 * (essai_du_meilleur - 1));
  tirer_poids(&rejoue);
  rejoue.eta = 0.9;
  double erreur_moyenne = 0.0;
  for (int n = 1; n <= epoque_du_meilleur; n++)
    erreur_moyenne = epoque_apprentissage(&rejoue);
  EXPECT_EQ(erreur_moyenne, best_erreur);
  remplir_indices_zero(rejoue, 0.0);
  Reseau restaure = Un_Reseau;
  remplir_indices_zero(restaure, 0.0);
  EXPECT_TRUE(memes_octets(rejoue, restaure));
}

TEST(TirerPoids, DixValeursSansZeroDansLOrdreDesTirages) {
  Reseau r;
  std::memset(&r, 0, sizeof r);
  std::srand(12346);
  tirer_poids(&r);
  std::srand(12346);
  // The first draw goes to M[1][1], the 11th to W[1][1], the 161st to Z[1][1].
  int tirages[176];
  for (int n = 1; n <= 175; n++)
    tirages[n] = std::rand() % 10;
  auto valeur = [](int t) { return 2.0 * (t / 9.0) - 1.0; };
  EXPECT_EQ(r.M[1][1], valeur(tirages[1]));
  EXPECT_EQ(r.M[1][10], valeur(tirages[10]));
  EXPECT_EQ(r.W[1][1], valeur(tirages[11]));
  EXPECT_EQ(r.W[1][15], valeur(tirages[25]));
  EXPECT_EQ(r.W[2][1], valeur(tirages[26]));
  EXPECT_EQ(r.W[10][15], valeur(tirages[160]));
  EXPECT_EQ(r.Z[1][1], valeur(tirages[161]));
  EXPECT_EQ(r.Z[15][1], valeur(tirages[175]));
  for (int i = 1; i <= NB_C1; i++)
    for (int j = 1; j <= NB_C2; j++) {
      EXPECT_NE(r.W[i][j], 0.0);
      EXPECT_GE(r.W[i][j], -1.0);
      EXPECT_LE(r.W[i][j], 1.0);
    }
  // Nothing but the three weight matrices is written.
  Reseau vide;
  std::memset(&vide, 0, sizeof vide);
  std::memcpy(vide.M, r.M, sizeof r.M);
  std::memcpy(vide.W, r.W, sizeof r.W);
  std::memcpy(vide.Z, r.Z, sizeof r.Z);
  EXPECT_TRUE(memes_octets(vide, r));
}

TEST_F(Apprentissage, LesExemplesNeChangentPas) {
  EXPECT_EQ(std::memcmp(X, x_avant, sizeof X), 0);
  EXPECT_EQ(std::memcmp(Y, y_avant, sizeof Y), 0);
}
