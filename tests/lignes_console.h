// Readers of the console's training lines, strict about their exact format,
// and fast enough for the 600 thousand lines of a full run.
#ifndef TESTS_LIGNES_CONSOLE_H
#define TESTS_LIGNES_CONSOLE_H

#include <cctype>
#include <cstdio>
#include <string>

// v as the console prints it: fixed notation, 4 decimals.
inline std::string quatre_decimales(double v) {
  char texte[64];
  std::snprintf(texte, sizeof texte, "%.4f", v);
  return texte;
}

struct Progression {
  int essai = 0, epoque = 0;
  std::string moyenne, best; // as printed, 4 decimals
};

struct Bilan {
  int essai = 0;
  std::string best;
};

// Reads a plain integer at ligne[*pos] ("0" or no leading zero).
inline bool lire_entier(const std::string &ligne, size_t *pos, int *valeur) {
  const size_t debut = *pos;
  long v = 0;
  while (*pos < ligne.size() && std::isdigit(static_cast<unsigned char>(ligne[*pos])) &&
         v < 100000000)
    v = v * 10 + (ligne[(*pos)++] - '0');
  if (*pos == debut || (ligne[debut] == '0' && *pos - debut > 1))
    return false;
  *valeur = static_cast<int>(v);
  return true;
}

// Reads a fixed-notation number with exactly 4 decimals at ligne[*pos].
inline bool lire_reel4(const std::string &ligne, size_t *pos, std::string *texte) {
  const size_t debut = *pos;
  if (*pos < ligne.size() && ligne[*pos] == '-')
    ++*pos;
  const size_t entier = *pos;
  while (*pos < ligne.size() && std::isdigit(static_cast<unsigned char>(ligne[*pos])))
    ++*pos;
  if (*pos == entier || *pos >= ligne.size() || ligne[*pos] != '.')
    return false;
  ++*pos;
  for (int d = 0; d < 4; d++, ++*pos)
    if (*pos >= ligne.size() || !std::isdigit(static_cast<unsigned char>(ligne[*pos])))
      return false;
  if (*pos < ligne.size() && std::isdigit(static_cast<unsigned char>(ligne[*pos])))
    return false;
  *texte = ligne.substr(debut, *pos - debut);
  return true;
}

inline bool lire_litteral(const std::string &ligne, size_t *pos, const char *litteral) {
  const std::string l(litteral);
  if (ligne.compare(*pos, l.size(), l) != 0)
    return false;
  *pos += l.size();
  return true;
}

// "essai : epoque --->  moyenne best : best"
inline bool lire_progression(const std::string &ligne, Progression *p) {
  size_t pos = 0;
  return lire_entier(ligne, &pos, &p->essai) && lire_litteral(ligne, &pos, " : ") &&
         lire_entier(ligne, &pos, &p->epoque) && lire_litteral(ligne, &pos, " --->  ") &&
         lire_reel4(ligne, &pos, &p->moyenne) && lire_litteral(ligne, &pos, " best : ") &&
         lire_reel4(ligne, &pos, &p->best) && pos == ligne.size();
}

// "essai : best"
inline bool lire_bilan(const std::string &ligne, Bilan *b) {
  size_t pos = 0;
  return lire_entier(ligne, &pos, &b->essai) && lire_litteral(ligne, &pos, " : ") &&
         lire_reel4(ligne, &pos, &b->best) && pos == ligne.size();
}

#endif
