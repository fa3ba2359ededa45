// cosinus: trains the network on the cosine, prints its weights, then sweeps it
// over [0.1, 9.0) on the console and into trace.txt; or, given arguments, answers them
// (commande/arguments.h) and trains nothing.
#include "apprentissage/apprentissage.h"
#include "commande/arguments.h"
#include "rapport/affiche_poids.h"
#include "rapport/console.h"
#include "rapport/fichier_trace.h"
#include "rapport/lignes_essai.h"
#include "reseau/exemples.h"
#include "reseau/propagation.h"
#include "reseau/reseau.h"
#include "systeme/flux.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <ostream>

// One point of the sweep: abscissa, estimate and reference in the stream's own format.
static void ecrire_point(std::ostream &flux, double x, double estimation, double reference) {
  flux << x << "      " << estimation << " / " << reference << "      " << std::endl;
}

// The test sweep of the kept network: 90 abscissas from 0.1 by repeated addition of
// 0.1 while below 9.0, to the console (fixed, 4 decimals) and to trace.txt (stream
// defaults), the file framed by the best training error and the sum and mean of the
// absolute deviations. Writes entree and the forward-pass fields of Un_Reseau.
// Returns 0, or the errno of the first failure to create, write, close or rename
// trace.txt, which then holds what it held before.
static int balayage_test(Reseau *Un_Reseau, double best_erreur) {
  const double x_debut = 0.1;
  const double x_fin = 9.0;
  const double pas = 0.1;

  // Static for its two path buffers, off the stack; the run makes it once.
  static FichierTrace trace("trace.txt");
  std::ostream fichier(&trace);
  fichier << best_erreur << std::endl;

  double x = x_debut;
  double somme_ecarts = 0.0;
  int nb_points = 0;
  while (x_fin > x) {
    nb_points++;
    Un_Reseau->entree[1] = x;
    propagation(Un_Reseau);
    // The output read back on the cosine's scale, beside the true cosine.
    const double estimation = 2.0 * Un_Reseau->sortie3[1] - 1.0;
    const double reference = std::cos(Un_Reseau->entree[1]);
    ecrire_point(std::cout, Un_Reseau->entree[1], estimation, reference);
    ecrire_point(fichier, Un_Reseau->entree[1], estimation, reference);
    somme_ecarts = somme_ecarts + std::fabs(estimation - reference);
    // Accumulated, never recomputed: the 90th abscissa is 8.999999999999984.
    x = x + pas;
  }
  const double ecart_moyen = somme_ecarts / static_cast<double>(nb_points);
  fichier << somme_ecarts << std::endl;
  fichier << ecart_moyen << std::endl;
  return trace.terminer();
}

int main(int argc, char *argv[]) {
  // A file-size limit then fails a write, reported like any other failure, instead of
  // killing the run; every line ends with LF alone.
  preparer_sorties();
  const int statut_commande = traiter_arguments(argc, argv);
  if (statut_commande != ENTRAINER) {
    return statut_commande;
  }
  init_exemples();

  // Static for its 64 KiB buffer: the stack may be as small as `ulimit -s` allows.
  static TamponConsole console(SORTIE_STANDARD);
  std::streambuf *const sortie_standard = std::cout.rdbuf(&console);
  std::cout << std::fixed << std::setprecision(DECIMALES_CONSOLE);
  std::cout << "---------- debut ------------" << std::endl;

  // Training writes its lines through this, and makes them go out at its pauses.
  ConsoleEssais lignes = {&std::cout, &console};
  Reseau Un_Reseau;
  Reseau best_reseau;
  const double best_erreur = apprentissage(&Un_Reseau, &best_reseau, &lignes);

  std::cout << "fin" << std::endl;
  affiche_poids(&Un_Reseau);
  std::cout << std::endl;
  std::cout << " test...." << std::endl;
  const int erreur_trace = balayage_test(&Un_Reseau, best_erreur);
  // Everything is on standard output before the status is decided and the run waits.
  vider_console(&lignes);

  int statut = 0;
  if (erreur_trace != 0) {
    std::cerr << "cosinus: trace.txt: " << raison_trace(erreur_trace) << std::endl;
    statut = 1;
  }
  if (console.erreur() != 0) {
    std::cerr << "cosinus: standard output: " << std::strerror(console.erreur()) << std::endl;
    statut = 1;
  }

  if (est_un_terminal(ENTREE_STANDARD)) {
    std::cerr << INVITE_FINALE << std::endl;
  }
  int i;
  std::cin >> i;
  std::cout.rdbuf(sortie_standard);
  return statut;
}
