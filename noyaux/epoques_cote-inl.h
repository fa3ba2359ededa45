// The side-by-side epochs of a one-attempt kernel (noyaux/noyau_avx512.cpp,
// noyaux/noyau_avx2.cpp): the loop over the samples with its first, middle and last
// steps, the sums of |erreur_totale| in sample order, the records taken G at a time.
// Each kernel includes it after its own, in its anonymous namespace:
//   struct Poids                                   one record's weights in lanes
//   void charger_poids(Poids &p, const Reseau *r)  M, W, Z of r into p
//   void ranger_poids(Reseau *r, const Poids &p)   the reverse
//   template <int K, bool DERNIER, bool ATTENTE>   one online step of K records side by
//   void pas(Poids p[], const double eta[], double x, double y, Reseau *const r[],
//            double erreurs[])                     side, as its header comment says
// and compiles it with its own flags. Everything here has internal linkage: the two
// kernels' instantiations, of one name and two instruction sets, never meet at link time.
#ifndef NOYAUX_EPOQUES_COTE_INL_H
#define NOYAUX_EPOQUES_COTE_INL_H

#include "reseau/reseau.h"

#include <math.h>

namespace {

// One epoch of the K records r[0..K-1], step by step side by side: what the epoch of
// each alone does to it, its sum in sommes[a]. nb_exemples >= 1. The first step has no
// change left by a previous one (ATTENTE false), the last writes the trace (DERNIER).
template <int K>
void epoques(Reseau *const r[], const double x[], const double y[], int nb_exemples,
             double sommes[]) {
  Poids p[K];
  // The sums in locals: sommes may alias nothing the steps store, but the compiler
  // cannot know it.
  double eta[K], erreurs[K], somme[K];
  for (int a = 0; a < K; a++) {
    charger_poids(p[a], r[a]);
    eta[a] = r[a]->eta;
    somme[a] = 0.0;
  }
  if (nb_exemples == 1)
    pas<K, true, false>(p, eta, x[1], y[1], r, erreurs);
  else {
    pas<K, false, false>(p, eta, x[1], y[1], r, erreurs);
    for (int a = 0; a < K; a++)
      somme[a] = somme[a] + fabs(erreurs[a]);
    for (int s = 2; s < nb_exemples; s++) {
      pas<K, false, true>(p, eta, x[s], y[s], r, erreurs);
      for (int a = 0; a < K; a++)
        somme[a] = somme[a] + fabs(erreurs[a]);
    }
    pas<K, true, true>(p, eta, x[nb_exemples], y[nb_exemples], r, erreurs);
  }
  for (int a = 0; a < K; a++) {
    sommes[a] = somme[a] + fabs(erreurs[a]);
    ranger_poids(r[a], p[a]);
  }
}

// The epoch of one record r, its sum returned; 0.0 and r untouched when nb_exemples < 1.
double epoque_seule(Reseau *r, const double x[], const double y[], int nb_exemples) {
  double somme = 0.0;
  if (nb_exemples >= 1)
    epoques<1>(&r, x, y, nb_exemples, &somme);
  return somme;
}

// The epochs of the k records r[0..k-1] (k >= 0), G side by side at a time (G = 2 or 3),
// then those left together; sommes all 0.0 and no record touched when nb_exemples < 1.
template <int G>
void epoques_par_groupes(Reseau *const r[], int k, const double x[], const double y[],
                         int nb_exemples, double sommes[]) {
  static_assert(G == 2 || G == 3, "groups of two or three records");
  if (nb_exemples < 1) {
    for (int a = 0; a < k; a++)
      sommes[a] = 0.0;
    return;
  }
  int a = 0;
  for (; k - a >= G; a += G)
    epoques<G>(r + a, x, y, nb_exemples, sommes + a);
  if constexpr (G == 3)
    if (k - a == 2) {
      epoques<2>(r + a, x, y, nb_exemples, sommes + a);
      return;
    }
  if (k - a == 1)
    epoques<1>(r + a, x, y, nb_exemples, sommes + a);
}

} // namespace

#endif
