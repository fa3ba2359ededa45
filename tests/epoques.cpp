/*
 * Both epochs share the samples and fin_d_epoque; only the routine that computes the error sum
 * differs.
 */
#include "epoques.h"

#include "apprentissage/essai.h"
#include "apprentissage/exemples.h"
#include "noyaux/noyau.h"
#include "reseau/epoque_reference.h"

double epoque_apprentissage(Reseau *Un_Reseau) {
  return fin_d_epoque(Un_Reseau, somme_epoque_reference(Un_Reseau, X, Y, NB_EXEMPLES));
}

double epoque_par_noyau(Reseau *Un_Reseau) {
  return fin_d_epoque(Un_Reseau, epoque_noyau(Un_Reseau, X, Y, NB_EXEMPLES));
}
