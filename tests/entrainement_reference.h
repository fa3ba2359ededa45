// The training phase written out plainly with the readable routines, one attempt
// after another: the yardstick that the program's own training is held to. It
// keeps the exact epoch means, so nothing depends on how a printed text rounds.
#ifndef TESTS_ENTRAINEMENT_REFERENCE_H
#define TESTS_ENTRAINEMENT_REFERENCE_H

#include "apprentissage/apprentissage.h"
#include "apprentissage/exemples.h"
#include "reseau/reseau.h"

#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

struct EntrainementReference {
  Reseau Un_Reseau;           // the working record as the phase leaves it
  Reseau best_reseau;         // the snapshot of the kept epoch
  double best_erreur = 0.0;   // the lowest epoch mean of all attempts
  int essai_du_meilleur = 0;  // attempt of the kept epoch, from 1
  int epoque_du_meilleur = 0; // its epoch within that attempt, from 1
  int nb_essais = 0;          // attempts run
  std::string console;        // the lines the phase prints, in the console's format
};

// Trains attempt after attempt until an epoch mean is at most seuil or six attempts of
// 100000 epochs have run. Needs X and Y filled. Both records start with every byte
// 0xff, a NaN in every element, as the suites' records of the program do.
inline EntrainementReference entrainement_reference(double seuil) {
  EntrainementReference ref;
  std::memset(&ref.Un_Reseau, 0xff, sizeof(Reseau));
  std::memset(&ref.best_reseau, 0xff, sizeof(Reseau));
  ref.best_erreur = 99999.0;
  std::ostringstream capture;
  std::streambuf *console = std::cout.rdbuf(capture.rdbuf());
  const std::ios::fmtflags drapeaux = std::cout.flags();
  const std::streamsize precision = std::cout.precision();
  std::cout << std::fixed << std::setprecision(4);
  bool fini = false;
  for (int essai = 1; essai <= 6 && !fini; essai++) {
    std::srand(12346 + 10 * (essai - 1));
    tirer_poids(&ref.Un_Reseau);
    ref.Un_Reseau.eta = 0.9;
    for (int epoque = 1; epoque <= 100000 && !fini; epoque++) {
      const double moyenne = epoque_apprentissage(&ref.Un_Reseau);
      if (moyenne < ref.best_erreur) {
        ref.best_reseau = ref.Un_Reseau;
        ref.best_erreur = moyenne;
        ref.essai_du_meilleur = essai;
        ref.epoque_du_meilleur = epoque;
      }
      fini = moyenne <= seuil;
      affiche_progression(essai, epoque, moyenne, ref.best_erreur);
    }
    std::cout << essai << " : " << ref.best_erreur << std::endl;
    ref.nb_essais = essai;
  }
  ref.Un_Reseau = ref.best_reseau;
  std::cout.flags(drapeaux);
  std::cout.precision(precision);
  std::cout.rdbuf(console);
  ref.console = capture.str();
  return ref;
}

#endif
