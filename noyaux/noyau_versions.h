// The versions of the kernels behind epoque_noyau (noyaux/noyau.h) and epoque_essais
// (noyaux/noyau_essais.h): the portable epoch, and a record of each vector target this
// build holds, in the order of CMakeLists.txt's table, where a target is added. Callable
// one by one so that tests and benchmarks can run each version this machine can run.
#ifndef NOYAUX_NOYAU_VERSIONS_H
#define NOYAUX_NOYAU_VERSIONS_H

#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "reseau/reseau.h"

#include <cstdint>

// Plain C++, any CPU: one unit at a time, the libm exp for every sigmoid. The contract of
// epoque_noyau.
double epoque_noyau_portable(Reseau *r, const double x[], const double y[], int nb_exemples);

using Epoque = double (*)(Reseau *, const double[], const double[], int);
using Epoques = unsigned (*)(Reseau *const[], int, const double[], const double[], int,
                             const double[], PoidsReseau *const[], double[]);
using EpoqueEssais = unsigned (*)(EssaisVoies *, const double[], const double[], int,
                                  const double[], double[]);

// One target's kernels, as its files built with its flags fill it (noyaux/noyau_cible.cpp).
struct VersionNoyaux {
  const char *nom; // the table's name: "avx512", "avx2", "sse4", "sve2", "sve", "neon"
  int64_t cible;   // Highway's target (an HWY_* bit)
  // The one-attempt epoch (noyaux/noyau_epoque.cpp), exactly the contract of
  // epoque_noyau, and its records side by side, that of epoques_noyau.
  Epoque epoque;
  Epoques epoques;
  int (*cote)(); // records epoques best advances side by side in one call
  // The same epoch in vectors of at most two lanes, NEON's width, whatever the target's:
  // held to the reference by the tests and measured on every target.
  Epoque epoque_deux_voies;
  // The attempt lanes' epoch, exactly the contract of epoque_essais, in blocks of Lanes(d)
  // lanes (d the target's vector of doubles capped at v->largeur lanes), and the lanes of
  // a block at the widest (v->largeur = NB_VOIES).
  EpoqueEssais essais;
  int (*largeur)();
};

// Targets this build holds (those of exp/exp_voies.h, in the same order), 0 without Highway.
int nb_versions_noyaux();

// Target n's record, 0 <= n < nb_versions_noyaux().
const VersionNoyaux &version_noyaux(int n);

// True where target n's kernels may run: its instructions usable (cible_voies_utilisable),
// the lanes' exp exact on the target chosen (exp_voies_exact()), and target n's MulAdd
// fused as the chosen one's is (cible_voies_fusionne): its lanes' exp follows the same
// build of glibc.
bool version_noyaux_possible(int n);

// The record of the chosen target (cible_voies_choisie()) where the lanes' exp is exact
// on it, nullptr elsewhere: then the portable epoch alone, and no attempt lanes.
const VersionNoyaux *version_noyaux_choisie();

#endif
