// The exact exp of exp/exp_voies-inl.h over arrays, and the target that runs it, each
// through Highway's dispatch (the best target left once exp/exp_garde.cpp has turned off
// those the C library does not count as usable): for the start-up check, tests and
// benchmarks. Built only with Highway (COSINUS_HWY).
#ifndef EXP_EXP_VOIES_H
#define EXP_EXP_VOIES_H

#include <cstdint>

// Reads x[0..n-1]; writes y[0..n-1] = the lanes' exp of each, Lanes(d) at a time, the last
// group with only its lanes in the mask (the spare lanes hold NaN, off the fast path).
// On a target without native FMA, the platform's exp of each. n >= 0.
void exp_voies_lot(const double x[], double y[], int n);

// The same with the form for exp(-x): y[i] = exp(-x[i]).
void exp_voies_oppose_lot(const double x[], double y[], int n);

// The target Highway's dispatch runs (an HWY_* bit), 0 when it has no native FMA and so
// no vector exp.
int64_t cible_exp_voies();

// Lanes of a full vector of doubles on that target.
int largeur_exp_voies();

#endif
