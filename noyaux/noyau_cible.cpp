// One target's record of its kernels (noyaux/noyau_versions.h), compiled once per target
// of CMakeLists.txt's table with its flags: Highway's static target is that target
// (COSINUS_CIBLE_HWY), the record noyaux_<name> (COSINUS_CIBLE).
#include "noyaux/noyau_cible.h"
#include "exp/exp_voies.h"
#include "noyaux/noyau_versions.h"

static_assert(HWY_STATIC_TARGET == COSINUS_CIBLE_HWY,
              "the flags of this target in CMakeLists.txt's table make it Highway's static one");

namespace ici = cosinus::HWY_NAMESPACE;

#define NOM_TEXTE(nom) NOM_TEXTE_(nom)
#define NOM_TEXTE_(nom) #nom

extern const VersionNoyaux NOM_CIBLE(noyaux_, COSINUS_CIBLE);
const VersionNoyaux NOM_CIBLE(noyaux_, COSINUS_CIBLE) = {
    NOM_TEXTE(COSINUS_CIBLE), HWY_STATIC_TARGET,      ici::epoque_une,   ici::epoques,
    ici::cote_a_cote,         ici::epoque_deux_voies, ici::epoque_voies, ici::largeur_voies,
};
