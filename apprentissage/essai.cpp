#include "apprentissage/essai.h"

#include "apprentissage/exemples.h"

#include <cstdlib>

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

void debuter_essai(Reseau *r, int essai) {
  std::srand((essai - 1) * 10 + GRAINE_BASE);
  tirer_poids(r);
  r->eta = ETA_DEPART;
}

void baisser_taux(Reseau *r) {
  // The rate falls by repeated subtraction, never by a formula in the epoch number.
  r->eta = r->eta - ETA_PAS;
  if (r->eta < ETA_PLANCHER) {
    r->eta = ETA_PLANCHER;
  }
}

double fin_d_epoque(Reseau *r, double somme) {
  baisser_taux(r);
  return somme / static_cast<double>(NB_EXEMPLES);
}
