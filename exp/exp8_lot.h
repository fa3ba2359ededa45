// The 8-lane exp over an array, for portable code (the start-up check, tests,
// benchmarks): it runs AVX-512 instructions, so call it only where exp8_plateforme()
// holds, and rely on its results only once exp8_exact() has returned true.
#ifndef EXP_EXP8_LOT_H
#define EXP_EXP8_LOT_H

// Reads x[0..n-1]; writes y[0..n-1] = exp8 of each, eight at a time, the last group
// with only its lanes in use in the mask (the others hold NaN, off the fast path).
// n >= 0.
void exp8_lot(const double x[], double y[], int n);

// The same with exp8_oppose: y[i] = exp(-x[i]).
void exp8_oppose_lot(const double x[], double y[], int n);

#endif
