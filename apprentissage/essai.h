// The rules of one attempt, the same for the sequential reference loop and for the
// attempts trained at the same time: how many attempts and epochs, the seeds, the
// starting rate and best, the convergence threshold, and the start of an attempt. The
// draw of the first weights (reseau/poids_initiaux.h) and what ends every epoch
// (reseau/fin_epoque.h) are the network room's, shared with the kernels' tests.
#ifndef APPRENTISSAGE_ESSAI_H
#define APPRENTISSAGE_ESSAI_H

#include "reseau/reseau.h"

constexpr int NB_ESSAIS = 6;               // attempts at most
constexpr int GRAINE_BASE = 12346;         // attempt n is seeded GRAINE_BASE + 10 (n - 1)
constexpr int NB_EPOQUES = 100000;         // epochs per attempt at most
constexpr double ETA_DEPART = 0.9;         // rate at the start of each attempt
constexpr double BEST_DEPART = 99999.0;    // above any possible epoch mean
constexpr double SEUIL_CONVERGENCE = 0.01; // an epoch mean at or below it ends training

// The start of attempt essai (from 1): the generator seeded GRAINE_BASE + 10 (essai - 1),
// tirer_poids, eta = ETA_DEPART. Writes M, W, Z and eta.
void debuter_essai(Reseau *r, int essai);

#endif
