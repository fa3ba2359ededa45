#include "apprentissage/groupe_essais.h"

#include "apprentissage/essai.h"
#include "apprentissage/exemples.h"
#include "noyaux/noyau_groupe.h"

#include <limits>

bool entrainer_groupe(TemoinEssais *t, int premier, int nombre, EssaisVoies *voies, int largeur,
                      double seuil) {
  Reseau *reseaux[NB_VOIES];
  Reseau *gardes[NB_VOIES];
  double *meilleures[NB_VOIES];
  for (int n = 0; n < nombre; n++) {
    const PlaceEssai p = t->place(premier + n);
    reseaux[n] = p.reseau;
    gardes[n] = p.garde;
    meilleures[n] = p.meilleure;
  }
  GroupeEssais g;
  charger_groupe(&g, voies, reseaux, gardes, nombre, largeur);
  unsigned en_cours = (1u << nombre) - 1; // attempts still training, bit n for attempt n
  bool converge = false;
  double eta[NB_VOIES];
  double bornes[NB_VOIES];
  double sommes[NB_VOIES];
  for (int epoque = 1; epoque <= NB_EPOQUES && en_cours != 0; epoque++) {
    for (int n = 0; n < nombre; n++) {
      if (((en_cours >> n) & 1) != 0 && t->abandonne(premier + n)) {
        en_cours &= ~(1u << n);
        t->terminer(premier + n);
      }
      // An attempt that has ended runs on with the others, its sums unread and nothing
      // more kept.
      bornes[n] =
          ((en_cours >> n) & 1) != 0 ? *meilleures[n] : -std::numeric_limits<double>::infinity();
      eta[n] = reseaux[n]->eta;
    }
    if (en_cours == 0) {
      break;
    }
    epoque_groupe(&g, X, Y, NB_EXEMPLES, eta, bornes, sommes);
    for (int n = 0; n < nombre; n++) {
      if (((en_cours >> n) & 1) == 0) {
        continue;
      }
      const double erreur_moyenne = fin_d_epoque(reseaux[n], sommes[n]);
      // The epoch kept above is the first of this new low: the one the sequential rule keeps.
      if (erreur_moyenne < *meilleures[n]) {
        *meilleures[n] = erreur_moyenne;
      }
      const bool fini = erreur_moyenne <= seuil;
      t->publier(premier + n, epoque, erreur_moyenne, fini);
      if (fini) {
        converge = true;
        en_cours &= ~(1u << n);
        t->terminer(premier + n);
      }
    }
  }
  // The kept records whole, the rate then lowered as the kept epoch's end lowered it.
  for (int n = 0; n < nombre; n++) {
    if (((g.gardees >> n) & 1) != 0) {
      rendre_garde(&g, n);
      baisser_taux(gardes[n]);
    }
  }
  for (int n = 0; n < nombre; n++) {
    if (((en_cours >> n) & 1) != 0) {
      t->terminer(premier + n);
    }
  }
  return converge;
}
