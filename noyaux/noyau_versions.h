// The versions of the fused epoch behind epoque_noyau (noyaux/noyau.h), callable one
// by one so that tests and benchmarks can run each version this machine can run.
// Each has exactly the contract of epoque_noyau.
#ifndef NOYAUX_NOYAU_VERSIONS_H
#define NOYAUX_NOYAU_VERSIONS_H

#include "reseau/reseau.h"

// Plain C++, any CPU: one unit at a time, the libm exp for every sigmoid.
double epoque_noyau_portable(Reseau *r, const double x[], const double y[], int nb_exemples);

// True when epoque_noyau_avx2 may run: AVX2 and FMA on the CPU and exp4_exact().
// Always false where the x86-64 vector files are not built (any other CPU family).
bool noyau_avx2_possible();

// True where the AVX-512 kernels may run: exp8_exact() (AVX512F, DQ, VL and BW as
// glibc sees them, the AVX-512 code built in, and everything noyau_avx2_possible() needs).
bool noyau_avx512_possible();

#if defined(__x86_64__) && defined(COSINUS_AVX2)

// AVX2, four units of a layer per vector, the hidden sigmoids through exp4.
// Only where noyau_avx2_possible().
double epoque_noyau_avx2(Reseau *r, const double x[], const double y[], int nb_exemples);

// AVX-512, eight units of a layer per vector, the hidden sigmoids through exp8 and the
// output's through a scalar copy of it. Built only where COSINUS_AVX512 is defined;
// only where noyau_avx512_possible().
double epoque_noyau_avx512(Reseau *r, const double x[], const double y[], int nb_exemples);

// The 26 sigmoids of a forward pass as epoque_noyau_avx2 computes them, for the
// benchmarks: reads somme1, somme2, somme3; writes sortie1, sortie2, sortie3.
// Only where noyau_avx2_possible().
void sigmoides_noyau_avx2(Reseau *r);
#endif

#endif
