/*
 * Moves whole files through binary streams and splits text with getline.
 */
#include "fichiers_texte.h"

#include <fstream>
#include <sstream>

std::string lire_fichier(const std::string &chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream contenu;
  contenu << f.rdbuf();
  return contenu.str();
}

void ecrire_fichier(const std::string &chemin, const std::string &contenu) {
  // The temporary stream closes at the semicolon, so contenu is flushed before returning.
  std::ofstream(chemin, std::ios::binary) << contenu;
}

std::vector<std::string> lignes(const std::string &texte) {
  std::vector<std::string> resultat;
  std::istringstream flux(texte);
  // A final newline adds no extra line: "a\n\n" gives "a" and "".
  for (std::string ligne; std::getline(flux, ligne);)
    resultat.push_back(ligne);
  return resultat;
}
