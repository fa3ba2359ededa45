// The epoch of one attempt as training runs it: the online steps over the samples,
// without the rate update. The one place that chooses the kernel for this machine.
#ifndef RESEAU_NOYAU_H
#define RESEAU_NOYAU_H

#include "reseau/reseau.h"

// Samples s = 1..nb_exemples from x[s], y[s], each: entree and cible set, forward
// pass, error, backward step. Changes M, W, Z and every trace field (those of the
// last sample), keeps eta; returns the sum of the absolute errors, from 0.0.
double epoque_noyau(Reseau *r, const double x[], const double y[], int nb_exemples);

// The name of the kernel that epoque_noyau runs on this machine.
const char *nom_noyau();

#endif
