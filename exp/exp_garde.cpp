#include "exp/exp_garde.h"

#include "exp/table_exp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#if defined(COSINUS_HWY)
#include "exp/exp_voies.h"
#include "exp/fonctions_cpu.h"
#endif

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

namespace {

// Inputs on which glibc's exp rounds differently with FMA (__ieee754_exp_fma) and
// without (its SSE2 and AVX builds): a libm that does not take the FMA build fails here.
const double ENTREES_FMA[] = {
    0x1.a453c60a8bba8p+3,  -0x1.528fc07552bbep+4, -0x1.cafbb36b04cep+2,  0x1.39b8ab5cfdcccp+5,
    -0x1.13d9e11f57c7dp+5, -0x1.38a934fad7ebdp+4, 0x1.848b37dc4166p+1,   0x1.1ab13b9f95adcp+4,
    0x1.20fd962b249d6p+5,  0x1.8acf58ee06cc4p+3,  0x1.733d28eb4f904p+4,  -0x1.0d17ba7a8dd01p+4,
    0x1.36e64fd2e062ep+5,  0x1.6692a3f4e35acp+3,  0x1.b82e325994d44p+4,  -0x1.a5d92587edacp+0,
    0x1.4a211856200eep+4,  -0x1.0a874d168b3p+5,   0x1.014d62d09f1e4p+4,  -0x1.3d8a0a5e2c5c2p+3,
    -0x1.71d388da3940bp+4, -0x1.489facfedb0efp+4, 0x1.169be96d0c2f4p+5,  -0x1.926640d3d9233p+4,
    -0x1.825451de1c8p-5,   -0x1.2f46437ca52d7p+4, 0x1.7d48160d9bap-1,    -0x1.19008239da057p+5,
    0x1.fdf3b8bc3d2fp+4,   -0x1.f613f1f80627ap+4, 0x1.bea22bcc6bc7p+4,   -0x1.6cb661b922fafp+4,
    -0x1.b4426e7f3621cp+8, -0x1.3698c9ccadf7p+4,  0x1.360eafe99c68cp+7,  -0x1.c2dd8ba0136dap+7,
    0x1.2daf3d4d33e58p+7,  -0x1.b3752072c618p+8,  -0x1.714f85e015f6cp+6, 0x1.7d89a665405cp+8,
    -0x1.f35305d47b1b8p+6, 0x1.69a6cb0c4d716p+8,  -0x1.461154b6494aep+8, -0x1.a70d2ab7393e8p+5,
    0x1.3b2eb7ee4a4d8p+6,  0x1.1ff0d1b579298p+8,  -0x1.43e407fbc319p+8,  0x1.d86e37a2ce0bp+8,
};

// Inputs on which rounding r C3 before adding C2, instead of fusing them as the FMA
// build does, changes the result (a rate near 4e-10 on random inputs).
const double ENTREES_C2_C3[] = {
    0x1.a48531a22df26p+8,  -0x1.2bb4ba77f165ep+3, 0x1.3bd21328ac03p+7,
    -0x1.b8ab5ddb168dcp+2, 0x1.c251e6e02ad34p+7,  0x1.2d92184f08dcep+8,
};

// Inputs on which rounding kd ln2lo/N before adding it to the reduced argument, instead
// of fusing them, changes the result (far rarer on random inputs than 10^-10).
const double ENTREES_LN2_LO[] = {
    -0x1.b6ef79e262ef1p+8, -0x1.91ff90309b55bp+8, -0x1.90240ffbe5edp+8,
    -0x1.4f4707739c96p+8,  0x1.16415929f79d6p+6,  0x1.57822eb75e1f9p+8,
};

// An input at a midpoint of k where aarch64's exp and x86-64's FMA build differ: the last
// bit of exp(-0x1.fe3abbf10257ap+8), ...82ee on x86-64, ...82ed on aarch64.
const double ENTREES_MILIEUX[] = {-0x1.fe3abbf10257ap+8};

// Both ends of glibc's fast path (2^-54, below which it returns 1.0 + x, and 512) and of
// the finite results, signed zeros, subnormals, infinities and NaN.
const double ENTREES_BORDS[] = {
    0.0,
    -0.0,
    0x1p-54,
    -0x1p-54,
    0x1.fffffffffffffp-55,
    -0x1.fffffffffffffp-55,
    0x1p-1074,
    -0x1p-1074,
    0x1p-1022,
    0x1.fffffffffffffp+8,
    -0x1.fffffffffffffp+8,
    512.0,
    -512.0,
    0x1.62e42fefa39efp+9,
    0x1.62e42fefa39f0p+9,
    -0x1.6232bdd7abcd2p+9,
    -0x1.74910d52d3051p+9,
    -0x1.74910d52d3052p+9,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
};

constexpr int NB_TIRAGES = 4000;
constexpr int NB_MILIEUX = 400;

// xorshift64: a sample of its own, leaving the program's rand() sequence alone.
uint64_t suivant(uint64_t *etat) {
  uint64_t x = *etat;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  *etat = x;
  return x;
}

// Up to nb inputs x, spread over the fast path, whose product x N/ln2 rounds to a
// midpoint k + 1/2 exactly: the doubles next to (k + 1/2) ln2/N for which it does. There
// x86-64's FMA build rounds the exact product (to even, or past the midpoint), aarch64's
// the rounded one away from zero: a lane that rounds k as the other platform does fails.
// Written from x[0]; returns how many were found.
int ajouter_milieux(double x[], int nb) {
  const double inv_ln2_n = table_exp.inv_ln2_n;
  const int k_max = int(511.0 * inv_ln2_n);
  int trouves = 0;
  for (int k = -k_max; k <= k_max && trouves < nb; k += 2 * k_max / nb + 1) {
    const double milieu = k + 0.5;
    double v = milieu / inv_ln2_n;
    for (int n = 0; n < 64; n++)
      v = std::nextafter(v, -INFINITY);
    for (int n = 0; n < 128 && trouves < nb; n++, v = std::nextafter(v, INFINITY)) {
      if (v * inv_ln2_n == milieu) {
        x[trouves++] = v;
        break;
      }
    }
  }
  return trouves;
}

// Copies the inputs of t to x[n], x[n + 1], ...; returns the next free index.
template <size_t N> int copier(const double (&t)[N], double x[], int n) {
  for (const double v : t)
    x[n++] = v;
  return n;
}

} // namespace

