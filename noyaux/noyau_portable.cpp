// The fused epoch in plain C++. A step runs the sixteen steps of back-propagation
// after the forward pass exactly as the readable routines do, but the values that
// only the same step reads again (sums, activations, slopes, deltas, what each unit
// sends back) stay in locals; the weights live in locals for the whole epoch.
#include "noyaux/noyau_versions.h"

#include "reseau/propagation.h"
#include "reseau/retropropagation.h"

#include <cmath>

namespace {

// The weights of the epoch, indexed as in the record (index 0 unused).
struct Poids {
  double M[NB_C1 + 1];            // M[i]: weight from the input to hidden-1 unit i
  double W[NB_C1 + 1][NB_C2 + 1]; // W[i][j]: from hidden-1 unit i to hidden-2 unit j
  double Z[NB_C2 + 1];            // Z[j]: from hidden-2 unit j to the output
};

// One online step on input x, target y; with DERNIER (the epoch's last step) it also
// writes the record's trace fields. Returns erreur_totale.
template <bool DERNIER> double pas(Poids &p, double eta, double x, double y, Reseau *r) {
  double somme1[NB_C1 + 1], sortie1[NB_C1 + 1];
  for (int i = 1; i <= NB_C1; i++)
    somme1[i] = (p.M[i] * x) + 0.0;
  for (int i = 1; i <= NB_C1; i++)
    sortie1[i] = sigmoide(somme1[i]);
  double somme2[NB_C2 + 1], sortie2[NB_C2 + 1];
  for (int j = 1; j <= NB_C2; j++) {
    double s = 0.0;
    for (int i = 1; i <= NB_C1; i++)
      s = (p.W[i][j] * sortie1[i]) + s;
    somme2[j] = s;
  }
  for (int j = 1; j <= NB_C2; j++)
    sortie2[j] = sigmoide(somme2[j]);
  if (DERNIER) {
    for (int i = 1; i <= NB_C1; i++) {
      r->somme1[i] = somme1[i];
      r->sortie1[i] = sortie1[i];
    }
    for (int j = 1; j <= NB_C2; j++) {
      r->somme2[j] = somme2[j];
      r->sortie2[j] = sortie2[j];
    }
  }
  double somme3 = 0.0;
  for (int j = 1; j <= NB_C2; j++)
    somme3 = (p.Z[j] * sortie2[j]) + somme3;
  const double sortie3 = sigmoide(somme3);
  const double erreur = y - sortie3;
  const double erreur_totale = 0.0 + erreur;

  // Output layer, then hidden layer 2, each sending back through its weights
  // before they change.
  const double derivee3 = derivee(sortie3);
  const double delta3 = derivee3 * erreur;
  double delta2[NB_C2 + 1];
  for (int j = 1; j <= NB_C2; j++) {
    const double retour3 = p.Z[j] * delta3;
    const double delta_Z = (eta * sortie2[j]) * delta3;
    p.Z[j] = p.Z[j] + delta_Z;
    const double derivee2 = derivee(sortie2[j]);
    const double somme_retour2 = 0.0 + retour3;
    delta2[j] = derivee2 * somme_retour2;
    if (DERNIER) {
      r->retour3[1][j] = retour3;
      r->delta_Z[j][1] = delta_Z;
      r->derivee2[j] = derivee2;
      r->somme_retour2[j] = somme_retour2;
      r->delta2[j] = delta2[j];
    }
  }
  // For each i, what layer 2 sends back adds over j from 1 up, through W[i][j]
  // before its change; both run along the row W[i].
  double somme_retour1[NB_C1 + 1];
  for (int i = 1; i <= NB_C1; i++) {
    double s = 0.0;
    for (int j = 1; j <= NB_C2; j++) {
      const double retour2 = p.W[i][j] * delta2[j];
      s = s + retour2;
      if (DERNIER)
        r->retour2[j][i] = retour2;
    }
    somme_retour1[i] = s;
    const double facteur = eta * sortie1[i];
    for (int j = 1; j <= NB_C2; j++) {
      const double delta_W = facteur * delta2[j];
      p.W[i][j] = p.W[i][j] + delta_W;
      if (DERNIER)
        r->delta_W[i][j] = delta_W;
    }
  }
  // Hidden layer 1 and the input weights.
  const double facteur_entree = eta * x;
  for (int i = 1; i <= NB_C1; i++) {
    const double derivee1 = derivee(sortie1[i]);
    const double delta1 = derivee1 * somme_retour1[i];
    const double delta_M = facteur_entree * delta1;
    p.M[i] = p.M[i] + delta_M;
    if (DERNIER) {
      r->derivee1[i] = derivee1;
      r->somme_retour1[i] = somme_retour1[i];
      r->delta1[i] = delta1;
      r->delta_M[1][i] = delta_M;
    }
  }

  if (DERNIER) {
    r->entree[1] = x;
    r->cible[1] = y;
    r->somme3[1] = somme3;
    r->sortie3[1] = sortie3;
    r->erreur[1] = erreur;
    r->erreur_totale = erreur_totale;
    r->derivee3[1] = derivee3;
    r->delta3[1] = delta3;
  }
  return erreur_totale;
}

} // namespace

double epoque_noyau_portable(Reseau *r, const double x[], const double y[], int nb_exemples) {
  static_assert(NB_ENTREES == 1 && NB_SORTIES == 1, "the kernel has one input and one output");
  if (nb_exemples < 1)
    return 0.0;
  Poids p;
  for (int i = 1; i <= NB_C1; i++)
    p.M[i] = r->M[1][i];
  for (int i = 1; i <= NB_C1; i++)
    for (int j = 1; j <= NB_C2; j++)
      p.W[i][j] = r->W[i][j];
  for (int j = 1; j <= NB_C2; j++)
    p.Z[j] = r->Z[j][1];
  const double eta = r->eta;

  double somme = 0.0;
  for (int s = 1; s < nb_exemples; s++)
    somme = somme + std::fabs(pas<false>(p, eta, x[s], y[s], r));
  somme = somme + std::fabs(pas<true>(p, eta, x[nb_exemples], y[nb_exemples], r));

  for (int i = 1; i <= NB_C1; i++)
    r->M[1][i] = p.M[i];
  for (int i = 1; i <= NB_C1; i++)
    for (int j = 1; j <= NB_C2; j++)
      r->W[i][j] = p.W[i][j];
  for (int j = 1; j <= NB_C2; j++)
    r->Z[j][1] = p.Z[j];
  return somme;
}
