// The one-attempt epoch kernel: the 17 online steps of one epoch on one record, the
// place where the build for this machine's CPU is chosen.
#ifndef RESEAU_NOYAU_H
#define RESEAU_NOYAU_H

#include "reseau/reseau.h"

// For s = 1..nb_exemples: entree[1] = x[s], cible[1] = y[s], forward pass, error,
// somme += |erreur_totale|, backward pass and weight update (x[0], y[0] unused).
// Changes M, W, Z and every trace field as the network routines do; leaves eta and
// index 0 of every array alone. Returns the sum of the absolute errors, undivided.
double epoque_noyau(Reseau *r, const double x[], const double y[], int nb_exemples);

// Name of the kernel that runs on this machine.
const char *nom_noyau();

#endif
