// The fused training epoch of one network: the online steps of an epoch, the same
// bits as propagation, calcul_erreur and retropropagation called one after the
// other, with every intermediate value of a step kept in locals and the record's
// trace fields written for the last sample only, or, in the epochs of training, not at
// all. The version that runs (portable, or vectorised across the units of a layer) is
// chosen in noyau.cpp, once per process, with that of the attempt lanes
// (noyaux/noyau_essais.h).
#ifndef NOYAUX_NOYAU_H
#define NOYAUX_NOYAU_H

#include "reseau/reseau.h"

// For s = 1 to nb_exemples: entree[1] = x[s], cible[1] = y[s], forward, error, backward.
// Reads M, W, Z, eta; changes M, W, Z; writes every trace field as the last step
// leaves it (none if nb_exemples is 0). Returns the sum of |erreur_totale| in sample
// order from 0.0; eta is left as it was.
double epoque_noyau(Reseau *r, const double x[], const double y[], int nb_exemples);

// The weights of one record in its shapes (index 0 unused): what an epoch of
// epoques_noyau notes of a kept record.
struct PoidsReseau {
  double M[NB_ENTREES + 1][NB_C1 + 1];
  double W[NB_C1 + 1][NB_C2 + 1];
  double Z[NB_C2 + 1][NB_SORTIES + 1];
};

// M, W and Z of r into p, and back; index 0 of neither is read or written.
void noter_poids(const Reseau &r, PoidsReseau *p);
void lire_poids(const PoidsReseau &p, Reseau *r);

// The epoch of training for each of the k records r[0..k-1] (k >= 0, distinct records,
// nb_exemples >= 1): M, W and Z of r[a] as epoque_noyau leaves them, its sum in sommes[a];
// its trace fields are not the epoch's (unwritten, or left by an earlier step). Record a
// keeps its epoch when the mean, sommes[a] / nb_exemples, is below bornes[a] (-inf:
// never): avant[a] then receives its M, W and Z before the epoch's last step (index-0
// elements aside), from which that step rebuilds the whole record the epoch left; it is
// written only then. Returns the kept records, bit a for record a. Where the version has
// one, several records advance side by side on one core, step by step, each in its own
// order.
unsigned epoques_noyau(Reseau *const r[], int k, const double x[], const double y[],
                       int nb_exemples, const double bornes[], PoidsReseau *const avant[],
                       double sommes[]);

// Records epoques_noyau best advances side by side in one call on this machine: 3 with
// AVX-512 (and SVE of 512 bits or more), 2 with AVX2 (SVE of 256 to 511), 1 where each
// record runs in turn (SSE4, NEON, SVE of 128 to 255 bits, the portable epoch).
int epoques_cote_a_cote();

// The name of the version epoque_noyau runs on this machine: the target's of
// CMakeLists.txt's table ("avx512", "avx2", "sse4", "sve2", "sve", "neon") or
// "portable".
const char *nom_noyau();

#endif
