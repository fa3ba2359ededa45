#include "reseau/noyau_essais.h"

#include "reseau/noyau.h"

bool noyau_essais_disponible() {
  return false;
}

void epoque_essais(Reseau *r[], int nb, const double x[], const double y[], int nb_exemples,
                   double sommes[]) {
  for (int n = 0; n < nb; n++) {
    sommes[n] = epoque_noyau(r[n], x, y, nb_exemples);
  }
}
