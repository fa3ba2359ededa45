// The training phase: up to six seeded attempts of online back-propagation on the
// 17 samples, one progress line per epoch and one summary line per attempt on the
// console, and a whole-record snapshot of the best epoch of all attempts. The rules of an
// attempt are in essai.h; the attempts themselves run at the same time
// (essais_paralleles.h), with the same lines and result.
#ifndef APPRENTISSAGE_APPRENTISSAGE_H
#define APPRENTISSAGE_APPRENTISSAGE_H

#include "apprentissage/essai.h"
#include "rapport/lignes_essai.h"
#include "reseau/reseau.h"

// Trains Un_Reseau (sets M, W, Z, eta, entree, cible; the routines write the rest),
// snapshots the best epoch into best_reseau, copies it back into Un_Reseau and
// returns its mean absolute error; an epoch mean of SEUIL_CONVERGENCE or less ends
// it. Its lines go to console, whose stream is in fixed, 4-decimal notation. Needs X and
// Y filled.
double apprentissage(Reseau *Un_Reseau, Reseau *best_reseau, ConsoleEssais *console);

#endif
