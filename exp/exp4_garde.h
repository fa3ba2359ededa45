// Whether the 4-lane exp (exp/exp4_avx2.h) gives exactly the platform's exp here.
//
// It does when the platform's exp is glibc's table-driven exp in the build glibc picks
// on a CPU with AVX2 and FMA (glibc 2.28 and later, with the CPU features as glibc sees
// them, GLIBC_TUNABLES included), the table of exp/exp4_table.h has been built with
// certainty, and exp4 matches std::exp bit for bit on a start-up sample that includes
// inputs where glibc's builds with and without FMA differ. exp4 is built for x86-64
// only: on any other CPU both answers below are false.
#ifndef EXP_EXP4_GARDE_H
#define EXP_EXP4_GARDE_H

// Decided once per process (thread-safe) and cached; fills table_exp. Must have
// returned true before any use of exp4.
bool exp4_exact();

// The platform part of that decision: glibc 2.28 or later, and AVX2 and FMA active
// as glibc sees them, so that its exp resolver takes the FMA build.
bool exp4_plateforme();

#if defined(__x86_64__) && defined(COSINUS_AVX2)
// Builds table_exp if needed and counts the start-up sample's inputs on which exp4 and
// std::exp differ (-1 when the table cannot be built with certainty). Runs AVX2 + FMA
// instructions: call it only on a CPU that has them.
int exp4_ecarts_controle();
#endif

// Inputs of the start-up sample: 81 known ones and 3 for each of 4000 draws.
constexpr int TAILLE_CONTROLE_EXP = 81 + 3 * 4000;

// The start-up sample of that check, shared by the gate of the 8-lane exp: the inputs
// known to round differently in glibc's builds with and without FMA, every edge of the
// fast path and of the finite results, and 12000 draws over the whole range, over the
// range of the sigmoids' arguments and over raw bit patterns. TAILLE_CONTROLE_EXP
// inputs in static storage, filled at the first call (thread-safe): the check needs no
// memory that a run short of it could refuse.
const double *echantillon_controle_exp();

// Inputs that the checks hand to a vector exp at a time, into a buffer on the stack.
constexpr int BLOC_CONTROLE_EXP = 64;

#endif
