#include "rapport/lignes_essai.h"

#include "rapport/console.h"

#include <cstring>
#include <ostream>

// Copies a literal without its terminating zero; returns the end.
template <int N> static char *ecrire_texte(char *p, const char (&texte)[N]) {
  std::memcpy(p, texte, N - 1);
  return p + N - 1;
}

void affiche_progression(ConsoleEssais *c, int essai, int epoque, double erreur_moyenne,
                         double best_erreur) {
  // Formatted in place and handed to the console as one line: the same bytes as
  // the stream would write, without its per-number formatting cost.
  char ligne[2 * TAILLE_REEL_CONSOLE + 64];
  char *p = ecrire_entier(ligne, essai);
  p = ecrire_texte(p, " : ");
  p = ecrire_entier(p, epoque);
  p = ecrire_texte(p, " --->  ");
  p = ecrire_reel(p, erreur_moyenne);
  p = ecrire_texte(p, " best : ");
  p = ecrire_reel(p, best_erreur);
  *p++ = '\n';
  c->flux->write(ligne, p - ligne);
  c->flux->flush();
}

void affiche_bilan(ConsoleEssais *c, int essai, double best_erreur) {
  *c->flux << essai << " : " << best_erreur << std::endl;
}

void vider_console(ConsoleEssais *c) {
  c->flux->flush();
  if (c->tampon != nullptr)
    c->tampon->vider();
}
