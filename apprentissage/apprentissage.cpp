#include "apprentissage/apprentissage.h"

#include "apprentissage/essais_paralleles.h"
#include "apprentissage/exemples.h"
#include "rapport/console.h"
#include "reseau/noyau.h"
#include "reseau/propagation.h"
#include "reseau/retropropagation.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

constexpr double ETA_PAS = 0.001;    // subtracted after each epoch
constexpr double ETA_PLANCHER = 0.1; // the rate never goes below this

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

void baisser_taux(Reseau *r) {
  // The rate falls by repeated subtraction, never by a formula in the epoch number.
  r->eta = r->eta - ETA_PAS;
  if (r->eta < ETA_PLANCHER) {
    r->eta = ETA_PLANCHER;
  }
}

double somme_epoque_reference(Reseau *r, const double x[], const double y[], int nb_exemples) {
  double somme = 0.0;
  for (int s = 1; s <= nb_exemples; s++) {
    r->entree[1] = x[s];
    r->cible[1] = y[s];
    propagation(r);
    calcul_erreur(r);
    // The sample's error is measured before its own weight update.
    somme = somme + std::fabs(r->erreur_totale);
    retropropagation(r);
  }
  return somme;
}

double fin_d_epoque(Reseau *r, double somme) {
  baisser_taux(r);
  return somme / static_cast<double>(NB_EXEMPLES);
}

double epoque_apprentissage(Reseau *Un_Reseau) {
  return fin_d_epoque(Un_Reseau, somme_epoque_reference(Un_Reseau, X, Y, NB_EXEMPLES));
}

double epoque_par_noyau(Reseau *Un_Reseau) {
  return fin_d_epoque(Un_Reseau, epoque_noyau(Un_Reseau, X, Y, NB_EXEMPLES));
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

void affiche_bilan(int essai, double best_erreur) {
  std::cout << essai << " : " << best_erreur << std::endl;
}

double apprentissage(Reseau *Un_Reseau, Reseau *best_reseau) {
  return entrainer_essais(Un_Reseau, best_reseau, SEUIL_CONVERGENCE);
}
