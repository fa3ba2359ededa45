// Whether the lanes' exp (exp/exp_voies-inl.h) gives exactly the platform's exp here, on
// the target chosen for this CPU (exp/exp_voies.h).
//
// It does when the platform's exp is glibc's table-driven exp (glibc 2.28 and later), a
// target is chosen (the first of the table whose instructions glibc, or on aarch64 the
// kernel's hardware capabilities, count as usable), glibc's build of exp is the kind that
// target's lanes follow (with the CPU features as glibc sees them, GLIBC_TUNABLES
// included): the build that fuses its products for a target whose MulAdd fuses (on
// x86-64 the one glibc picks on a CPU with AVX2 and FMA; aarch64's only build), a build
// that fuses none for one whose MulAdd does not (x86-64's SSE4, beside glibc's builds for
// CPUs without FMA), and that target's exp and exp(-x) match std::exp bit for bit on a
// start-up sample that includes inputs where glibc's builds differ.
#ifndef EXP_EXP_GARDE_H
#define EXP_EXP_GARDE_H

// Decided once per process (thread-safe) and cached. Must have returned true before any
// use of the lanes' exp.
bool exp_voies_exact();

// The platform part of that decision: this build holding Highway, a target chosen, glibc
// 2.28 or later, and its exp the kind of build the chosen target's lanes follow (on
// x86-64: the fused one where AVX2 and FMA are active as glibc sees them; without them,
// and without FMA4, one that fuses nothing).
bool exp_voies_plateforme();

// Counts the start-up sample's inputs x on which the lanes' exp differs from std::exp(x)
// or its form for exp(-x) from std::exp(-x), on the chosen target; -1 when no target is
// chosen.
int exp_voies_ecarts_controle();

// The start-up sample of that check: the inputs known to round differently in glibc's
// x86-64 builds with and without FMA, inputs whose x N/ln2 is a midpoint between two
// integers (where aarch64's exp and x86-64's FMA build round k differently), every edge of
// glibc's fast path and of the finite results, and 12000 draws over the whole range, over
// the range of the sigmoids' arguments and over raw bit patterns. In static storage,
// filled at the first call (thread-safe), so that the check needs no memory a run short
// of it could refuse; *taille is set to the number of inputs, at most
// TAILLE_MAX_CONTROLE_EXP (the midpoints come from the table).
const double *echantillon_controle_exp(int *taille);

// Room for the sample: 61 known inputs, up to 400 midpoints, 21 edges and 3 inputs for
// each of 4000 draws.
constexpr int TAILLE_MAX_CONTROLE_EXP = 61 + 400 + 21 + 3 * 4000;

// Inputs that the check hands to the vector exp at a time, into a buffer on the stack.
constexpr int BLOC_CONTROLE_EXP = 64;

#endif
