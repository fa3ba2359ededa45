// The console lines of training, in attempt order, while the attempts train: every
// epoch of attempt 1 as soon as it is published, then attempt 2's once attempt 1
// has ended, and so on. The "best" of each line is formed here, from the lines
// already printed, with the strictly-lower rule of one attempt after the other.
#ifndef APPRENTISSAGE_IMPRESSION_ESSAIS_H
#define APPRENTISSAGE_IMPRESSION_ESSAIS_H

#include "apprentissage/suivi_essais.h"
#include "rapport/lignes_essai.h"

// Prints on console the progress lines and the summary line of attempts 1, 2, ... up to
// the first that converged or the last; reads the means, counts and endings of s.
// Returns the lowest mean printed and sets *essai_retenu to the first attempt that
// printed it, whose snapshot is the network to keep.
double imprimer_essais(SuiviEssais *s, ConsoleEssais *console, int *essai_retenu);

#endif