static_assert(TAILLE_MAX_CONTROLE_EXP ==
                  int(std::size(ENTREES_FMA) + std::size(ENTREES_C2_C3) +
                      std::size(ENTREES_LN2_LO) + std::size(ENTREES_MILIEUX) +
                      std::size(ENTREES_BORDS)) +
                      NB_MILIEUX + 3 * NB_TIRAGES,
              "the sample's room is the sum of its parts");

// The known inputs, the midpoints, the edges, then uniform draws over [-750, 750], over
// [-40, 40] (where the sigmoids of training take their exp) and raw bit patterns, into
// x; returns how many.
static int remplir_echantillon(double (&x)[TAILLE_MAX_CONTROLE_EXP]) {
  int n = copier(ENTREES_FMA, x, 0);
  n = copier(ENTREES_C2_C3, x, n);
  n = copier(ENTREES_LN2_LO, x, n);
  n = copier(ENTREES_MILIEUX, x, n);
  n = n + ajouter_milieux(x + n, NB_MILIEUX);
  n = copier(ENTREES_BORDS, x, n);
  uint64_t etat = 0x9e3779b97f4a7c15u;
  for (int t = 1; t <= NB_TIRAGES; t++) {
    const double u = double(suivant(&etat) >> 11) * 0x1p-53; // in [0, 1)
    const uint64_t bits = suivant(&etat);
    double b;
    std::memcpy(&b, &bits, sizeof b);
    x[n++] = 1500.0 * u - 750.0;
    x[n++] = 80.0 * u - 40.0;
    x[n++] = b;
  }
  return n;
}

