#include "reseau/fin_epoque.h"

#include "reseau/exemples.h"

constexpr double ETA_PAS = 0.001;    // subtracted after each epoch
constexpr double ETA_PLANCHER = 0.1; // the rate never goes below this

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
