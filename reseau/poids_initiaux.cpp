/*
 * Fills the three weight matrices from successive draws of rand, so the order of the loops decides
 * which weight each draw becomes.
 */
#include "reseau/poids_initiaux.h"

#include <cstdlib>

// One draw of the generator as one of the ten values -1, -7/9, ..., 7/9, 1.
static double poids_initial() {
  // A draw of 13 leaves 3, which becomes 3 / 9, then about -0.333.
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
