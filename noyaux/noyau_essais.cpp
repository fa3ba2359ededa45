// The attempt lanes: their state filled from records and read back, in plain C++ (it runs
// once per attempt, not per epoch), and their epoch, that of the target chosen for this
// CPU (noyaux/noyau_versions.h).
#include "noyaux/noyau_essais.h"

#include "noyaux/noyau_versions.h"

#if defined(COSINUS_HWY)
#include <hwy/targets.h>
#endif

bool noyau_essais_disponible() {
  return version_noyaux_choisie() != nullptr;
}

int largeur_essais() {
  const VersionNoyaux *v = version_noyaux_choisie();
  return v != nullptr ? v->largeur() : 1;
}

const char *nom_cible_essais() {
#if defined(COSINUS_HWY)
  if (const VersionNoyaux *v = version_noyaux_choisie())
    return hwy::TargetName(v->cible);
#endif
  return "none";
}

unsigned epoque_essais(EssaisVoies *v, const double x[], const double y[], int nb_exemples,
                       const double bornes[], double sommes[]) {
  return version_noyaux_choisie()->essais(v, x, y, nb_exemples, bornes, sommes);
}

void lire_voie(const PoidsVoies &p, int n, Reseau *r) {
  for (int e = 1; e <= NB_ENTREES; e++) {
    for (int i = 1; i <= NB_C1; i++) {
      r->M[e][i] = p.M[e][i][n];
    }
  }
  for (int i = 1; i <= NB_C1; i++) {
    for (int j = 1; j <= NB_C2; j++) {
      r->W[i][j] = p.W[i][j][n];
    }
  }
  for (int j = 1; j <= NB_C2; j++) {
    for (int k = 1; k <= NB_SORTIES; k++) {
      r->Z[j][k] = p.Z[j][k][n];
    }
  }
}

void ecrire_voie(const Reseau &r, int n, PoidsVoies *p) {
  for (int e = 1; e <= NB_ENTREES; e++) {
    for (int i = 1; i <= NB_C1; i++) {
      p->M[e][i][n] = r.M[e][i];
    }
  }
  for (int i = 1; i <= NB_C1; i++) {
    for (int j = 1; j <= NB_C2; j++) {
      p->W[i][j][n] = r.W[i][j];
    }
  }
  for (int j = 1; j <= NB_C2; j++) {
    for (int k = 1; k <= NB_SORTIES; k++) {
      p->Z[j][k][n] = r.Z[j][k];
    }
  }
}

void charger_essais(EssaisVoies *v, const Reseau *const r[], int nb, int largeur) {
  // Index 0 of every dimension is never read: zero, so that the state has no
  // unwritten byte.
  *v = EssaisVoies{};
  v->nb = nb;
  v->largeur = largeur;
  for (int n = 0; n < NB_VOIES; n++) {
    const Reseau &source = *r[n < nb ? n : 0];
    ecrire_voie(source, n, &v->poids);
    v->eta[n] = source.eta;
    v->eta_gardes[n] = source.eta;
  }
  v->gardes = v->poids;
}
