// The versions of the fused epoch behind epoque_noyau (noyaux/noyau.h), callable one
// by one so that tests and benchmarks can run each version this machine can run.
// Each has exactly the contract of epoque_noyau, each epoques_ form that of epoques_noyau.
#ifndef NOYAUX_NOYAU_VERSIONS_H
#define NOYAUX_NOYAU_VERSIONS_H

#include "noyaux/noyau_essais.h"
#include "reseau/reseau.h"

// Plain C++, any CPU: one unit at a time, the libm exp for every sigmoid.
double epoque_noyau_portable(Reseau *r, const double x[], const double y[], int nb_exemples);

// True when epoque_noyau_avx2 may run: exp_voies_exact() with Highway's AVX2 or AVX-512
// target chosen (AVX2 and FMA as glibc sees them). Always false where the AVX2 file is
// not built (no Highway, or any other CPU family).
bool noyau_avx2_possible();

// True where epoque_noyau_avx512 may run: the same with Highway's AVX-512 target chosen
// (AVX512F, DQ, VL and BW as glibc sees them) and the AVX-512 file built in.
bool noyau_avx512_possible();

// epoque_essais where the lanes do not run in vectors: each lane through epoque_noyau on
// a record of its own, the same fields read and written.
unsigned epoque_essais_par_essai(EssaisVoies *v, const double x[], const double y[],
                                 int nb_exemples, const double bornes[], double sommes[]);

#if defined(COSINUS_AVX2)

// AVX2, four units of a layer per vector, every sigmoid through the lanes' exp of
// Highway's AVX2 target. Only where noyau_avx2_possible().
double epoque_noyau_avx2(Reseau *r, const double x[], const double y[], int nb_exemples);

// The same epoch of k records, two at a time side by side on one core.
void epoques_noyau_avx2(Reseau *const r[], int k, const double x[], const double y[],
                        int nb_exemples, double sommes[]);

// The 26 sigmoids of a forward pass as epoque_noyau_avx2 computes them, for the
// benchmarks: reads somme1, somme2, somme3; writes sortie1, sortie2, sortie3.
// Only where noyau_avx2_possible().
void sigmoides_noyau_avx2(Reseau *r);
#endif

#if defined(COSINUS_AVX512)
// AVX-512, eight units of a layer per vector, the hidden sigmoids through the lanes' exp
// of Highway's AVX-512 target, the output's through its one-lane form. Only where
// noyau_avx512_possible().
double epoque_noyau_avx512(Reseau *r, const double x[], const double y[], int nb_exemples);

// The same epoch of k records, three at a time (then two or one) side by side on one core.
void epoques_noyau_avx512(Reseau *const r[], int k, const double x[], const double y[],
                          int nb_exemples, double sommes[]);
#endif

#endif
