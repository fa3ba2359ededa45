#include "noyaux/noyau.h"

#include "exp/exp_garde.h"
#include "noyaux/noyau_essais.h"
#include "noyaux/noyau_versions.h"

#include <cstdint>

#if defined(COSINUS_HWY)
#include "exp/exp_voies.h"
#include "noyaux/noyau_essais_voies.h"

#include <hwy/targets.h>
#endif

// The program's one choice of code for the CPU. The vector kernels run only where the
// lanes' exp gives the platform's exp to the bit (exp_voies_exact(), which first turns off
// in Highway the targets glibc does not count as usable): the attempt lanes on the target
// Highway's dispatch then runs, and the one-attempt epoch of that target where it has one
// (AVX2 or AVX-512); the portable kernel everywhere else.
namespace {

// The target of the lanes' exp, 0 where it may not run.
int64_t cible() {
#if defined(COSINUS_HWY)
  return exp_voies_exact() ? cible_exp_voies() : 0;
#else
  return 0;
#endif
}

} // namespace

bool noyau_avx2_possible() {
#if defined(COSINUS_AVX2)
  return (cible() & (HWY_AVX2 | HWY_AVX3 | HWY_AVX3_DL)) != 0;
#else
  return false;
#endif
}

bool noyau_avx512_possible() {
#if defined(COSINUS_AVX512)
  return (cible() & (HWY_AVX3 | HWY_AVX3_DL)) != 0;
#else
  return false;
#endif
}

namespace {

using Epoque = double (*)(Reseau *, const double[], const double[], int);
using Epoques = void (*)(Reseau *const[], int, const double[], const double[], int, double[]);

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
  bool essais;     // the attempt lanes in vectors, or each lane through epoque_noyau
  const char *nom;
};

// The wider one-attempt epoch first.
Version choisir() {
  const bool voies = cible() != 0;
#if defined(COSINUS_AVX512)
  if (noyau_avx512_possible())
    return {epoque_noyau_avx512, epoques_noyau_avx512, 3, voies, "avx512"};
#endif
#if defined(COSINUS_AVX2)
  if (noyau_avx2_possible())
    return {epoque_noyau_avx2, epoques_noyau_avx2, 2, voies, "avx2"};
#endif
  return {epoque_noyau_portable, epoques_une_a_une, 1, voies, "portable"};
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

bool noyau_essais_disponible() {
  return version().essais;
}

int largeur_essais() {
#if defined(COSINUS_HWY)
  if (noyau_essais_disponible())
    return largeur_essais_voies();
#endif
  return 1;
}

const char *nom_cible_essais() {
#if defined(COSINUS_HWY)
  if (noyau_essais_disponible())
    return hwy::TargetName(cible());
#endif
  return "none";
}

unsigned epoque_essais(EssaisVoies *v, const double x[], const double y[], int nb_exemples,
                       const double bornes[], double sommes[]) {
#if defined(COSINUS_HWY)
  if (noyau_essais_disponible())
    return epoque_essais_voies(v, x, y, nb_exemples, bornes, sommes);
#endif
  return epoque_essais_par_essai(v, x, y, nb_exemples, bornes, sommes);
}
