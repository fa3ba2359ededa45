/*
 * Runs an epoch through a kernel chosen at the first call and kept for the process, so the name
 * reported is that of the kernel run.
 */
#include "reseau/noyau.h"

#include "reseau/exp4_garde.h"
#include "reseau/noyau_versions.h"

bool noyau_avx2_possible() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && exp4_exact();
}

namespace {

using Epoque = double (*)(Reseau *, const double[], const double[], int);

struct Version {
  Epoque epoque;
  const char *nom;
};

// The vectorised epoch only where its exp is the platform's to the bit.
Version choisir() {
  if (noyau_avx2_possible())
    return {epoque_noyau_avx2, "avx2+exp4"};
  return {epoque_noyau_portable, "portable"};
}

const Version &version() {
  // Initialised once, even if several threads make the first call together.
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
