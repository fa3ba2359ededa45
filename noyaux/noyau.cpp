#include "noyaux/noyau.h"

#include "noyaux/noyau_versions.h"

// The one-attempt epoch of the target chosen for this CPU (noyaux/noyau_versions.h); the
// portable epoch where none is chosen.
namespace {

// Each record through the version's epoque_noyau, one after another.
void epoques_une_a_une(Reseau *const r[], int k, const double x[], const double y[],
                       int nb_exemples, double sommes[]) {
  for (int a = 0; a < k; a++)
    sommes[a] = epoque_noyau(r[a], x, y, nb_exemples);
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

double epoque_noyau(Reseau *r, const double x[], const double y[], int nb_exemples) {
  return version().epoque(r, x, y, nb_exemples);
}

void epoques_noyau(Reseau *const r[], int k, const double x[], const double y[], int nb_exemples,
                   double sommes[]) {
  version().epoques(r, k, x, y, nb_exemples, sommes);
}

int epoques_cote_a_cote() {
  return version().cote;
}

const char *nom_noyau() {
  return version().nom;
}
