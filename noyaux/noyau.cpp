#include "noyaux/noyau.h"

#include "exp/exp4_garde.h"
#include "exp/exp8_garde.h"
#include "noyaux/noyau_essais.h"
#include "noyaux/noyau_essais8.h"
#include "noyaux/noyau_versions.h"

// The x86-64 vector kernels, where they are built (CMakeLists.txt).
#if defined(__x86_64__) && defined(COSINUS_AVX2)
#include "noyaux/noyau_essais_avx2.h"
#endif
#if defined(__x86_64__) && defined(COSINUS_AVX512)
#include "noyaux/noyau_essais_avx512.h"
#endif

// The program's one choice of code for the CPU: the AVX2 kernels (units of a layer in
// the lanes of a vector, or attempts in the lanes) only where they are built and the
// 4-lane exp gives the platform's exp to the bit, which exp4_exact() grants only with
// AVX2 and FMA usable; the portable kernel elsewhere, and on every other CPU family.
bool noyau_avx2_possible() {
  return exp4_exact();
}

// The AVX-512 kernels only where the 8-lane exp is the platform's exp to the bit, which
// exp8_exact() grants only with AVX-512 usable and exp4_exact() true.
bool noyau_avx512_possible() {
  return exp8_exact();
}

namespace {

using Epoque = double (*)(Reseau *, const double[], const double[], int);
using EpoqueEssais = void (*)(Reseau *[], int, const double[], const double[], int, double[]);

struct Version {
  Epoque epoque;
  EpoqueEssais essais; // the attempt-lanes kernel, or nullptr: one attempt after another
  const char *nom;
};

// The vectorised epochs only where their exp is the platform's to the bit; the wider
// first. With AVX-512 the attempts in lanes of four stay those of AVX2, which the plan
// takes from two CPUs up.
Version choisir() {
#if defined(__x86_64__) && defined(COSINUS_AVX2)
#if defined(COSINUS_AVX512)
  if (noyau_avx512_possible())
    return {epoque_noyau_avx512, epoque_essais_avx2, "avx512+exp8"};
#endif
  if (noyau_avx2_possible())
    return {epoque_noyau_avx2, epoque_essais_avx2, "avx2+exp4"};
#endif
  return {epoque_noyau_portable, nullptr, "portable"};
}

const Version &version() {
  static const Version v = choisir();
  return v;
}

} // namespace

double epoque_noyau(Reseau *r, const double x[], const double y[], int nb_exemples) {
  return version().epoque(r, x, y, nb_exemples);
}

const char *nom_noyau() {
  return version().nom;
}

bool noyau_essais_disponible() {
  return version().essais != nullptr;
}

void epoque_essais(Reseau *r[], int nb, const double x[], const double y[], int nb_exemples,
                   double sommes[]) {
  if (version().essais != nullptr) {
    version().essais(r, nb, x, y, nb_exemples, sommes);
    return;
  }
  for (int n = 0; n < nb; n++) {
    sommes[n] = epoque_noyau(r[n], x, y, nb_exemples);
  }
}

bool noyau_essais8_disponible() {
  return noyau_avx512_possible();
}

// Each lane through epoque_noyau on a record of its own: the steps before the last,
// the weights noted, then the last step. The epoch's sum is the same: the last step's
// share is 0.0 + fabs(erreur_totale), that fabs exactly.
static unsigned epoque_essais8_par_essai(EssaisVoies8 *v, const double x[], const double y[],
                                         int nb_exemples, const double bornes[], double sommes[]) {
  unsigned gardees = 0;
  for (int n = 0; n < v->nb; n++) {
    Reseau r{};
    lire_voie8(v->poids, n, &r);
    r.eta = v->eta[n];
    const double debut = epoque_noyau(&r, x, y, nb_exemples - 1);
    const Reseau avant = r;
    sommes[n] = debut + epoque_noyau(&r, x + nb_exemples - 1, y + nb_exemples - 1, 1);
    ecrire_voie8(r, n, &v->poids);
    if (sommes[n] / static_cast<double>(nb_exemples) < bornes[n]) {
      ecrire_voie8(avant, n, &v->gardes);
      v->eta_gardes[n] = v->eta[n];
      gardees |= 1u << n;
    }
  }
  return gardees;
}

unsigned epoque_essais8(EssaisVoies8 *v, const double x[], const double y[], int nb_exemples,
                        const double bornes[], double sommes[]) {
#if defined(__x86_64__) && defined(COSINUS_AVX512)
  if (noyau_avx512_possible()) {
    return epoque_essais8_avx512(v, x, y, nb_exemples, bornes, sommes);
  }
#endif
  return epoque_essais8_par_essai(v, x, y, nb_exemples, bornes, sommes);
}
