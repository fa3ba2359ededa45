// The attempt-lanes kernel: one epoch of up to NB_VOIES independent attempts at once,
// each attempt in one lane of a vector.
#ifndef RESEAU_NOYAU_ESSAIS_H
#define RESEAU_NOYAU_ESSAIS_H

#include "reseau/reseau.h"

constexpr int NB_VOIES = 4; // attempts trained in one vector

// True where epoque_essais runs its attempts in the lanes of one vector, bit for bit.
bool noyau_essais_disponible();

// One epoch of each of the nb records r[0..nb-1] (1 <= nb <= NB_VOIES): afterwards
// r[n] and sommes[n] are byte for byte what epoque_noyau(r[n], ...) gives.
void epoque_essais(Reseau *r[], int nb, const double x[], const double y[], int nb_exemples,
                   double sommes[]);

#endif
