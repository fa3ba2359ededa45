/*
 * Carries the input through two hidden layers to the output, then measures the error. Each layer
 * reads the activations just stored by the one before, so calcul_erreur must follow propagation.
 */
#include "reseau/propagation.h"

#include <cmath>

double sigmoide(double x) {
  // At x = 0 this is 1 / (1 + 1) = 0.5; at x = -1000 exp overflows to infinity and the quotient is
  // 0.0.
  return 1.0 / (std::exp(-x) + 1.0);
}

void propagation(Reseau *r) {
  // Each sum starts at 0.0 and adds weight times value from the lowest sending unit up.
  for (int i = 1; i <= NB_C1; i++) {
    double s = 0.0;
    for (int e = 1; e <= NB_ENTREES; e++) {
      s = (r->M[e][i] * r->entree[e]) + s;
    }
    r->somme1[i] = s;
  }
  for (int i = 1; i <= NB_C1; i++) {
    r->sortie1[i] = sigmoide(r->somme1[i]);
  }

  for (int j = 1; j <= NB_C2; j++) {
    double s = 0.0;
    for (int i = 1; i <= NB_C1; i++) {
      s = (r->W[i][j] * r->sortie1[i]) + s;
    }
    r->somme2[j] = s;
  }
  for (int j = 1; j <= NB_C2; j++) {
    r->sortie2[j] = sigmoide(r->somme2[j]);
  }

  for (int k = 1; k <= NB_SORTIES; k++) {
    double s = 0.0;
    for (int j = 1; j <= NB_C2; j++) {
      s = (r->Z[j][k] * r->sortie2[j]) + s;
    }
    r->somme3[k] = s;
  }
  for (int k = 1; k <= NB_SORTIES; k++) {
    r->sortie3[k] = sigmoide(r->somme3[k]);
  }
}

void calcul_erreur(Reseau *r) {
  r->erreur_totale = 0.0;
  for (int k = 1; k <= NB_SORTIES; k++) {
    r->erreur[k] = r->cible[k] - r->sortie3[k];
    // Signed errors can cancel: 0.25 and -0.25 would total 0.0.
    r->erreur_totale = r->erreur_totale + r->erreur[k];
  }
}
