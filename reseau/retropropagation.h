// One online learning step: back-propagation of the output error and the weight update.
//
// From the activations and the error that propagation and calcul_erreur left in the
// record, retropropagation computes the delta of every unit from the output back to
// hidden layer 1, then adds eta times sender output times receiver delta to every
// weight. The backward terms are built from Z and W as the forward pass used them,
// so the step is gradient descent on half the squared error at those weights.
#ifndef RESEAU_RETROPROPAGATION_H
#define RESEAU_RETROPROPAGATION_H

#include "reseau/reseau.h"

// Slope of the sigmoid from a unit's output y: (1 - y) * y.
double derivee(double y);

// Reads entree, sortie1, sortie2, sortie3, erreur, eta; changes Z, W, M in place;
// writes derivee3, delta3, retour3, delta_Z, derivee2, somme_retour2, delta2,
// retour2, delta_W, derivee1, somme_retour1, delta1, delta_M.
void retropropagation(Reseau *r);

#endif
