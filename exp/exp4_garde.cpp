#include "exp/exp4_garde.h"

// exp4 exists only where the x86-64 vector files are built (CMakeLists.txt).
#if defined(__x86_64__) && defined(COSINUS_AVX2)

#include "exp/exp4_lot.h"
#include "exp/exp4_table.h"
#include "exp/fonctions_cpu.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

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

// Both ends of the fast path and of the finite results, signed zeros, subnormals,
// infinities and NaN.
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

// xorshift64: a sample of its own, leaving the program's rand() sequence alone.
uint64_t suivant(uint64_t *etat) {
  uint64_t x = *etat;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  *etat = x;
  return x;
}

} // namespace

// The known inputs, the edges, then uniform draws over [-750, 750], over [-40, 40]
// (where the sigmoids of training take their exp) and raw bit patterns.
static bool remplir_echantillon(double (&x)[TAILLE_CONTROLE_EXP]) {
  int n = 0;
  for (const double v : ENTREES_FMA)
    x[n++] = v;
  for (const double v : ENTREES_C2_C3)
    x[n++] = v;
  for (const double v : ENTREES_LN2_LO)
    x[n++] = v;
  for (const double v : ENTREES_BORDS)
    x[n++] = v;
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
  return n == TAILLE_CONTROLE_EXP;
}

static_assert(std::size(ENTREES_FMA) + std::size(ENTREES_C2_C3) + std::size(ENTREES_LN2_LO) +
                      std::size(ENTREES_BORDS) + 3 * std::size_t(NB_TIRAGES) ==
                  std::size_t(TAILLE_CONTROLE_EXP),
              "the sample's size");

const double *echantillon_controle_exp() {
  static double x[TAILLE_CONTROLE_EXP];
  static const bool rempli = remplir_echantillon(x);
  (void)rempli;
  return x;
}

namespace {

bool table_prete() {
  static const bool prete = construire_table_exp(&table_exp);
  return prete;
}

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

// The features glibc's exp resolver tests, as glibc has recorded them (so a tunable
// that masks one takes effect here as it does in libm).
bool processeur_convient() {
#if defined(CPU_FEATURE_ACTIVE)
  return CPU_FEATURE_ACTIVE(FMA) && CPU_FEATURE_ACTIVE(AVX2);
#else
  return false;
#endif
}

} // namespace

bool exp4_plateforme() {
  return glibc_convient() && processeur_convient();
}

int exp4_ecarts_controle() {
  if (!table_prete())
    return -1;
  const double *x = echantillon_controle_exp();
  int ecarts = 0;
  for (int debut = 0; debut < TAILLE_CONTROLE_EXP; debut += BLOC_CONTROLE_EXP) {
    const int nombre = std::min(BLOC_CONTROLE_EXP, TAILLE_CONTROLE_EXP - debut);
    double y[BLOC_CONTROLE_EXP];
    exp4_lot(x + debut, y, nombre);
    for (int n = 0; n < nombre; n++) {
      const double attendu = std::exp(x[debut + n]);
      if (std::memcmp(&attendu, &y[n], sizeof attendu) != 0)
        ecarts = ecarts + 1;
    }
  }
  return ecarts;
}

bool exp4_exact() {
  // The check calls into the AVX2 code only once the CPU is known to run it.
  static const bool exact = exp4_plateforme() && exp4_ecarts_controle() == 0;
  return exact;
}

#else

// No exp4 in this build: every kernel takes the platform's exp.
bool exp4_plateforme() {
  return false;
}

bool exp4_exact() {
  return false;
}

#endif
