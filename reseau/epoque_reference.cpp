#include "reseau/epoque_reference.h"

#include "reseau/propagation.h"
#include "reseau/retropropagation.h"

#include <cmath>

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
