// The epoch of up to eight attempts in the eight lanes of one __m512d, in place on
// their state (noyaux/noyau_essais8.h): lane n holds attempt n's value of every scalar
// of one online step, so one vector operation does the same scalar operation for the
// eight attempts at once.
//
// Why each lane gets exactly the bits of one attempt trained alone is what the AVX2
// lanes kernel says (noyaux/noyau_essais_avx2.cpp): every lane rounds as the scalar
// operation does, no product is fused into a sum (-ffp-contract=off), exp8_oppose gives
// the platform's exp of the negated sum, every sum starts at 0.0 and takes its terms in
// the reference's order, every product of three factors is formed left to right. The
// lanes without an attempt copy lane 0 at the start, and the table of exp is read for
// the lanes with an attempt only; what the spare lanes then compute is never read.
//
// Compiled with the AVX-512 flags: nothing here but epoque_essais8_avx512 has external
// linkage, so no other code of the program can end up running AVX-512 instructions.
#include "noyaux/noyau_essais_avx512.h"

#include "exp/exp8_avx512.h"
#include "noyaux/noyau_essais8.h"
#include "reseau/reseau.h"

#include <immintrin.h>

// g++ 12 takes the "undefined" vectors that some <immintrin.h> helpers start from,
// once inlined here, for reads of uninitialised memory (maybe-uninitialized, and
// uninitialized in a thread-sanitizer build): false warnings, silenced for this file's
// code only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace {

static_assert(NB_VOIES8 == 8, "one attempt in each lane of a __m512d");
static_assert(NB_ENTREES == 1 && NB_SORTIES == 1, "a sample is one input and one target");

// The constants are built where they are used, never as globals: a global of this
// file would be initialised with AVX-512 instructions before main, on any CPU.
#define TOUJOURS inline __attribute__((always_inline))

TOUJOURS __m512d plus(__m512d a, __m512d b) {
  return _mm512_add_pd(a, b);
}
TOUJOURS __m512d moins(__m512d a, __m512d b) {
  return _mm512_sub_pd(a, b);
}
TOUJOURS __m512d fois(__m512d a, __m512d b) {
  return _mm512_mul_pd(a, b);
}

// |v| as fabs forms it: the sign bit cleared.
TOUJOURS __m512d valeur_absolue(__m512d v) {
  return _mm512_castsi512_pd(
      _mm512_and_si512(_mm512_castpd_si512(v), _mm512_set1_epi64(0x7fffffffffffffff)));
}

// (1.0 - y) * y, the difference first.
TOUJOURS __m512d derivee8(__m512d y) {
  return fois(moins(_mm512_set1_pd(1.0), y), y);
}

// sortie[a] = 1.0 / (exp(-somme[a]) + 1.0) in each lane, for a = 1..N-1. The exps of
// all units come before the divisions: the units do not depend on one another, and
// their long exp chains overlap best when nothing else comes between them.
template <int N>
TOUJOURS void sigmoides8(const __m512d (&somme)[N], __m512d (&sortie)[N], __mmask8 utiles) {
  const __m512d un = _mm512_set1_pd(1.0);
  __mmask8 lentes = 0;
#pragma GCC unroll 16
  for (int a = 1; a < N; a++) {
    sortie[a] = exp8_rapide<true>(somme[a], utiles, &lentes);
  }
  if (lentes != 0) {
    for (int a = 1; a < N; a++) {
      const __mmask8 voies = exp8_lentes(somme[a], utiles);
      if (voies != 0) {
        sortie[a] = exp8_voies_lentes<true>(somme[a], sortie[a], voies);
      }
    }
  }
#pragma GCC unroll 16
  for (int a = 1; a < N; a++) {
    sortie[a] = _mm512_div_pd(un, plus(sortie[a], un));
  }
}

TOUJOURS __m512d lire(const double (&v)[NB_VOIES8]) {
  return _mm512_load_pd(v);
}
TOUJOURS void ecrire(double (&v)[NB_VOIES8], __m512d a) {
  _mm512_store_pd(v, a);
}

