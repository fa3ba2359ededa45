#include "apprentissage/groupe_essais.h"

#include "noyaux/noyau_groupe.h"
#include "reseau/exemples.h"
#include "reseau/fin_epoque.h"

#include <cstring>
#include <limits>

namespace {

// Attempt n's kept record whole, without changing the group: where it has kept an epoch
// here, rebuilt (lanes) and copied into copie, the rate then lowered as the kept epoch's
// end lowered it; else its kept record as it came, whole already.
const Reseau &garde_entiere(GroupeEssais *g, int n, Reseau *copie) {
  if (((g->gardees >> n) & 1) == 0) {
    return *g->gardes[n];
  }
  rendre_garde(g, n);
  std::memcpy(copie, g->gardes[n], sizeof(Reseau));
  baisser_taux(copie);
  return *copie;
}

// Hands attempt n's state after faites epochs to t; false where t takes it away.
bool sauver(TemoinEssais *t, GroupeEssais *g, int n, int essai, int faites, double meilleure) {
  Reseau copie;
  rendre_reseau(g, n);
  return t->sauver(essai, faites, *g->reseaux[n], garde_entiere(g, n, &copie), meilleure);
}

// The loop of both entries: attempt essais[n] from epoch faites[n] + 1; with a pause
// (echeance not null), the attempts left training stop at the start of the first epoch
// after it or after one of them has ended.
bool entrainer(TemoinEssais *t, const int essais[], int nombre, int faites[], EssaisVoies *voies,
               int largeur, double seuil, int nb_epoques,
               const std::chrono::steady_clock::time_point *echeance) {
  Reseau *reseaux[NB_VOIES] = {};
  Reseau *gardes[NB_VOIES] = {};
  double *meilleures[NB_VOIES] = {};
  for (int n = 0; n < nombre; n++) {
    const PlaceEssai p = t->place(essais[n]);
    reseaux[n] = p.reseau;
    gardes[n] = p.garde;
    meilleures[n] = p.meilleure;
  }
  GroupeEssais g;
  charger_groupe(&g, voies, reseaux, gardes, nombre, largeur);
  unsigned en_cours = 0; // attempts still training, bit n for attempt essais[n]
  for (int n = 0; n < nombre; n++) {
    if (faites[n] < nb_epoques) {
      en_cours |= 1u << n;
    }
  }
  const unsigned au_depart = en_cours;
  unsigned au_bout = 0; // attempts that have trained all their epochs
  bool converge = false;
  double eta[NB_VOIES] = {};
  double bornes[NB_VOIES] = {};
  double sommes[NB_VOIES] = {};
  while (en_cours != 0) {
    if (echeance != nullptr &&
        (en_cours != au_depart || std::chrono::steady_clock::now() >= *echeance)) {
      break;
    }
    for (int n = 0; n < nombre; n++) {
      if (((en_cours >> n) & 1) != 0 && t->abandonne(essais[n])) {
        en_cours &= ~(1u << n);
        Reseau copie;
        t->terminer(essais[n], garde_entiere(&g, n, &copie));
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
      const int epoque = ++faites[n];
      const double erreur_moyenne = fin_d_epoque(reseaux[n], sommes[n]);
      // The epoch kept above is the first of this new low: the one the sequential rule keeps.
      if (erreur_moyenne < *meilleures[n]) {
        *meilleures[n] = erreur_moyenne;
      }
      const bool fini = erreur_moyenne <= seuil;
      t->publier(essais[n], epoque, erreur_moyenne, fini);
      if (fini) {
        converge = true;
        en_cours &= ~(1u << n);
        Reseau copie;
        t->terminer(essais[n], garde_entiere(&g, n, &copie));
      } else if (epoque == nb_epoques) {
        en_cours &= ~(1u << n);
        au_bout |= 1u << n;
      } else if (epoque % LOT_POINT == 0 && !sauver(t, &g, n, essais[n], epoque, *meilleures[n])) {
        en_cours &= ~(1u << n);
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
  g.gardees = 0;
  for (int n = 0; n < nombre; n++) {
    if (((au_bout >> n) & 1) != 0) {
      t->terminer(essais[n], *gardes[n]);
    } else if (((en_cours >> n) & 1) != 0) {
      // Paused: the state a later call takes on.
      sauver(t, &g, n, essais[n], faites[n], *meilleures[n]);
    }
  }
  return converge;
}

} // namespace

bool entrainer_groupe(TemoinEssais *t, int premier, int nombre, EssaisVoies *voies, int largeur,
                      double seuil, int nb_epoques) {
  int essais[NB_VOIES] = {};
  int faites[NB_VOIES] = {};
  for (int n = 0; n < nombre; n++) {
    essais[n] = premier + n;
    faites[n] = 0;
  }
  return entrainer(t, essais, nombre, faites, voies, largeur, seuil, nb_epoques, nullptr);
}

bool reprendre_essais(TemoinEssais *t, const int essais[], int nombre, int faites[],
                      EssaisVoies *voies, int largeur, double seuil, int nb_epoques,
                      std::chrono::steady_clock::time_point echeance) {
  return entrainer(t, essais, nombre, faites, voies, largeur, seuil, nb_epoques, &echeance);
}
