#include "apprentissage/impression_essais.h"

#include "rapport/console.h"

double imprimer_essais(SuiviEssais *s, ConsoleEssais *console, int *essai_retenu) {
  double best_erreur = BEST_DEPART;
  int retenu = 0;
  for (int essai = 1; essai <= NB_ESSAIS; essai++) {
    SuiviEssai &e = s->essais[essai];
    int imprimees = 0;
    for (;;) {
      // The ending first: once it is seen, the count read after it is the last one.
      const bool termine = e.termine.load(std::memory_order_acquire);
      const int faites = e.faites.load(std::memory_order_acquire);
      while (imprimees < faites) {
        imprimees++;
        const double erreur_moyenne = e.moyennes[imprimees].load(std::memory_order_relaxed);
        if (erreur_moyenne < best_erreur) {
          best_erreur = erreur_moyenne;
          retenu = essai;
        }
        affiche_progression(console, essai, imprimees, erreur_moyenne, best_erreur);
      }
      if (termine) {
        break;
      }
      // A pause longer than the console's period: what is printed goes out meanwhile.
      while (
          !attendre_epoques(s, essai, imprimees, std::chrono::milliseconds(PERIODE_CONSOLE_MS))) {
        vider_console(console);
      }
    }
    affiche_bilan(console, essai, best_erreur);
    vider_console(console);
    if (e.converge) {
      break;
    }
  }
  *essai_retenu = retenu;
  return best_erreur;
}
