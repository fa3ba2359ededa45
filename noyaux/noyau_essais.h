// Several independent attempts trained one epoch together, in lockstep, one attempt
// in each of the NB_VOIES lanes of a vector of doubles. Every attempt sees the same
// samples in the same order and runs the same operations on its own record, so each
// lane's arithmetic is that of one attempt alone and the records come out exactly as
// epoque_noyau leaves them.
#ifndef NOYAUX_NOYAU_ESSAIS_H
#define NOYAUX_NOYAU_ESSAIS_H

#include "reseau/reseau.h"

constexpr int NB_VOIES = 4; // attempts trained together at most

// True where the lanes kernel runs exactly on this machine (AVX2 and exp4_exact()).
bool noyau_essais_disponible();

// For the nb distinct records r[0..nb-1], 1 <= nb <= NB_VOIES: what epoque_noyau(r[n],
// x, y, nb_exemples) does to r[n] (M, W, Z and the last sample's trace fields written,
// eta kept) and its result in sommes[n]. Calls epoque_noyau on each record where the
// lanes kernel is not available.
void epoque_essais(Reseau *r[], int nb, const double x[], const double y[], int nb_exemples,
                   double sommes[]);

#endif