// One online step of the attempts on the sample (x, y), with the weights of p changed
// in place: propagation, calcul_erreur, then retropropagation; fabs of each lane's
// erreur_totale added to *somme. With DERNIER (the epoch's last step), the mean of the
// epoch, *somme / nb_exemples, is known once the error is: the lanes where it is below
// bornes get their weights before this step's change stored into gardes, read as the
// change reads them, and the rate into eta_gardes; *gardees receives those lanes.
template <bool DERNIER>
TOUJOURS void pas(EssaisVoies8 *v, __m512d eta, double x, double y, __mmask8 utiles, __m512d *somme,
                  __m512d bornes, double nb_exemples, __mmask8 *gardees) {
  // Each pass over the weights reads them from the state: the compiler, seeing that
  // the last pass wrote or read them, would otherwise keep the 175 vectors, which do not
  // fit in registers, in copies of its own on the stack. The empty asm statements tell
  // it that memory may have changed, here and between the forward and backward passes.
  __asm__ volatile("" ::: "memory");
  PoidsVoies8 &p = v->poids;
  PoidsVoies8 &g = v->gardes;
  const __m512d zero = _mm512_setzero_pd();
  const __m512d entree = _mm512_set1_pd(x);
  const __m512d cible = _mm512_set1_pd(y);

  // propagation, hidden layer 1: somme1[i] = (M[1][i] * entree[1]) + 0.0, then
  // sortie1[i] = sigmoide(somme1[i]).
  __m512d somme1[NB_C1 + 1];
  __m512d sortie1[NB_C1 + 1];
#pragma GCC unroll 16
  for (int i = 1; i <= NB_C1; i++) {
    somme1[i] = plus(fois(lire(p.M[1][i]), entree), zero);
  }
  sigmoides8(somme1, sortie1, utiles);

  // propagation, hidden layer 2: somme2[j] = sum over i ascending of
  // (W[i][j] * sortie1[i]) + s from 0.0; the fifteen sums advance side by side along
  // the rows of W, each still in ascending i.
  __m512d somme2[NB_C2 + 1];
  __m512d sortie2[NB_C2 + 1];
#pragma GCC unroll 16
  for (int j = 1; j <= NB_C2; j++) {
    somme2[j] = zero;
  }
#pragma GCC unroll 16
  for (int i = 1; i <= NB_C1; i++) {
#pragma GCC unroll 16
    for (int j = 1; j <= NB_C2; j++) {
      somme2[j] = plus(fois(lire(p.W[i][j]), sortie1[i]), somme2[j]);
    }
  }
  sigmoides8(somme2, sortie2, utiles);

  // propagation, output: somme3 = sum over j ascending of (Z[j][1] * sortie2[j]) + s.
  __m512d somme3[NB_SORTIES + 1];
  __m512d sortie3[NB_SORTIES + 1];
  somme3[1] = zero;
#pragma GCC unroll 16
  for (int j = 1; j <= NB_C2; j++) {
    somme3[1] = plus(fois(lire(p.Z[j][1]), sortie2[j]), somme3[1]);
  }
  sigmoides8(somme3, sortie3, utiles);

  // The weights are read again from the state below, not kept from the forward pass.
  __asm__ volatile("" ::: "memory");

  // calcul_erreur: erreur = cible - sortie3; erreur_totale = 0.0 + erreur. The epoch's
  // sum takes its fabs, sample after sample.
  const __m512d erreur = moins(cible, sortie3[1]);
  const __m512d erreur_totale = plus(zero, erreur);
  *somme = plus(*somme, valeur_absolue(erreur_totale));

  // The epoch's last step: the mean as the end of an epoch forms it, somme / 17.0,
  // compared with < as the best rule does.
  __mmask8 garder = 0;
  if constexpr (DERNIER) {
    const __m512d moyenne = _mm512_div_pd(*somme, _mm512_set1_pd(nb_exemples));
    garder = _mm512_mask_cmp_pd_mask(utiles, moyenne, bornes, _CMP_LT_OQ);
    *gardees = garder;
    _mm512_mask_store_pd(v->eta_gardes, garder, eta);
  }

  // retropropagation steps 1-2: delta3 = ((1 - sortie3) * sortie3) * erreur.
  const __m512d delta3 = fois(derivee8(sortie3[1]), erreur);

  // Steps 3-8, for each hidden-2 unit j: retour3 = Z[j][1] * delta3 from Z before its
  // change; Z[j][1] = Z[j][1] + (eta * sortie2[j]) * delta3; somme_retour2 = 0.0 +
  // retour3; delta2[j] = derivee2[j] * somme_retour2.
  __m512d delta2[NB_C2 + 1];
#pragma GCC unroll 16
  for (int j = 1; j <= NB_C2; j++) {
    const __m512d z = lire(p.Z[j][1]);
    if constexpr (DERNIER) {
      _mm512_mask_store_pd(g.Z[j][1], garder, z);
    }
    const __m512d retour3 = fois(z, delta3);
    ecrire(p.Z[j][1], plus(z, fois(fois(eta, sortie2[j]), delta3)));
    const __m512d somme_retour2 = plus(zero, retour3);
    delta2[j] = fois(derivee8(sortie2[j]), somme_retour2);
  }

  // Steps 9-16 in one pass over W, row i after row i: retour2[j][i] = W[i][j] *
  // delta2[j] from W before its change, summed from 0.0 in ascending j into
  // somme_retour1[i], and the change W[i][j] = W[i][j] + (eta * sortie1[i]) * delta2[j],
  // which nothing in this step reads again; then delta1[i] = derivee1[i] *
  // somme_retour1[i] and M[1][i] = M[1][i] + (eta * entree[1]) * delta1[i]. Unit i
  // reads only its own row of W, its own output and the finished delta2.
  const __m512d eta_entree = fois(eta, entree);
#pragma GCC unroll 16
  for (int i = 1; i <= NB_C1; i++) {
    const __m512d eta_sortie1 = fois(eta, sortie1[i]);
    __m512d somme_retour1 = zero;
#pragma GCC unroll 16
    for (int j = 1; j <= NB_C2; j++) {
      const __m512d w = lire(p.W[i][j]);
      if constexpr (DERNIER) {
        _mm512_mask_store_pd(g.W[i][j], garder, w);
      }
      somme_retour1 = plus(somme_retour1, fois(w, delta2[j]));
      ecrire(p.W[i][j], plus(w, fois(eta_sortie1, delta2[j])));
    }
    const __m512d delta1 = fois(derivee8(sortie1[i]), somme_retour1);
    const __m512d m = lire(p.M[1][i]);
    if constexpr (DERNIER) {
      _mm512_mask_store_pd(g.M[1][i], garder, m);
    }
    ecrire(p.M[1][i], plus(m, fois(eta_entree, delta1)));
  }
}

} // namespace

unsigned epoque_essais8_avx512(EssaisVoies8 *v, const double x[], const double y[], int nb_exemples,
                               const double bornes[], double sommes[]) {
  const __mmask8 utiles = static_cast<__mmask8>((1u << v->nb) - 1);
  // The spare lanes' rate is lane 0's, as their weights were at the start.
  const __m512d eta_lu = _mm512_load_pd(v->eta);
  const __m512d eta = _mm512_mask_broadcastsd_pd(eta_lu, static_cast<__mmask8>(~utiles),
                                                 _mm512_castpd512_pd128(eta_lu));
  const __m512d limites = _mm512_maskz_loadu_pd(utiles, bornes);

  // somme = somme + fabs(erreur_totale) from 0.0, sample by sample.
  __m512d somme = _mm512_setzero_pd();
  __mmask8 gardees = 0;
  for (int s = 1; s < nb_exemples; s++) {
    pas<false>(v, eta, x[s], y[s], utiles, &somme, limites, nb_exemples, &gardees);
  }
  pas<true>(v, eta, x[nb_exemples], y[nb_exemples], utiles, &somme, limites, nb_exemples, &gardees);
  _mm512_mask_storeu_pd(sommes, utiles, somme);
  return gardees;
}
