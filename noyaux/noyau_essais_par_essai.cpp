// The attempt lanes' epoch where the lanes may not run in vectors: each lane through the
// one-attempt epoch, behind the choice of noyaux/noyau.cpp.
#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "noyaux/noyau_versions.h"

// Each lane through epoque_noyau on a record of its own: the steps before the last,
// the weights noted, then the last step. The epoch's sum is the same: the last step's
// share is 0.0 + fabs(erreur_totale), that fabs exactly.
unsigned epoque_essais_par_essai(EssaisVoies *v, const double x[], const double y[],
                                 int nb_exemples, const double bornes[], double sommes[]) {
  unsigned gardees = 0;
  for (int n = 0; n < v->nb; n++) {
    Reseau r{};
    lire_voie(v->poids, n, &r);
    r.eta = v->eta[n];
    const double debut = epoque_noyau(&r, x, y, nb_exemples - 1);
    const Reseau avant = r;
    sommes[n] = debut + epoque_noyau(&r, x + nb_exemples - 1, y + nb_exemples - 1, 1);
    ecrire_voie(r, n, &v->poids);
    if (sommes[n] / static_cast<double>(nb_exemples) < bornes[n]) {
      ecrire_voie(avant, n, &v->gardes);
      v->eta_gardes[n] = v->eta[n];
      gardees |= 1u << n;
    }
  }
  return gardees;
}
