#include "apprentissage/apprentissage.h"

#include "apprentissage/exemples.h"
#include "rapport/console.h"
#include "reseau/noyau.h"
#include "reseau/propagation.h"
#include "reseau/retropropagation.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

constexpr int NB_ESSAIS = 6;            // attempts at most
constexpr int GRAINE_BASE = 12346;      // attempt n is seeded GRAINE_BASE + 10 (n - 1)
constexpr int NB_EPOQUES = 100000;      // epochs per attempt at most
constexpr double ETA_DEPART = 0.9;      // rate at the start of each attempt
constexpr double ETA_PAS = 0.001;       // subtracted after each epoch
constexpr double ETA_PLANCHER = 0.1;    // the rate never goes below this
constexpr double BEST_DEPART = 99999.0; // above any possible epoch mean
constexpr double SEUIL_CONVERGENCE = 0.01;

// One draw of the generator as one of the ten values -1, -7/9, ..., 7/9, 1.
static double poids_initial() {
  double w = std::rand() % 10;
  w = w / 9.0;
  return 2.0 * w - 1.0;
}

void tirer_poids(Reseau *r) {
  for (int e = 1; e <= NB_ENTREES; e++) {
    for (int i = 1; i <= NB_C1; i++) {
      r->M[e][i] = poids_initial();
    }
  }
  for (int i = 1; i <= NB_C1; i++) {
    for (int j = 1; j <= NB_C2; j++) {
      r->W[i][j] = poids_initial();
    }
  }
  for (int k = 1; k <= NB_SORTIES; k++) {
    for (int j = 1; j <= NB_C2; j++) {
      r->Z[j][k] = poids_initial();
    }
  }
}

double epoque_apprentissage(Reseau *Un_Reseau) {
  double erreur_moyenne = 0.0;
  for (int s = 1; s <= NB_EXEMPLES; s++) {
    Un_Reseau->entree[1] = X[s];
    Un_Reseau->cible[1] = Y[s];
    propagation(Un_Reseau);
    calcul_erreur(Un_Reseau);
    // The sample's error is measured before its own weight update.
    erreur_moyenne = erreur_moyenne + std::fabs(Un_Reseau->erreur_totale);
    retropropagation(Un_Reseau);
  }
  // The rate falls by repeated subtraction, never by a formula in the epoch number.
  Un_Reseau->eta = Un_Reseau->eta - ETA_PAS;
  if (Un_Reseau->eta < ETA_PLANCHER) {
    Un_Reseau->eta = ETA_PLANCHER;
  }
  return erreur_moyenne / static_cast<double>(NB_EXEMPLES);
}

double epoque_par_noyau(Reseau *Un_Reseau) {
  const double somme = epoque_noyau(Un_Reseau, X, Y, NB_EXEMPLES);
  // The same rate rule as epoque_apprentissage, coded apart from it: that epoch is
  // the reference the kernel is tested against.
  Un_Reseau->eta = Un_Reseau->eta - ETA_PAS;
  if (Un_Reseau->eta < ETA_PLANCHER) {
    Un_Reseau->eta = ETA_PLANCHER;
  }
  return somme / static_cast<double>(NB_EXEMPLES);
}

// Copies a literal without its terminating zero; returns the end.
template <int N> static char *ecrire_texte(char *p, const char (&texte)[N]) {
  std::memcpy(p, texte, N - 1);
  return p + N - 1;
}

void affiche_progression(int essai, int epoque, double erreur_moyenne, double best_erreur) {
  // Formatted in place and handed to the console as one line: the same bytes as
  // the stream would write, without its per-number formatting cost.
  char ligne[2 * TAILLE_REEL_CONSOLE + 64];
  char *p = ecrire_entier(ligne, essai);
  p = ecrire_texte(p, " : ");
  p = ecrire_entier(p, epoque);
  p = ecrire_texte(p, " --->  ");
  p = ecrire_reel(p, erreur_moyenne);
  p = ecrire_texte(p, " best : ");
  p = ecrire_reel(p, best_erreur);
  *p++ = '\n';
  std::cout.write(ligne, p - ligne);
  std::cout.flush();
}

double apprentissage(Reseau *Un_Reseau, Reseau *best_reseau) {
  double best_erreur = BEST_DEPART;
  int essai = 0;
  int fini = 0;
  while (!fini && essai < NB_ESSAIS) {
    std::srand(essai * 10 + GRAINE_BASE);
    essai++;
    tirer_poids(Un_Reseau);
    Un_Reseau->eta = ETA_DEPART;
    int epoque = 0;
    fini = 0;
    while (!fini && epoque < NB_EPOQUES) {
      epoque++;
      const double erreur_moyenne = epoque_par_noyau(Un_Reseau);
      if (erreur_moyenne < best_erreur) {
        std::memcpy(best_reseau, Un_Reseau, sizeof(Reseau));
        best_erreur = erreur_moyenne;
      }
      if (erreur_moyenne <= SEUIL_CONVERGENCE) {
        fini = 1;
        std::memcpy(Un_Reseau, best_reseau, sizeof(Reseau));
      }
      affiche_progression(essai, epoque, erreur_moyenne, best_erreur);
    }
    std::cout << essai << " : " << best_erreur << std::endl;
  }
  std::memcpy(Un_Reseau, best_reseau, sizeof(Reseau));
  return best_erreur;
}
