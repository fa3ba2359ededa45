// The table of the lanes' exp of every target built, and the one choice of target for the
// process, from the C library's view of the CPU (exp/fonctions_cpu.h).
#include "exp/exp_voies.h"

#if defined(COSINUS_HWY)
#include "exp/fonctions_cpu.h"

#include <hwy/detect_targets.h>

// Each target's record, defined by its file of exp/exp_voies.cpp.
#define CIBLE(nom) extern const ExpVoiesCible NOM_CIBLE(exp_voies_, nom);
COSINUS_CIBLES
#undef CIBLE
#endif

namespace {

#if defined(COSINUS_HWY)
#define CIBLE(nom) &NOM_CIBLE(exp_voies_, nom),
// nullptr ends it, so that a build of no target still has an array.
const ExpVoiesCible *const CIBLES[] = {COSINUS_CIBLES nullptr};
#undef CIBLE

#if defined(__x86_64__) && defined(CPU_FEATURE_ACTIVE)
// What the flags of Highway's SSE4 target let the compiler use (SSE2 is x86-64's baseline).
bool sse4_actif() {
  return CPU_FEATURE_ACTIVE(SSSE3) && CPU_FEATURE_ACTIVE(SSE4_1) && CPU_FEATURE_ACTIVE(SSE4_2) &&
         CPU_FEATURE_ACTIVE(PCLMULQDQ) && CPU_FEATURE_ACTIVE(AES);
}

// What the flags of Highway's AVX2 target let the compiler use.
bool avx2_actif() {
  return sse4_actif() && CPU_FEATURE_ACTIVE(AVX) && CPU_FEATURE_ACTIVE(AVX2) &&
         CPU_FEATURE_ACTIVE(FMA) && CPU_FEATURE_ACTIVE(BMI1) && CPU_FEATURE_ACTIVE(BMI2) &&
         CPU_FEATURE_ACTIVE(F16C);
}
#endif

// Whether the C library counts usable every instruction that Highway's target cible
// (an HWY_* bit) may use: its flags in the table ask for those and no more. A target the
// gate does not know is never usable.
bool cible_utilisable(int64_t cible) {
#if defined(__x86_64__) && defined(CPU_FEATURE_ACTIVE)
  if (cible == HWY_SSE4)
    return sse4_actif();
  if (cible == HWY_AVX2)
    return avx2_actif();
  if (cible == HWY_AVX3)
    return avx2_actif() && CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512DQ) &&
           CPU_FEATURE_ACTIVE(AVX512VL) && CPU_FEATURE_ACTIVE(AVX512BW);
#elif defined(__aarch64__) && defined(__linux__)
  if (cible == HWY_NEON)
    return true; // the architecture's baseline
  const bool sve = (getauxval(AT_HWCAP) & HWCAP_SVE) != 0;
  if (cible == HWY_SVE)
    return sve;
  if (cible == HWY_SVE2)
    return sve && (getauxval(AT_HWCAP2) & HWCAP2_SVE2) != 0;
#endif
  (void)cible;
  return false;
}

int choisir() {
  for (int n = 0; n < nb_cibles_voies(); n++)
    if (cible_voies_utilisable(n))
      return n;
  return -1;
}
#endif

// The chosen target's record, nullptr where none is.
const ExpVoiesCible *choisie() {
#if defined(COSINUS_HWY)
  const int n = cible_voies_choisie();
  return n >= 0 ? CIBLES[n] : nullptr;
#else
  return nullptr;
#endif
}

} // namespace

int nb_cibles_voies() {
#if defined(COSINUS_HWY)
  return static_cast<int>(sizeof CIBLES / sizeof CIBLES[0]) - 1;
#else
  return 0;
#endif
}

int64_t cible_voies(int n) {
#if defined(COSINUS_HWY)
  return CIBLES[n]->cible;
#else
  (void)n;
  return 0;
#endif
}

bool cible_voies_utilisable(int n) {
#if defined(COSINUS_HWY)
  return cible_utilisable(cible_voies(n));
#else
  (void)n;
  return false;
#endif
}

bool cible_voies_fusionne(int n) {
#if defined(COSINUS_HWY)
  return CIBLES[n]->fusionne;
#else
  (void)n;
  return false;
#endif
}

int cible_voies_choisie() {
#if defined(COSINUS_HWY)
  static const int n = choisir();
  return n;
#else
  return -1;
#endif
}

void exp_voies_lot(const double x[], double y[], int n) {
  choisie()->lot(x, y, n);
}

void exp_voies_oppose_lot(const double x[], double y[], int n) {
  choisie()->oppose_lot(x, y, n);
}

int64_t cible_exp_voies() {
  const ExpVoiesCible *c = choisie();
  return c != nullptr ? c->cible : 0;
}

int largeur_exp_voies() {
  const ExpVoiesCible *c = choisie();
  return c != nullptr ? c->largeur() : 1;
}
