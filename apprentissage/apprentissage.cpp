#include "apprentissage/apprentissage.h"

#include "apprentissage/essai.h"
#include "apprentissage/essais_paralleles.h"
#include "apprentissage/exemples.h"
#include "noyaux/noyau.h"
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

double epoque_apprentissage(Reseau *Un_Reseau) {
  return fin_d_epoque(Un_Reseau, somme_epoque_reference(Un_Reseau, X, Y, NB_EXEMPLES));
}

double epoque_par_noyau(Reseau *Un_Reseau) {
  return fin_d_epoque(Un_Reseau, epoque_noyau(Un_Reseau, X, Y, NB_EXEMPLES));
}

double apprentissage(Reseau *Un_Reseau, Reseau *best_reseau) {
  return entrainer_essais(Un_Reseau, best_reseau, SEUIL_CONVERGENCE);
}
