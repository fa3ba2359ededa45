/*
 * Trains a group of attempts for one epoch, in vector lanes where possible, otherwise one by one.
 */
#include "reseau/noyau_essais.h"

#include "reseau/exp4_garde.h"
#include "reseau/noyau.h"
#include "reseau/noyau_essais_avx2.h"

bool noyau_essais_disponible() {
  // FMA is not named here because exp4_exact already requires it.
  static const bool disponible = __builtin_cpu_supports("avx2") && exp4_exact();
  return disponible;
}

void epoque_essais(Reseau *r[], int nb, const double x[], const double y[], int nb_exemples,
                   double sommes[]) {
  if (noyau_essais_disponible()) {
    epoque_essais_avx2(r, nb, x, y, nb_exemples, sommes);
    return;
  }
  for (int n = 0; n < nb; n++) {
    sommes[n] = epoque_noyau(r[n], x, y, nb_exemples);
  }
}
