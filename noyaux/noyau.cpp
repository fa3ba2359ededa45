#include "noyaux/noyau.h"

#include "exp/exp4_garde.h"
#include "exp/exp8_garde.h"
#include "noyaux/noyau_essais.h"
#include "noyaux/noyau_essais_avx2.h"
#include "noyaux/noyau_versions.h"

// The program's one choice of code for the CPU: the AVX2 kernels (units of a layer in
// the lanes of a vector, or attempts in the lanes) only where the 4-lane exp gives the
// platform's exp to the bit, which exp4_exact() grants only with AVX2 and FMA usable;
// the portable kernel elsewhere.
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

struct Version {
  Epoque epoque;
  const char *nom;
};

// The vectorised epochs only where their exp is the platform's to the bit; the wider
// first.
Version choisir() {
#if defined(COSINUS_AVX512)
  if (noyau_avx512_possible())
    return {epoque_noyau_avx512, "avx512+exp8"};
#endif
  if (noyau_avx2_possible())
    return {epoque_noyau_avx2, "avx2+exp4"};
  return {epoque_noyau_portable, "portable"};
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
  return noyau_avx2_possible();
}

void epoque_essais(Reseau *r[], int nb, const double x[], const double y[], int nb_exemples,
                   double sommes[]) {
  if (noyau_avx2_possible()) {
    epoque_essais_avx2(r, nb, x, y, nb_exemples, sommes);
    return;
  }
  for (int n = 0; n < nb; n++) {
    sommes[n] = epoque_noyau(r[n], x, y, nb_exemples);
  }
}
