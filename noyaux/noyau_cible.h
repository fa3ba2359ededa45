// The routines that one target's files define in Highway's namespace of that target, for
// its record (noyaux/noyau_cible.cpp). Included only by files built with a target's flags
// (CMakeLists.txt's table): each target has its own namespace, so that two targets'
// routines never meet at link time.
#ifndef NOYAUX_NOYAU_CIBLE_H
#define NOYAUX_NOYAU_CIBLE_H

#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "reseau/reseau.h"

#include <hwy/highway.h>

namespace cosinus {
namespace HWY_NAMESPACE {

// noyaux/noyau_essais_voies.cpp: epoque_essais in blocks of Lanes(d) lanes, d the
// target's vector of doubles capped at v->largeur lanes, the lanes' exp for the sigmoids.
// Same fields read and written; only where exp_voies_exact() on this target.
unsigned epoque_voies(EssaisVoies *v, const double x[], const double y[], int nb_exemples,
                      const double bornes[], double sommes[]);

// Lanes of a block at the widest (v->largeur = NB_VOIES).
int largeur_voies();

// noyaux/noyau_epoque.cpp: the one-attempt epoch in vectors of CappedTag<double, 16>,
// exactly the contract of epoque_noyau; the same in vectors of at most two lanes (NEON's
// width, on any target, so that x86 measures and tests it too); k records side by side,
// that of epoques_noyau; and the records it best takes side by side for this width.
double epoque_une(Reseau *r, const double x[], const double y[], int nb_exemples);
double epoque_deux_voies(Reseau *r, const double x[], const double y[], int nb_exemples);
unsigned epoques(Reseau *const r[], int k, const double x[], const double y[], int nb_exemples,
                 const double bornes[], PoidsReseau *const avant[], double sommes[]);
int cote_a_cote();

} // namespace HWY_NAMESPACE
} // namespace cosinus

#endif
