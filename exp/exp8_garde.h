// Whether the 8-lane exp (exp/exp8_avx512.h) gives exactly the platform's exp here.
//
// It does where the 4-lane exp does (exp/exp4_garde.h: glibc's FMA build of exp, the
// table built with certainty), this build holds the AVX-512 code, glibc itself sees
// AVX512F, AVX512DQ, AVX512VL and AVX512BW as usable (so GLIBC_TUNABLES can turn it
// off), and exp8 and exp8_oppose match std::exp bit for bit on the start-up sample of
// the 4-lane exp.
#ifndef EXP_EXP8_GARDE_H
#define EXP_EXP8_GARDE_H

// Decided once per process (thread-safe) and cached. Must have returned true before
// any use of exp8.
bool exp8_exact();

// The platform part of that decision: exp4_plateforme(), the AVX-512 code built in,
// and the four AVX-512 features active as glibc sees them.
bool exp8_plateforme();

// Counts the start-up sample's inputs x on which exp8 differs from std::exp(x) or
// exp8_oppose from std::exp(-x) (-1 when the table cannot be built with certainty).
// Runs AVX-512 instructions: call it only where exp8_plateforme() holds.
int exp8_ecarts_controle();

#endif
