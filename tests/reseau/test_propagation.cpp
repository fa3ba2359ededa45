/*
 * Checks the forward pass and the output error of a small network with one input, two hidden
 * layers and one output, all indexed from 1. Each test builds a Reseau, sets its input, runs
 * propagation and reads the sums and sigmoid outputs layer by layer. calcul_erreur compares the
 * target with sortie3, so propagation must come first when its value matters. The last tests
 * compare raw bytes to show which fields each function may write.
 */
#include "fixtures.h"
#include "reseau/propagation.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

TEST(Propagation, PoidsNulsDonnentUnDemiPartout) {
  for (double x : {-3.0, 0.0, 2.5}) {
    Reseau r = reseau_poids_constants(0.0);
    // With zero weights the input cannot matter: every sum is 0 and the sigmoid of 0 is exactly
    // 0.5, hence exact comparisons.
    r.entree[1] = x;
    propagation(&r);
    for (int i = 1; i <= NB_C1; i++) {
      EXPECT_EQ(r.somme1[i], 0.0);
      EXPECT_EQ(r.sortie1[i], 0.5);
    }
    for (int j = 1; j <= NB_C2; j++) {
      EXPECT_EQ(r.somme2[j], 0.0);
      EXPECT_EQ(r.sortie2[j], 0.5);
    }
    EXPECT_EQ(r.somme3[1], 0.0);
    EXPECT_EQ(r.sortie3[1], 0.5);
  }
}

TEST(CalculErreur, CibleMoinsSortie) {
  struct Cas {
    double cible, erreur;
  };
  // The output is 0.5 here, so a target of 0.25 gives 0.25 - 0.5 = -0.25; the sign would flip if
  // the subtraction were reversed.
  for (Cas c : {Cas{0.25, -0.25}, Cas{0.75, 0.25}}) {
    Reseau r = reseau_poids_constants(0.0);
    r.entree[1] = 1.0;
    r.cible[1] = c.cible;
    propagation(&r);
    calcul_erreur(&r);
    EXPECT_EQ(r.erreur[1], c.erreur);
    EXPECT_EQ(r.erreur_totale, c.erreur);
    // It restarts from 0.0 on every call instead of accumulating.
    calcul_erreur(&r);
    EXPECT_EQ(r.erreur_totale, c.erreur);
  }
}

TEST(Propagation, PoidsUnitaires) {
  struct Cas {
    double entree, sortie1, somme2, sortie2, somme3, sortie3;
  };
  // With unit weights each sum is the unit count times the previous output: for input 0, 10 * 0.5
  // = 5, then 15 * 0.9933071491 gives about 14.8996. The tolerance 5e-11 is half a unit of the
  // tenth decimal written here.
  const Cas cas[] = {
      {0.0, 0.5, 5.0, 0.9933071491, 14.8996072361, 0.9999996618},
      {1.0, 0.7310585786, 7.3105857863, 0.9993320211, 14.9899803167, 0.9999996910},
  };
  for (const Cas &c : cas) {
    Reseau r = reseau_poids_constants(1.0);
    r.entree[1] = c.entree;
    propagation(&r);
    for (int i = 1; i <= NB_C1; i++) {
      EXPECT_EQ(r.somme1[i], c.entree);
      EXPECT_NEAR(r.sortie1[i], c.sortie1, 5e-11);
    }
    for (int j = 1; j <= NB_C2; j++) {
      EXPECT_NEAR(r.somme2[j], c.somme2, 5e-11);
      EXPECT_NEAR(r.sortie2[j], c.sortie2, 5e-11);
    }
    EXPECT_NEAR(r.somme3[1], c.somme3, 5e-11);
    EXPECT_NEAR(r.sortie3[1], c.sortie3, 5e-11);
  }
}

TEST(Propagation, EntreeNulleNeNourritAucuneUnite) {
  // The weights vary, so a bias term added to the first layer would show up as a nonzero sum.
  Reseau r = reseau_varie();
  r.entree[1] = 0.0;
  propagation(&r);
  for (int i = 1; i <= NB_C1; i++) {
    EXPECT_EQ(r.somme1[i], 0.0);
    EXPECT_EQ(r.sortie1[i], 0.5);
  }
}

// Bytes of the record outside [debut, fin) must be as they were.
static void attendre_inchange_hors(const Reseau &avant, const Reseau &apres, std::size_t debut,
                                   std::size_t fin) {
  const auto *a = reinterpret_cast<const unsigned char *>(&avant);
  const auto *b = reinterpret_cast<const unsigned char *>(&apres);
  EXPECT_EQ(std::memcmp(a, b, debut), 0) << "changed before byte " << debut;
  EXPECT_EQ(std::memcmp(a + fin, b + fin, sizeof(Reseau) - fin), 0) << "changed after byte " << fin;
}

// A record whose every field holds a recognisable, finite value.
static Reseau reseau_marque() {
  Reseau r;
  double *d = reinterpret_cast<double *>(&r);
  // Filling through a double pointer relies on the record holding nothing but doubles; values
  // start at -0.4 and rise by 0.001 per slot.
  for (std::size_t n = 0; n < sizeof(Reseau) / sizeof(double); n++)
    d[n] = 0.001 * static_cast<double>(n) - 0.4;
  return r;
}

TEST(Propagation, EcritSeulementSommesEtSorties) {
  Reseau avant = reseau_marque();
  Reseau r = avant;
  propagation(&r);
  // somme1 to sortie3 are contiguous; index 0 of each must not move either.
  attendre_inchange_hors(avant, r, offsetof(Reseau, somme1), offsetof(Reseau, erreur));
  EXPECT_EQ(r.somme1[0], avant.somme1[0]);
  EXPECT_EQ(r.sortie1[0], avant.sortie1[0]);
  EXPECT_EQ(r.somme2[0], avant.somme2[0]);
  EXPECT_EQ(r.sortie2[0], avant.sortie2[0]);
  EXPECT_EQ(r.somme3[0], avant.somme3[0]);
  EXPECT_EQ(r.sortie3[0], avant.sortie3[0]);

  // The second pass starts from sums already filled, so identical bytes prove that they are reset,
  // not accumulated.
  Reseau deux_fois = r;
  propagation(&deux_fois);
  EXPECT_TRUE(memes_octets(r, deux_fois));
}

TEST(CalculErreur, EcritSeulementErreurEtErreurTotale) {
  Reseau avant = reseau_marque();
  Reseau r = avant;
  calcul_erreur(&r);
  // Putting back the two fields allowed to change lets the whole record be compared; erreur[0] is
  // not restored, so it must be untouched.
  r.erreur[1] = avant.erreur[1];
  r.erreur_totale = avant.erreur_totale;
  EXPECT_TRUE(memes_octets(avant, r));
}
