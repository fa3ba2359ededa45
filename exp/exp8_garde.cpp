#include "exp/exp8_garde.h"

#include "exp/exp4_garde.h"
#include "exp/exp8_lot.h"

// exp8 exists only where the AVX-512 files are built (CMakeLists.txt).
#if defined(__x86_64__) && defined(COSINUS_AVX512)
#define EXP8_CONSTRUIT 1
#include "exp/fonctions_cpu.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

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
// Inputs x[i], i below n, where y[i] is not the bits of std::exp(x[i]), of
// std::exp(-x[i]) with oppose (the sign flipped as the negation does, NaN included).
int ecarts(const double x[], const double y[], int n, bool oppose) {
  int e = 0;
  for (int i = 0; i < n; i++) {
    const double attendu = std::exp(oppose ? -x[i] : x[i]);
    if (std::memcmp(&attendu, &y[i], sizeof attendu) != 0)
      e = e + 1;
  }
  return e;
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
  const double *x = echantillon_controle_exp();
  int n = 0;
  for (int debut = 0; debut < TAILLE_CONTROLE_EXP; debut += BLOC_CONTROLE_EXP) {
    const int nombre = std::min(BLOC_CONTROLE_EXP, TAILLE_CONTROLE_EXP - debut);
    double y[BLOC_CONTROLE_EXP];
    exp8_lot(x + debut, y, nombre);
    n = n + ecarts(x + debut, y, nombre, false);
    exp8_oppose_lot(x + debut, y, nombre);
    n = n + ecarts(x + debut, y, nombre, true);
  }
  return n;
#else
  return -1;
#endif
}

bool exp8_exact() {
  // The check calls into the AVX-512 code only once the CPU is known to run it.
  static const bool exact = exp8_plateforme() && exp4_exact() && exp8_ecarts_controle() == 0;
  return exact;
}
