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

// Room for any progress line, its end of line included.
constexpr int TAILLE_LIGNE_PROGRESSION = 2 * TAILLE_REEL_CONSOLE + 64;

// Forms at p the progress line of an epoch, "essai : epoque --->  mean best : best" and
// its end of line (the first line of a SuiteProgression, below); needs
// TAILLE_LIGNE_PROGRESSION bytes and returns the end.
char *former_progression(char *p, int essai, int epoque, double erreur_moyenne, double best_erreur);

// The progress lines of one attempt, epoch after epoch, each the bytes former_progression
// forms for it alone: what repeats from one line to the next is kept from the line
// before (the attempt's number with its " : ", the epoch's digits, raised by one in
// place, and the text of the lowest mean, formed again only where its bits change), so
// that a line costs one conversion where the mean alone changes.
struct SuiteProgression {
  char debut[16]; // "essai : "
  int taille_debut;
  char epoque[16]; // the digits of the next line's epoch
  int taille_epoque;
  unsigned long long bits_best; // the lowest mean whose text is held, by its bits
  char best[TAILLE_REEL_CONSOLE];
  int taille_best;
};

// Writes s whole: its next line is that of epoch epoque (0 <= epoque < INT_MAX) of attempt
// essai, the text held that of best_erreur.
void debuter_progression(SuiteProgression *s, int essai, int epoque, double best_erreur);

// Forms at p the line of s's next epoch, as former_progression does, and moves s to the
// epoch after it; needs TAILLE_LIGNE_PROGRESSION bytes and returns the end.
char *former_progression_suivante(SuiteProgression *s, char *p, double erreur_moyenne,
                                  double best_erreur);

// The progress line of an epoch on c->flux, formed by former_progression.
void affiche_progression(ConsoleEssais *c, int essai, int epoque, double erreur_moyenne,
                         double best_erreur);

// The summary line of an attempt on c->flux: "essai : best".
void affiche_bilan(ConsoleEssais *c, int essai, double best_erreur);

// Hands the whole lines [debut, fin) to c->flux as affiche_progression hands each:
// one by one on a console that writes line by line, at once anywhere else.
void ecrire_lignes(ConsoleEssais *c, const char *debut, const char *fin);

// Writes out at once everything c->flux and c->tampon hold, whatever the console's mode.
void vider_console(ConsoleEssais *c);

#endif
