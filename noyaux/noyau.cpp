#include "noyaux/noyau.h"

#include "noyaux/noyau_versions.h"

#include <cstring>

// The one-attempt epoch of the target chosen for this CPU (noyaux/noyau_versions.h); the
// portable epoch where none is chosen.
namespace {

// Each record through the version's epoque_noyau, one after another: the epoch's steps
// but the last, the weights noted, then the last step. The sum of all the steps, from
// 0.0 in sample order, is that of the first ones plus the last |erreur_totale|, which is
// the last one's own sum, 0.0 + |erreur_totale|.
unsigned epoques_une_a_une(Reseau *const r[], int k, const double x[], const double y[],
                           int nb_exemples, const double bornes[], PoidsReseau *const avant[],
                           double sommes[]) {
  unsigned gardees = 0;
  for (int a = 0; a < k; a++) {
    const double premieres = epoque_noyau(r[a], x, y, nb_exemples - 1);
    PoidsReseau poids;
    noter_poids(*r[a], &poids);
    const int d = nb_exemples - 1;
    sommes[a] = premieres + epoque_noyau(r[a], x + d, y + d, 1);
    if (sommes[a] / static_cast<double>(nb_exemples) < bornes[a]) {
      *avant[a] = poids;
      gardees |= 1u << a;
    }
  }
  return gardees;
}

struct Version {
  Epoque epoque;
  Epoques epoques; // several records side by side, or epoques_une_a_une
  int cote;        // records a call best takes side by side
  const char *nom;
};

Version choisir() {
  const VersionNoyaux *v = version_noyaux_choisie();
  if (v != nullptr)
    return {v->epoque, v->epoques, v->cote(), v->nom};
  return {epoque_noyau_portable, epoques_une_a_une, 1, "portable"};
}

const Version &version() {
  static const Version v = choisir();
  return v;
}

} // namespace

// M, W and Z from one record of their shape (Reseau, PoidsReseau) to another.
template <class De, class Vers> static void copier_poids(const De &de, Vers *vers) {
  for (int i = 1; i <= NB_C1; i++) {
    vers->M[1][i] = de.M[1][i];
    std::memcpy(vers->W[i] + 1, de.W[i] + 1, sizeof(double) * NB_C2);
  }
  for (int j = 1; j <= NB_C2; j++)
    vers->Z[j][1] = de.Z[j][1];
}

void noter_poids(const Reseau &r, PoidsReseau *p) {
  copier_poids(r, p);
}

void lire_poids(const PoidsReseau &p, Reseau *r) {
  copier_poids(p, r);
}

double epoque_noyau(Reseau *r, const double x[], const double y[], int nb_exemples) {
  return version().epoque(r, x, y, nb_exemples);
}

unsigned epoques_noyau(Reseau *const r[], int k, const double x[], const double y[],
                       int nb_exemples, const double bornes[], PoidsReseau *const avant[],
                       double sommes[]) {
  return version().epoques(r, k, x, y, nb_exemples, bornes, avant, sommes);
}

int epoques_cote_a_cote() {
  return version().cote;
}

const char *nom_noyau() {
  return version().nom;
}
