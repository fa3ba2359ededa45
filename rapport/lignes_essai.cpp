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
  SuiteProgression s;
  debuter_progression(&s, essai, epoque, best_erreur);
  return former_progression_suivante(&s, p, erreur_moyenne, best_erreur);
}

// Bytes of each copy of a part held in a SuiteProgression.
constexpr std::size_t COPIE = 16;
static_assert(TAILLE_LIGNE_PROGRESSION >=
                  16 + 16 + 7 + TAILLE_REEL_CONSOLE + 8 + TAILLE_REEL_CONSOLE + 1 + COPIE,
              "a line's room holds a line and a copy's reach past it");

// The bits of v.
static unsigned long long bits_de(double v) {
  unsigned long long bits;
  static_assert(sizeof bits == sizeof v, "a double's bits");
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// The text of best_erreur held in s, and its bits.
static void tenir_best(SuiteProgression *s, double best_erreur) {
  s->bits_best = bits_de(best_erreur);
  s->taille_best = static_cast<int>(ecrire_reel(s->best, best_erreur) - s->best);
}

void debuter_progression(SuiteProgression *s, int essai, int epoque, double best_erreur) {
  // Every byte a copy reads has a value: those of the parts' copies of COPIE bytes.
  std::memset(s->debut, 0, sizeof s->debut);
  std::memset(s->epoque, 0, sizeof s->epoque);
  std::memset(s->best, 0, COPIE);
  char *p = ecrire_entier(s->debut, essai);
  p = ecrire_texte(p, " : ");
  s->taille_debut = static_cast<int>(p - s->debut);
  s->taille_epoque = static_cast<int>(ecrire_entier(s->epoque, epoque) - s->epoque);
  tenir_best(s, best_erreur);
}

char *former_progression_suivante(SuiteProgression *s, char *p, double erreur_moyenne,
                                  double best_erreur) {
  // The parts held are copied 16 bytes at a time, a copy of a size known to the compiler
  // (a few moves, not a call); the room of a line holds what lands past them, which the
  // next part overwrites.
  static_assert(sizeof s->debut == COPIE && sizeof s->epoque == COPIE, "one copy each");
  std::memcpy(p, s->debut, COPIE);
  p += s->taille_debut;
  std::memcpy(p, s->epoque, COPIE);
  p += s->taille_epoque;
  p = ecrire_texte(p, " --->  ");
  p = ecrire_reel(p, erreur_moyenne);
  p = ecrire_texte(p, " best : ");
  if (bits_de(best_erreur) != s->bits_best) {
    tenir_best(s, best_erreur);
  }
  if (static_cast<std::size_t>(s->taille_best) <= COPIE) {
    std::memcpy(p, s->best, COPIE);
  } else {
    std::memcpy(p, s->best, static_cast<std::size_t>(s->taille_best));
  }
  p += s->taille_best;
  *p++ = '\n';
  // The next epoch: the last digit raised, a 9 turning to 0 and carrying to the digit
  // before it; past the first, one digit more (999 then 1000).
  int n = s->taille_epoque - 1;
  while (n >= 0 && s->epoque[n] == '9') {
    s->epoque[n--] = '0';
  }
  if (n >= 0) {
    s->epoque[n]++;
  } else {
    std::memmove(s->epoque + 1, s->epoque, static_cast<std::size_t>(s->taille_epoque));
    s->epoque[0] = '1';
    s->taille_epoque++;
  }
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
