// The rules of one attempt, the same for the sequential reference loop and for the
// attempts trained at the same time: how many attempts and epochs, the seeds, the
// starting rate and best, the convergence threshold, the draw of the first weights,
// and what ends every epoch (the rate lowered, the mean of the epoch's errors).
#ifndef APPRENTISSAGE_ESSAI_H
#define APPRENTISSAGE_ESSAI_H

#include "reseau/reseau.h"

constexpr int NB_ESSAIS = 6;               // attempts at most
constexpr int GRAINE_BASE = 12346;         // attempt n is seeded GRAINE_BASE + 10 (n - 1)
constexpr int NB_EPOQUES = 100000;         // epochs per attempt at most
constexpr double ETA_DEPART = 0.9;         // rate at the start of each attempt
constexpr double BEST_DEPART = 99999.0;    // above any possible epoch mean
constexpr double SEUIL_CONVERGENCE = 0.01; // an epoch mean at or below it ends training

// Writes M, W, Z from 175 draws of rand, in this order: M row by row, W row by
// row, Z column by column; each draw r becomes 2 (r mod 10) / 9 - 1.
void tirer_poids(Reseau *r);

// The start of attempt essai (from 1): the generator seeded GRAINE_BASE + 10 (essai - 1),
// tirer_poids, eta = ETA_DEPART. Writes M, W, Z and eta.
void debuter_essai(Reseau *r, int essai);

// The rate after an epoch: eta lowered by 0.001, raised back to the floor 0.1.
void baisser_taux(Reseau *r);

// The end of every epoch, whichever routine ran its steps: baisser_taux, then the
// mean of the epoch's absolute errors, somme / 17.0.
double fin_d_epoque(Reseau *r, double somme);

#endif
