#include "exp/exp8_garde.h"

#include "exp/exp4_garde.h"
#include "exp/exp8_lot.h"

// exp8 exists only where the AVX-512 files are built (CMakeLists.txt).
#if defined(__x86_64__) && defined(COSINUS_AVX512)
#define EXP8_CONSTRUIT 1
#include "exp/fonctions_cpu.h"
#endif

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The features the AVX-512 files are built for, as glibc has recorded them.
bool processeur_convient() {
#if defined(EXP8_CONSTRUIT) && defined(CPU_FEATURE_ACTIVE)
  return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512DQ) &&
         CPU_FEATURE_ACTIVE(AVX512VL) && CPU_FEATURE_ACTIVE(AVX512BW);
#else
  return false;
#endif
}

#if defined(EXP8_CONSTRUIT)
// Inputs x[i] where y[i] is not the bits of std::exp(x[i]), of std::exp(-x[i]) with
// oppose (the sign flipped as the negation does, NaN included).
int ecarts(const std::vector<double> &x, const std::vector<double> &y, bool oppose) {
  int n = 0;
  for (size_t i = 0; i < x.size(); i++) {
    const double attendu = std::exp(oppose ? -x[i] : x[i]);
    if (std::memcmp(&attendu, &y[i], sizeof attendu) != 0)
      n = n + 1;
  }
  return n;
}

#endif

} // namespace

bool exp8_plateforme() {
  return exp4_plateforme() && processeur_convient();
}

int exp8_ecarts_controle() {
#if defined(EXP8_CONSTRUIT)
  // The table is the 4-lane exp's, built by its own check.
  if (exp4_ecarts_controle() < 0)
    return -1;
  const std::vector<double> x = echantillon_controle_exp();
  std::vector<double> y(x.size());
  exp8_lot(x.data(), y.data(), int(x.size()));
  int n = ecarts(x, y, false);
  exp8_oppose_lot(x.data(), y.data(), int(x.size()));
  return n + ecarts(x, y, true);
#else
  return -1;
#endif
}

bool exp8_exact() {
  // The check calls into the AVX-512 code only once the CPU is known to run it.
  static const bool exact = exp8_plateforme() && exp4_exact() && exp8_ecarts_controle() == 0;
  return exact;
}
