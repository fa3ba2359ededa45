#include "noyaux/noyau.h"

#include "exp/exp4_garde.h"
#include "noyaux/noyau_essais.h"
#include "noyaux/noyau_versions.h"

// The x86-64 vector kernels, where they are built (CMakeLists.txt).
#if defined(__x86_64__) && defined(COSINUS_AVX2)
#include "noyaux/noyau_essais_avx2.h"
#endif

// The program's one choice of code for the CPU: the AVX2 kernels (units of a layer in
// the lanes of a vector, or attempts in the lanes) only where they are built and the
// 4-lane exp gives the platform's exp to the bit, which exp4_exact() grants only with
// AVX2 and FMA usable; the portable kernel elsewhere, and on every other CPU family.
bool noyau_avx2_possible() {
  return exp4_exact();
}

namespace {

using Epoque = double (*)(Reseau *, const double[], const double[], int);
using EpoqueEssais = void (*)(Reseau *[], int, const double[], const double[], int, double[]);

struct Version {
  Epoque epoque;
  EpoqueEssais essais; // the attempt-lanes kernel, or nullptr: one attempt after another
  const char *nom;
};

// The vectorised epochs only where their exp is the platform's to the bit.
Version choisir() {
#if defined(__x86_64__) && defined(COSINUS_AVX2)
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
