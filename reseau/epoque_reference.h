// The epoch of the readable routines, the reference every faster epoch is held to.
#ifndef RESEAU_EPOQUE_REFERENCE_H
#define RESEAU_EPOQUE_REFERENCE_H

#include "reseau/reseau.h"

// The online steps of one epoch with the readable routines, the reference of the
// fused kernels: for s = 1 to nb_exemples, entree[1] = x[s], cible[1] = y[s],
// propagation, calcul_erreur, |erreur_totale| added to a sum from 0.0, retropropagation.
// Changes M, W, Z and every trace field, not eta; returns the sum.
double somme_epoque_reference(Reseau *r, const double x[], const double y[], int nb_exemples);

#endif
