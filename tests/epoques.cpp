/*
 * Two interchangeable epochs, differing only in the routine that sums the errors.
 */
#include "epoques.h"

#include "noyaux/noyau.h"
#include "reseau/epoque_reference.h"
#include "reseau/exemples.h"
#include "reseau/fin_epoque.h"

// The argument is evaluated first, so every sample trains before fin_d_epoque lowers eta.
double epoque_apprentissage(Reseau *Un_Reseau) {
  return fin_d_epoque(Un_Reseau, somme_epoque_reference(Un_Reseau, X, Y, NB_EXEMPLES));
}

double epoque_par_noyau(Reseau *Un_Reseau) {
  return fin_d_epoque(Un_Reseau, epoque_noyau(Un_Reseau, X, Y, NB_EXEMPLES));
}