const double *echantillon_controle_exp(int *taille) {
  // Static, filled once (thread-safe): the check needs no memory that a run short of it
  // could refuse.
  static double x[TAILLE_MAX_CONTROLE_EXP];
  static const int n = remplir_echantillon(x);
  *taille = n;
  return x;
}

namespace {

#if defined(COSINUS_HWY)

bool glibc_convient() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
  // The library loaded at run time, not only the headers built against.
  const char *version = gnu_get_libc_version();
  char *fin;
  const long majeur = std::strtol(version, &fin, 10);
  if (*fin != '.')
    return false;
  const long mineur = std::strtol(fin + 1, nullptr, 10);
  return majeur > 2 || (majeur == 2 && mineur >= 28);
#else
  return false;
#endif
}

// Whether glibc's exp is its fused build: on x86-64 its resolver's test, AVX2 and FMA, as
// glibc has recorded them (so a tunable that masks one takes effect here as it does in
// libm); aarch64 has one build, which fuses its products.
bool exp_fusionnee() {
#if defined(__x86_64__) && defined(CPU_FEATURE_ACTIVE)
  return CPU_FEATURE_ACTIVE(FMA) && CPU_FEATURE_ACTIVE(AVX2);
#elif defined(__aarch64__)
  return true;
#else
  return false;
#endif
}

// Whether glibc's exp is a build that fuses nothing: on x86-64 its resolver takes the FMA
// build, else the FMA4 one where the CPU has FMA4, else that of AVX or SSE2, both the C
// source with every product rounded.
bool exp_sans_fusion() {
#if defined(__x86_64__) && defined(CPU_FEATURE_ACTIVE)
  return !exp_fusionnee() && !CPU_FEATURE_ACTIVE(FMA4);
#else
  return false;
#endif
}

#endif

#if defined(COSINUS_HWY)
// Inputs x[i], i below n, where y[i] is not the bits of std::exp(x[i]), of
// std::exp(-x[i]) with oppose (the sign flipped as the negation does, NaN included).
int ecarts(const double x[], const double y[], int n, bool oppose) {
  int e = 0;
  for (int i = 0; i < n; i++) {
    const double attendu = std::exp(oppose ? -x[i] : x[i]);
    if (std::memcmp(&attendu, &y[i], sizeof attendu) != 0)
      e = e + 1;
  }
  return e;
}
#endif

} // namespace

bool exp_voies_plateforme() {
#if defined(COSINUS_HWY)
  const int n = cible_voies_choisie();
  if (n < 0 || !glibc_convient())
    return false;
  return cible_voies_fusionne(n) ? exp_fusionnee() : exp_sans_fusion();
#else
  return false;
#endif
}

int exp_voies_ecarts_controle() {
#if defined(COSINUS_HWY)
  if (cible_voies_choisie() < 0)
    return -1;
  int taille;
  const double *x = echantillon_controle_exp(&taille);
  int n = 0;
  for (int debut = 0; debut < taille; debut += BLOC_CONTROLE_EXP) {
    const int nombre = std::min(BLOC_CONTROLE_EXP, taille - debut);
    double y[BLOC_CONTROLE_EXP];
    exp_voies_lot(x + debut, y, nombre);
    n = n + ecarts(x + debut, y, nombre, false);
    exp_voies_oppose_lot(x + debut, y, nombre);
    n = n + ecarts(x + debut, y, nombre, true);
  }
  return n;
#else
  return -1;
#endif
}

bool exp_voies_exact() {
  static const bool exact = exp_voies_plateforme() && exp_voies_ecarts_controle() == 0;
  return exact;
}
