// The table of the targets' kernels, in the order of exp/exp_voies_cibles.cpp's table (both
// from COSINUS_CIBLES), and the choice that follows the lanes' exp's.
#include "noyaux/noyau_versions.h"

#include "exp/exp_garde.h"
#include "exp/exp_voies.h"

#if defined(COSINUS_HWY)
// Each target's record, defined by its file of noyaux/noyau_cible.cpp.
#define CIBLE(nom) extern const VersionNoyaux NOM_CIBLE(noyaux_, nom);
COSINUS_CIBLES
#undef CIBLE
#endif

namespace {

#if defined(COSINUS_HWY)
#define CIBLE(nom) &NOM_CIBLE(noyaux_, nom),
// nullptr ends it, so that a build of no target still has an array.
const VersionNoyaux *const VERSIONS[] = {COSINUS_CIBLES nullptr};
#undef CIBLE
#else
const VersionNoyaux *const VERSIONS[] = {nullptr};
#endif

} // namespace

int nb_versions_noyaux() {
  return static_cast<int>(sizeof VERSIONS / sizeof VERSIONS[0]) - 1;
}

const VersionNoyaux &version_noyaux(int n) {
  return *VERSIONS[n];
}

bool version_noyaux_possible(int n) {
  return cible_voies_utilisable(n) && exp_voies_exact() &&
         cible_voies_fusionne(n) == cible_voies_fusionne(cible_voies_choisie());
}

const VersionNoyaux *version_noyaux_choisie() {
  return exp_voies_exact() ? VERSIONS[cible_voies_choisie()] : nullptr;
}
