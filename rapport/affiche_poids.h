// The weight dump: the two deeper weight matrices of a network on the console,
// W then Z, one matrix row per line, each under its label. M is not shown.
#ifndef RAPPORT_AFFICHE_POIDS_H
#define RAPPORT_AFFICHE_POIDS_H

#include "reseau/reseau.h"

// Reads W and Z; writes 27 lines to std::cout in its current number format.
void affiche_poids(const Reseau *r);

#endif
