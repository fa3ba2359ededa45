#include "noyaux/noyau_groupe.h"

#include "noyaux/noyau.h"
#include "reseau/propagation.h"
#include "reseau/retropropagation.h"

#include <cstring>

int en_voies(int nb, int bloc, int cote) {
  const int reste = nb % bloc;
  if (nb <= bloc || reste == 0 || reste > cote) {
    return nb;
  }
  return nb - reste;
}

void charger_groupe(GroupeEssais *g, EssaisVoies *voies, Reseau *const reseaux[],
                    Reseau *const gardes[], int nb, int largeur) {
  *g = GroupeEssais{};
  g->nb = nb;
  // Where the lanes may not run, the records kind: the same bits, without their state.
  g->voies = noyau_essais_disponible() ? voies : nullptr;
  for (int n = 0; n < nb; n++) {
    g->reseaux[n] = reseaux[n];
    g->gardes[n] = gardes[n];
  }
  if (g->voies != nullptr) {
    const int bloc = largeur < largeur_essais() ? largeur : largeur_essais();
    g->en_voies = en_voies(nb, bloc, epoques_cote_a_cote());
    charger_essais(g->voies, reseaux, g->en_voies, largeur);
  }
}

unsigned epoque_groupe(GroupeEssais *g, const double x[], const double y[], int nb_exemples,
                       const double eta[], const double bornes[], double sommes[]) {
  g->x_dernier = x[nb_exemples];
  g->y_dernier = y[nb_exemples];
  unsigned gardees = 0;
  if (g->en_voies > 0) {
    for (int n = 0; n < g->en_voies; n++) {
      g->voies->eta[n] = eta[n];
    }
    gardees = epoque_essais(g->voies, x, y, nb_exemples, bornes, sommes);
  }
  // The records, attempts en_voies to nb - 1.
  const int a = g->en_voies;
  if (a < g->nb) {
    PoidsReseau *avant[NB_VOIES];
    for (int n = a; n < g->nb; n++) {
      g->reseaux[n]->eta = eta[n];
      avant[n] = &g->avant[n];
    }
    const unsigned reseaux = epoques_noyau(g->reseaux + a, g->nb - a, x, y, nb_exemples, bornes + a,
                                           avant + a, sommes + a)
                             << a;
    for (int n = a; n < g->nb; n++) {
      if (((reseaux >> n) & 1) != 0) {
        g->eta_gardes[n] = eta[n];
      }
    }
    gardees |= reseaux;
  }
  g->gardees |= gardees;
  return gardees;
}

void rendre_garde(GroupeEssais *g, int n) {
  // The record's own index-0 elements, the weights before the kept epoch's last step and
  // that epoch's rate, then that step by the readable routines: the whole record the
  // epoch left, trace included.
  Reseau *r = g->gardes[n];
  std::memcpy(r, g->reseaux[n], sizeof(Reseau));
  if (n < g->en_voies) {
    lire_voie(g->voies->gardes, n, r);
    r->eta = g->voies->eta_gardes[n];
  } else {
    lire_poids(g->avant[n], r);
    r->eta = g->eta_gardes[n];
  }
  r->entree[1] = g->x_dernier;
  r->cible[1] = g->y_dernier;
  propagation(r);
  calcul_erreur(r);
  retropropagation(r);
}

void rendre_reseau(GroupeEssais *g, int n) {
  if (n < g->en_voies) {
    lire_voie(g->voies->poids, n, g->reseaux[n]);
  }
}
