// The training phase: up to six seeded attempts of online back-propagation on the
// 17 samples, one progress line per epoch and one summary line per attempt on the
// console, and a whole-record snapshot of the best epoch of all attempts; and the
// epoch of the readable routines that every faster epoch is held to. The rules of an
// attempt are in essai.h; the attempts themselves run at the same time
// (essais_paralleles.h), with the same lines and result.
#ifndef APPRENTISSAGE_APPRENTISSAGE_H
#define APPRENTISSAGE_APPRENTISSAGE_H

#include "apprentissage/essai.h"
#include "reseau/reseau.h"

// The online steps of one epoch with the readable routines, the reference of the
// fused kernels: for s = 1 to nb_exemples, entree[1] = x[s], cible[1] = y[s],
// propagation, calcul_erreur, |erreur_totale| added to a sum from 0.0, retropropagation.
// Changes M, W, Z and every trace field, not eta; returns the sum.
double somme_epoque_reference(Reseau *r, const double x[], const double y[], int nb_exemples);

// One epoch: the 17 samples in order, each stored in entree and cible, forward,
// error, backward; then eta lowered by 0.001 to the floor 0.1. Changes M, W, Z, eta
// and every trace field; returns the mean of the 17 absolute errors.
double epoque_apprentissage(Reseau *Un_Reseau);

// The same epoch, byte for byte in the record and the result, through the fused
// kernel epoque_noyau (noyaux/noyau.h) of this machine.
double epoque_par_noyau(Reseau *Un_Reseau);

// Trains Un_Reseau (sets M, W, Z, eta, entree, cible; the routines write the rest),
// snapshots the best epoch into best_reseau, copies it back into Un_Reseau and
// returns its mean absolute error; an epoch mean of SEUIL_CONVERGENCE or less ends
// it. Needs X and Y filled and the console in fixed, 4-decimal notation.
double apprentissage(Reseau *Un_Reseau, Reseau *best_reseau);

#endif
