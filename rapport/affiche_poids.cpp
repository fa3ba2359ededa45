/*
 * Walks W by hidden-1 unit and Z by hidden-2 unit from index 1, skipping index 0, and flushes the
 * stream after each row.
 */
#include "rapport/affiche_poids.h"

#include <iostream>

void affiche_poids(const Reseau *r) {
  std::cout << "W= " << std::endl;
  for (int i = 1; i <= NB_C1; i++) {
    for (int j = 1; j <= NB_C2; j++) {
      std::cout << r->W[i][j] << " ";
    }
    std::cout << std::endl;
  }
  std::cout << "Z= " << std::endl;
  for (int j = 1; j <= NB_C2; j++) {
    for (int k = 1; k <= NB_SORTIES; k++) {
      std::cout << r->Z[j][k] << " ";
    }
    std::cout << std::endl;
  }
}
