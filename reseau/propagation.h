// The forward pass and the output error of a network record.
//
// propagation runs the network layer by layer on the input stored in the record
// and leaves every weighted sum and activation there; calcul_erreur compares the
// output with the stored target. Neither keeps anything between calls.
#ifndef RESEAU_PROPAGATION_H
#define RESEAU_PROPAGATION_H

#include "reseau/reseau.h"

// Logistic activation of every unit: 1 / (exp(-x) + 1), exactly 0.0 or 1.0 at the extremes.
double sigmoide(double x);

// Reads entree, M, W, Z; writes somme1, sortie1, somme2, sortie2, somme3, sortie3.
void propagation(Reseau *r);

// Reads cible, sortie3; writes erreur (target minus output) and erreur_totale (their signed sum).
void calcul_erreur(Reseau *r);

#endif
