// Up to eight attempts trained together, one attempt in each lane of a vector of
// doubles, in blocks of Lanes(d) lanes (four with AVX2, eight with AVX-512, two with
// NEON, two to eight with SVE), on a state of their own kept in lane order from one
// epoch to the next: the weights never go back into the records while the attempts
// train. Every attempt sees the same samples in the same order and runs the same
// operations on its own weights, so each lane's arithmetic is that of one attempt alone
// and its weights come out exactly as epoque_noyau leaves them.
//
// The epoch also keeps, for each lane whose epoch mean is a new low, the weights as
// they were before the epoch's last step, with its rate: that step, run again by the
// readable routines, rebuilds the whole record the epoch left, trace included, at a
// fraction of the cost of copying records at every new low.
#ifndef NOYAUX_NOYAU_ESSAIS_H
#define NOYAUX_NOYAU_ESSAIS_H

#include "reseau/reseau.h"

constexpr int NB_VOIES = 8; // attempts trained together at most

// One set of weights of the attempts, in the record's shapes (index 0 unused) with a
// lane dimension last: M[e][i][n] is M[e][i] of lane n.
struct alignas(64) PoidsVoies {
  double M[NB_ENTREES + 1][NB_C1 + 1][NB_VOIES];
  double W[NB_C1 + 1][NB_C2 + 1][NB_VOIES];
  double Z[NB_C2 + 1][NB_SORTIES + 1][NB_VOIES];
};

struct alignas(64) EssaisVoies {
  PoidsVoies poids;            // the weights now
  double eta[NB_VOIES];        // eta[n]: rate of lane n for the next epoch (set by the caller)
  PoidsVoies gardes;           // lane n: weights before the last step of its kept epoch
  double eta_gardes[NB_VOIES]; // eta_gardes[n]: the rate of that epoch, before it was lowered
  int nb;                      // lanes 0 to nb - 1 hold attempts; the others copy lane 0
  int largeur;                 // lanes of a block at most: 2, 4 or NB_VOIES (the target's own)
};

// True where epoque_essais may run: the lanes' exp exact on this machine's target.
// Elsewhere a group of attempts trains each attempt's record through epoque_noyau.
bool noyau_essais_disponible();

// Lanes of a block of the vector lanes at their widest on this machine (Lanes(d) of the
// target, at most NB_VOIES), 1 where noyau_essais_disponible() is false.
int largeur_essais();

// The name of the Highway target the vector lanes run on ("AVX3", "AVX2", "NEON", "SVE"
// ...), "none" where noyau_essais_disponible() is false.
const char *nom_cible_essais();

// Writes v whole: M, W, Z and eta of r[n] into lane n for n < nb (1 <= nb <= NB_VOIES),
// lane 0's into the other lanes (their exps then stay on the fast path), gardes from
// poids, blocks of at most largeur lanes (2, 4 or NB_VOIES). Reads M, W, Z and eta of
// the records.
void charger_essais(EssaisVoies *v, const Reseau *const r[], int nb, int largeur);

// M, W and Z of r from lane n of p; nothing else of r changes.
void lire_voie(const PoidsVoies &p, int n, Reseau *r);

// Lane n of p from M, W and Z of r; the other lanes do not change.
void ecrire_voie(const Reseau &r, int n, PoidsVoies *p);

// One epoch of every lane: for lane n < nb, what epoque_noyau does to the weights of a
// record holding lane n's weights and rate eta[n], its sum in sommes[n]; eta is not
// changed. Lane n is kept when its epoch mean, sommes[n] / nb_exemples, is below
// bornes[n] (-inf: never): gardes of lane n then holds its weights before the epoch's
// last step and eta_gardes[n] its eta[n]. Returns the kept lanes, bit n for lane n.
// nb_exemples >= 1; only where noyau_essais_disponible().
unsigned epoque_essais(EssaisVoies *v, const double x[], const double y[], int nb_exemples,
                       const double bornes[], double sommes[]);

#endif
