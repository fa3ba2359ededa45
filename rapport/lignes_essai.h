// The two console lines of training, the progress line of an epoch and the summary line
// of an attempt, in the console's fixed, 4-decimal notation, and the moment they must go
// out. Training writes them through the ConsoleEssais the program hands it: the run's
// std::cout over its TamponConsole; a test, any stream.
#ifndef RAPPORT_LIGNES_ESSAI_H
#define RAPPORT_LIGNES_ESSAI_H

#include "rapport/console.h"

#include <ostream>

struct ConsoleEssais {
  std::ostream *flux;    // where the lines go, in fixed notation with DECIMALES_CONSOLE
  TamponConsole *tampon; // the console under flux, emptied by vider_console; or null
};

// The progress line of an epoch on c->flux: "essai : epoque --->  mean best : best".
void affiche_progression(ConsoleEssais *c, int essai, int epoque, double erreur_moyenne,
                         double best_erreur);

// The summary line of an attempt on c->flux: "essai : best".
void affiche_bilan(ConsoleEssais *c, int essai, double best_erreur);

// Writes out at once everything c->flux and c->tampon hold, whatever the console's mode.
void vider_console(ConsoleEssais *c);

#endif
