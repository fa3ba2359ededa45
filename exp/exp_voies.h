// The exact exp of exp/exp_voies-inl.h over arrays, on each vector target this build
// holds (CMakeLists.txt's table, in its order), and the target the program runs: the
// first whose instructions the C library counts as usable, chosen once for the lanes'
// exp and every kernel above it. Without Highway (COSINUS_HWY) the table is empty.
#ifndef EXP_EXP_VOIES_H
#define EXP_EXP_VOIES_H

#include <cstdint>

// Target nom's record of its routines (exp_voies_ plus the table's name), and those of
// the rooms above: the name of a record that the file built with nom's flags defines.
#define NOM_CIBLE(prefixe, nom) NOM_CIBLE_(prefixe, nom)
#define NOM_CIBLE_(prefixe, nom) prefixe##nom

// One target's lanes' exp, as exp/exp_voies.cpp fills it, built with that target's flags.
struct ExpVoiesCible {
  int64_t cible; // Highway's target (an HWY_* bit)
  bool fusionne; // its MulAdd one fused operation (HWY_NATIVE_FMA): which glibc exp it is
  // Reads x[0..n-1]; writes y[0..n-1] = the lanes' exp of each, Lanes(d) at a time, the
  // last group with only its lanes in the mask (the spare lanes hold NaN, off the fast
  // path). n >= 0.
  void (*lot)(const double x[], double y[], int n);
  void (*oppose_lot)(const double x[], double y[], int n); // the same, y[i] = exp(-x[i])
  int (*largeur)();                                        // lanes of a full vector of doubles
};

// Targets this build holds, 0 without Highway or on an architecture of none.
int nb_cibles_voies();

// Highway's target of target n (an HWY_* bit), 0 <= n < nb_cibles_voies().
int64_t cible_voies(int n);

// True where the CPU has every instruction that target n (0 <= n < nb_cibles_voies())
// may use, as the C library counts them usable (glibc's tunables included on x86-64).
bool cible_voies_utilisable(int n);

// The first target of the table that is usable, -1 where none is. Decided once
// (thread-safe), before any vector code runs.
int cible_voies_choisie();

// Reads x[0..n-1]; writes y[0..n-1]: the exp of each by the chosen target's lanes. n >= 0;
// only where cible_voies_choisie() >= 0.
void exp_voies_lot(const double x[], double y[], int n);

// The same with the form for exp(-x): y[i] = exp(-x[i]).
void exp_voies_oppose_lot(const double x[], double y[], int n);

// Whether target n's MulAdd is one fused operation, 0 <= n < nb_cibles_voies(): its lanes'
// exp then follows glibc's builds that fuse, else those that do not (exp/exp_voies-inl.h).
bool cible_voies_fusionne(int n);

// Highway's target of the chosen one (an HWY_* bit), 0 where none is chosen.
int64_t cible_exp_voies();

// Lanes of a full vector of doubles on that target, 1 where none is chosen.
int largeur_exp_voies();

#endif
