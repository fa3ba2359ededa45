// The 4-lane exp over an array, for portable code (the start-up check, tests,
// benchmarks): it runs AVX2 + FMA instructions, so call it only after
// exp4_exact() has returned true. Built for x86-64 only, with the AVX2 kernels.
#ifndef EXP_EXP4_LOT_H
#define EXP_EXP4_LOT_H

// Reads x[0..n-1]; writes y[0..n-1] = exp4 of each, four at a time (the last group
// padded with zeros). n >= 0.
void exp4_lot(const double x[], double y[], int n);

#endif
