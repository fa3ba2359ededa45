#include "rapport/lignes_essai.h"

#include "rapport/console.h"

#include <cstring>
#include <ostream>

// Copies a literal without its terminating zero; returns the end.
template <int N> static char *ecrire_texte(char *p, const char (&texte)[N]) {
  std::memcpy(p, texte, N - 1);
  return p + N - 1;
}

char *former_progression(char *p, int essai, int epoque, double erreur_moyenne,
                         double best_erreur) {
  p = ecrire_entier(p, essai);
  p = ecrire_texte(p, " : ");
  p = ecrire_entier(p, epoque);
  p = ecrire_texte(p, " --->  ");
  p = ecrire_reel(p, erreur_moyenne);
  p = ecrire_texte(p, " best : ");
  p = ecrire_reel(p, best_erreur);
  *p++ = '\n';
  return p;
}

void affiche_progression(ConsoleEssais *c, int essai, int epoque, double erreur_moyenne,
                         double best_erreur) {
  // Formatted in place and handed to the console as one line: the same bytes as
  // the stream would write, without its per-number formatting cost.
  char ligne[TAILLE_LIGNE_PROGRESSION];
  const char *fin = former_progression(ligne, essai, epoque, erreur_moyenne, best_erreur);
  c->flux->write(ligne, fin - ligne);
  c->flux->flush();
}

void ecrire_lignes(ConsoleEssais *c, const char *debut, const char *fin) {
  if (c->tampon != nullptr && c->tampon->par_ligne()) {
    // A terminal: each line in a write of its own, the moment it ends.
    while (debut < fin) {
      const char *fin_ligne = static_cast<const char *>(std::memchr(debut, '\n', fin - debut)) + 1;
      c->flux->write(debut, fin_ligne - debut);
      c->flux->flush();
      debut = fin_ligne;
    }
    return;
  }
  // Anywhere else the console gathers lines into large writes: one flush here stands for
  // those of every line, its period counted from the same last write.
  c->flux->write(debut, fin - debut);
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
