// Whole files and their lines, for the tests of every platform: a file read or written in
// one piece, bytes as they are (no line-end translation), and a text cut into its lines.
#ifndef TESTS_FICHIERS_TEXTE_H
#define TESTS_FICHIERS_TEXTE_H

#include <string>
#include <vector>

// The whole content of the file, "" where it cannot be read.
std::string lire_fichier(const std::string &chemin);
// Makes or empties the file and writes contenu into it.
void ecrire_fichier(const std::string &chemin, const std::string &contenu);
// The lines of texte, without their line breaks.
std::vector<std::string> lignes(const std::string &texte);

#endif
