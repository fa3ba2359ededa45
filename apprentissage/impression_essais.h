// The console lines of training, in attempt order, while the attempts train: every
// epoch of attempt 1 as soon as it is published, then attempt 2's once attempt 1
// has ended, and so on. The "best" of each line is formed here, from the lines
// already printed, with the strictly-lower rule of one attempt after the other.
// Lines that are all published when the printer reaches them (those of attempts that
// ended while an earlier one was printed) are formed on several threads at once: the
// best entering any stretch of an attempt's epochs is the lowest of the means before
// it, so a serial pass over the means gives it for every chunk, and the chunks are
// formed into buffers independently, then handed to the console in order.
#ifndef APPRENTISSAGE_IMPRESSION_ESSAIS_H
#define APPRENTISSAGE_IMPRESSION_ESSAIS_H

#include "apprentissage/suivi_essais.h"
#include "rapport/lignes_essai.h"

// Lines of a chunk formed by one thread at a time: a few thousand, about 100 kB.
constexpr int LIGNES_PAR_MORCEAU = 2048;

// Prints on console the progress lines and the summary line of attempts 1, 2, ... up to
// the first that converged or the last; reads the means, counts and endings of s.
// Returns the lowest mean printed and sets *essai_retenu to the first attempt that
// printed it, whose snapshot is the network to keep. Lines already published are formed
// on up to nb_formateurs threads, this one included (1: all here, one after the other);
// fewer where the threads or their buffers cannot be had, with the same bytes.
double imprimer_essais(SuiviEssais *s, ConsoleEssais *console, int *essai_retenu,
                       int nb_formateurs = 1);

#endif
