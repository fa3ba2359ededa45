// The fused epoch with AVX-512, the units of a layer in the eight lanes of a __m512d:
// hidden layer 1 in two vectors (units 1 to 8 in lanes 0 to 7, units 9 and 10 in
// lanes 0 and 1 of the second), hidden layer 2 in two (units 1 to 15, lane 7 of the
// second spare). Each lane does what the scalar step does for its unit, operation for
// operation: every weighted sum still adds its terms one sending unit at a time from
// 0.0 up, only several such sums advance side by side. Multiplies and adds stay apart
// (no FMA outside exp); every sigmoid takes the lanes' exp (exp/exp_voies-inl.h) of
// Highway's AVX-512 target, the static target of this file's flags: the hidden ones on
// eight lanes (with several records side by side, units 9 and 10 of hidden layer 1 of
// all of them in one vector), the output's on one.
//
// Spare lanes hold weights 0.0 and activations 0.0: they never reach a lane in use,
// and the exp keeps them off its slow path (its mask is the lanes in use).
//
// The weights between the hidden layers are kept twice for the epoch: by rows of
// hidden-1 units (lanes over j) for the forward sums, and, for units 1 to 8, by rows of
// hidden-2 units (lanes over i) for what layer 2 sends back to them. Both copies
// receive the same change, the same product (eta * sortie1[i]) * delta2[j], so they are
// equal whenever either is read. What layer 2 sends back to units 9 and 10 is taken
// from the rows of W[9] and W[10], the two rows interleaved so that each j gives one
// pair (i = 9, i = 10) of terms, added j from 1 up as a two-lane vector.
//
// It stays in intrinsics, in a file of its own: its units sit in lanes of exactly eight
// (two vectors a layer, the transposed copy of W, units 9 and 10 in interleaved pairs),
// a layout of one width that Highway's width-agnostic code would not make shorter or
// faster. The trace of the last step goes straight into the record, lanes to elements
// by unaligned and masked stores.
//
// Compiled for AVX-512, as the table of CMakeLists.txt says: nothing here but the
// routines of noyaux/noyau_cible.h, in Highway's namespace of this target, has external
// linkage (Highway's operations are static inline).

#if defined(__GNUC__) && !defined(__clang__)
// g++ 12 takes the undefined lanes that the AVX-512 intrinsics hand to their masked
// builtins for uninitialised values (at -O2 with the sanitizers, for one). Before the
// includes: the warnings point into <immintrin.h>.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "exp/exp_voies-inl.h"
#include "noyaux/noyau_cible.h"

#include <hwy/highway.h>
#include <immintrin.h>
#include <stdint.h>

static_assert(HWY_TARGET == HWY_AVX3, "compiled with the AVX-512 flags: Highway's AVX-512 target");

#define TOUJOURS_EN_LIGNE inline __attribute__((always_inline))

namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr int L = 8;                                     // lanes of a __m512d
constexpr __mmask8 UTILES1_FIN = (1 << (NB_C1 - L)) - 1; // units 9, 10 in lanes 0, 1
constexpr __mmask8 UTILES2_FIN = (1 << (NB_C2 - L)) - 1; // units 9 to 15 in lanes 0 to 6

struct alignas(64) Poids {
  __m512d M[2];        // input to hidden-1, lanes over i
  __m512d W[NB_C1][2]; // W[i - 1]: from hidden-1 unit i, lanes over j
  __m512d WT[NB_C2];   // WT[j - 1]: from hidden-1 units 1 to 8 into hidden-2 unit j
  __m512d Z[2];        // hidden-2 to the output, lanes over j
  // The change of the rows W[i] that a step leaves for the next one's forward pass:
  // delta_W[i][j] = facteur1[i - 1] * (delta2 lane j - 1), facteur1 = eta * sortie1.
  // (WT takes the same change in the step itself.)
  alignas(64) double facteur1[2 * L];
  __m512d delta2[2];
};

// 1 / (exp(-s) + 1) in the lanes of m[v] of each of the N vectors s[v], 0.0 in the others:
// the fast paths of their exps first, with no branch between them, so that the compiler
// can interleave the records' exps, then one test for all the lanes off it, which the
// lanes' exp recomputes vector by vector. Each lane's exp and division are its own: which
// vector a unit sits in changes none of its bits.
template <int N>
TOUJOURS_EN_LIGNE void sigmoides8(const __m512d s[], const __mmask8 m[], __m512d o[]) {
  const hn::Full512<double> d;
  const __m512d un = _mm512_set1_pd(1.0);
  hn::Mask512<double> lentes[N];
  __m512d e[N];
  for (int v = 0; v < N; v++) {
    lentes[v] = hn::MaskFromVec(hn::Zero(d));
    e[v] = cosinus::HWY_NAMESPACE::exp_rapide<true>(d, hn::Vec512<double>{s[v]},
                                                    hn::Mask512<double>{m[v]}, &lentes[v])
               .raw;
  }
  __mmask8 toutes = 0;
  for (int v = 0; v < N; v++)
    toutes |= lentes[v].raw;
  if (HWY_UNLIKELY(toutes != 0))
    for (int v = 0; v < N; v++)
      if (lentes[v].raw != 0)
        e[v] = cosinus::HWY_NAMESPACE::exp_voies_lentes<true>(d, hn::Vec512<double>{s[v]},
                                                              hn::Vec512<double>{e[v]}, lentes[v])
                   .raw;
  for (int v = 0; v < N; v++)
    o[v] = _mm512_maskz_div_pd(m[v], un, _mm512_add_pd(e[v], un));
}

// The K records' sums of units 9 and 10 of hidden layer 1 (lanes 0 and 1 of each second
// vector) in one vector, record a's in lanes 2a and 2a + 1, and back: one exp and one
// division for all of them rather than one each for two lanes.
template <int K> TOUJOURS_EN_LIGNE __m512d serrer_fin1(const __m512d s[][2]) {
  static_assert(2 * K <= L, "units 9 and 10 of every record fit in one vector");
  __m512d paquet = s[0][1];
  for (int a = 1; a < K; a++) {
    const __m512i vers =
        _mm512_sub_epi64(_mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7), _mm512_set1_epi64(2 * a));
    paquet = _mm512_mask_permutexvar_pd(paquet, __mmask8(UTILES1_FIN << (2 * a)), vers, s[a][1]);
  }
  return paquet;
}

// Record a's lanes 2a and 2a + 1 of paquet into lanes 0 and 1, the others 0.0.
TOUJOURS_EN_LIGNE __m512d desserrer_fin1(__m512d paquet, int a) {
  const __m512i depuis =
      _mm512_add_epi64(_mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7), _mm512_set1_epi64(2 * a));
  return _mm512_maskz_permutexvar_pd(UTILES1_FIN, depuis, paquet);
}

// 1 / (exp(-s) + 1) for one double, through the one-lane form of the same exp.
TOUJOURS_EN_LIGNE double sigmoide1(double s) {
  const hn::CappedTag<double, 1> d;
  const double e =
      hn::GetLane(cosinus::HWY_NAMESPACE::exp_signe<true>(d, hn::Set(d, s), hn::FirstN(d, 1)));
  return 1.0 / (e + 1.0);
}

// (1 - y) * y in each lane.
TOUJOURS_EN_LIGNE __m512d derivee8(__m512d y) {
  return _mm512_mul_pd(_mm512_sub_pd(_mm512_set1_pd(1.0), y), y);
}

// Units 1 to nb of a record row (element 0 unused) in two vectors: units 1 to 8, then
// the units from 9 in the lanes of fin, the other lanes 0.0.
TOUJOURS_EN_LIGNE void charger(__m512d v[2], const double *ligne, __mmask8 fin) {
  v[0] = _mm512_loadu_pd(ligne + 1);
  v[1] = _mm512_maskz_loadu_pd(fin, ligne + 1 + L);
}

// The reverse: lanes of a and of b (those of fin) into elements 1 to 8 and from 9.
TOUJOURS_EN_LIGNE void ranger(double *ligne, __m512d a, __m512d b, __mmask8 fin) {
  _mm512_storeu_pd(ligne + 1, a);
  _mm512_mask_storeu_pd(ligne + 1 + L, fin, b);
}

// The mask of the odd elements 2n + 1 of eight that hold lanes n = 0 to 3 of quatre.
constexpr __mmask8 impairs(unsigned quatre) {
  return __mmask8(((quatre & 1) << 1) | ((quatre & 2) << 2) | ((quatre & 4) << 3) |
                  ((quatre & 8) << 4));
}

// Column 1 of the rows of a matrix with two elements a row (Z, delta_Z), rows from ligne:
// lane n of v to ligne[2n + 1] for the lanes of utiles, element 0 of each row untouched.
// The lanes are spread to the odd elements of two vectors of eight, stored under masks.
TOUJOURS_EN_LIGNE void ranger_colonne1(double *ligne, __m512d v, __mmask8 utiles) {
  const __m512d bas = _mm512_permutexvar_pd(_mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3), v);
  const __m512d haut = _mm512_permutexvar_pd(_mm512_setr_epi64(4, 4, 5, 5, 6, 6, 7, 7), v);
  _mm512_mask_storeu_pd(ligne, impairs(utiles & 0xf), bas);
  _mm512_mask_storeu_pd(ligne + L, impairs(utiles >> 4), haut);
}

// The reverse: ligne[2n + 1] in lane n for the lanes of utiles, 0.0 in the others; only
// those elements are read, by two masked loads, then gathered by one permute.
TOUJOURS_EN_LIGNE __m512d charger_colonne1(const double *ligne, __mmask8 utiles) {
  const __m512d bas = _mm512_maskz_loadu_pd(impairs(utiles & 0xf), ligne);
  const __m512d haut = _mm512_maskz_loadu_pd(impairs(utiles >> 4), ligne + L);
  return _mm512_permutex2var_pd(bas, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), haut);
}

// The 8 x 8 block of rows l[0..7] transposed: lane i of t[j] = lane j of l[i], values
// only moved. Three rounds: each pair of rows interleaves its elements into one vector
// of its even columns and one of its odd ones, each (row pair, column) a 128-bit
// quarter; each four rows regroup those quarters by column, c beside c + 4; the two
// fours join theirs, one column a vector.
TOUJOURS_EN_LIGNE void transposer8(const __m512d l[8], __m512d t[8]) {
  __m512d a[8], b[8];
  for (int n = 0; n < 4; n++) {
    a[2 * n] = _mm512_unpacklo_pd(l[2 * n], l[2 * n + 1]);     // columns 0, 2, 4, 6
    a[2 * n + 1] = _mm512_unpackhi_pd(l[2 * n], l[2 * n + 1]); // columns 1, 3, 5, 7
  }
  // b[4h + 2c + e]: rows 4h to 4h + 3 of columns c + 2e and c + 2e + 4 (c = 0 even, 1 odd).
  for (int h = 0; h < 2; h++)
    for (int c = 0; c < 2; c++) {
      b[4 * h + 2 * c] = _mm512_shuffle_f64x2(a[4 * h + c], a[4 * h + c + 2], 0x88);
      b[4 * h + 2 * c + 1] = _mm512_shuffle_f64x2(a[4 * h + c], a[4 * h + c + 2], 0xdd);
    }
  for (int c = 0; c < 2; c++)
    for (int e = 0; e < 2; e++) {
      t[c + 2 * e] = _mm512_shuffle_f64x2(b[2 * c + e], b[4 + 2 * c + e], 0x88);
      t[c + 2 * e + 4] = _mm512_shuffle_f64x2(b[2 * c + e], b[4 + 2 * c + e], 0xdd);
    }
}

// One online step on input x, target y of K records side by side, record a on the
// weights p[a] with rate eta[a]: each block of the step is issued for record 0, then
// record 1, ..., so that the core overlaps their chains, and each record's operations
// keep their own order, those of the step of one record alone. Writes the trace fields
// of r[a] when DERNIER; erreur_totale of record a in erreurs[a].
// With ATTENTE, the previous step's change of the rows W[i] is still to be added.
template <int K, bool DERNIER, bool ATTENTE>
TOUJOURS_EN_LIGNE void pas(Poids p[], const double eta[], double x, double y, Reseau *const r[],
                           double erreurs[]) {
  const __m512d zero = _mm512_setzero_pd();

  // Hidden layer 1: somme1 = (M * x) + 0.0, then its sigmoid.
  const __m512d v_x = _mm512_set1_pd(x);
  __m512d s1[K][2], o1[K][2];
  alignas(64) double sortie1[K][2 * L];
  for (int a = 0; a < K; a++) {
    s1[a][0] = _mm512_add_pd(_mm512_mul_pd(p[a].M[0], v_x), zero);
    s1[a][1] = _mm512_add_pd(_mm512_mul_pd(p[a].M[1], v_x), zero);
  }
  {
    // Units 1 to 8 of each record, then units 9 and 10 of all of them in one vector.
    __m512d e[K + 1], f[K + 1];
    __mmask8 m[K + 1];
    for (int a = 0; a < K; a++) {
      e[a] = s1[a][0];
      m[a] = 0xff;
    }
    e[K] = serrer_fin1<K>(s1);
    m[K] = __mmask8((1u << (2 * K)) - 1);
    sigmoides8<K + 1>(e, m, f);
    for (int a = 0; a < K; a++) {
      o1[a][0] = f[a];
      o1[a][1] = desserrer_fin1(f[K], a);
    }
  }
  for (int a = 0; a < K; a++) {
    _mm512_store_pd(sortie1[a], o1[a][0]);
    _mm512_store_pd(sortie1[a] + L, o1[a][1]);
    if (DERNIER) {
      ranger(r[a]->somme1, s1[a][0], s1[a][1], UTILES1_FIN);
      ranger(r[a]->sortie1, o1[a][0], o1[a][1], UTILES1_FIN);
    }
  }

  // somme2[j] for the two vectors of j at once, i from 1 up: two independent chains
  // of ten additions, each (W[i][j] * sortie1[i]) + s, sortie1[i] broadcast. The
  // previous step's change of row W[i], the same W + (eta * sortie1) * delta2 as the
  // reference, goes in just before the row is read (the spare lane keeps its 0.0).
  __m512d s2[K][2];
  for (int a = 0; a < K; a++)
    s2[a][0] = s2[a][1] = zero;
  for (int i = 0; i < NB_C1; i++) {
    for (int a = 0; a < K; a++) {
      Poids &q = p[a];
      if (ATTENTE) {
        const __m512d f = _mm512_set1_pd(q.facteur1[i]);
        q.W[i][0] = _mm512_add_pd(q.W[i][0], _mm512_mul_pd(f, q.delta2[0]));
        q.W[i][1] =
            _mm512_mask_add_pd(q.W[i][1], UTILES2_FIN, q.W[i][1], _mm512_mul_pd(f, q.delta2[1]));
      }
      const __m512d b = _mm512_set1_pd(sortie1[a][i]);
      s2[a][0] = _mm512_add_pd(_mm512_mul_pd(q.W[i][0], b), s2[a][0]);
      s2[a][1] = _mm512_add_pd(_mm512_mul_pd(q.W[i][1], b), s2[a][1]);
    }
  }
  __m512d o2[K][2];
  {
    __mmask8 m[K][2];
    for (int a = 0; a < K; a++) {
      m[a][0] = 0xff;
      m[a][1] = UTILES2_FIN;
    }
    sigmoides8<2 * K>(&s2[0][0], &m[0][0], &o2[0][0]);
  }
  for (int a = 0; a < K; a++) {
    if (DERNIER) {
      ranger(r[a]->somme2, s2[a][0], s2[a][1], UTILES2_FIN);
      ranger(r[a]->sortie2, o2[a][0], o2[a][1], UTILES2_FIN);
    }
  }

  // The output's sum is one sum: its products side by side, its additions in order,
  // j from 1 up.
  alignas(64) double termes[K][2 * L];
  double somme3[K], sortie3[K], erreur[K], derivee3[K], delta3[K];
  for (int a = 0; a < K; a++) {
    _mm512_store_pd(termes[a], _mm512_mul_pd(p[a].Z[0], o2[a][0]));
    _mm512_store_pd(termes[a] + L, _mm512_mul_pd(p[a].Z[1], o2[a][1]));
  }
  for (int a = 0; a < K; a++)
    somme3[a] = 0.0;
  for (int j = 0; j < NB_C2; j++)
    for (int a = 0; a < K; a++)
      somme3[a] = termes[a][j] + somme3[a];
  for (int a = 0; a < K; a++) {
    sortie3[a] = sigmoide1(somme3[a]);
    erreur[a] = y - sortie3[a];
    erreurs[a] = 0.0 + erreur[a];
    derivee3[a] = (1.0 - sortie3[a]) * sortie3[a];
    delta3[a] = derivee3[a] * erreur[a];
  }

  // Output layer and hidden layer 2; Z sends back before it changes.
  __m512d delta2[K][2];
  alignas(64) double d2[K][2 * L];
  for (int a = 0; a < K; a++) {
    const __m512d v_eta = _mm512_set1_pd(eta[a]);
    const __m512d v_delta3 = _mm512_set1_pd(delta3[a]);
    for (int v = 0; v < 2; v++) {
      const __mmask8 utiles = v == 0 ? 0xff : UTILES2_FIN;
      const __m512d retour3 = _mm512_mul_pd(p[a].Z[v], v_delta3);
      const __m512d delta_Z = _mm512_mul_pd(_mm512_mul_pd(v_eta, o2[a][v]), v_delta3);
      p[a].Z[v] = _mm512_mask_add_pd(p[a].Z[v], utiles, p[a].Z[v], delta_Z);
      const __m512d derivee2 = derivee8(o2[a][v]);
      const __m512d somme_retour2 = _mm512_add_pd(zero, retour3);
      delta2[a][v] = _mm512_maskz_mul_pd(utiles, derivee2, somme_retour2);
      _mm512_store_pd(d2[a] + L * v, delta2[a][v]);
      if (DERNIER) {
        _mm512_mask_storeu_pd(r[a]->retour3[1] + 1 + L * v, utiles, retour3);
        ranger_colonne1(r[a]->delta_Z[1 + L * v], delta_Z, utiles);
        _mm512_mask_storeu_pd(r[a]->derivee2 + 1 + L * v, utiles, derivee2);
        _mm512_mask_storeu_pd(r[a]->somme_retour2 + 1 + L * v, utiles, somme_retour2);
        _mm512_mask_storeu_pd(r[a]->delta2 + 1 + L * v, utiles, delta2[a][v]);
      }
    }
  }

  // somme_retour1[i] for units 1 to 8, j from 1 up, through WT before this step's
  // change, which goes in as soon as the row has been read.
  __m512d facteur1[K][2], somme_retour1[K];
  for (int a = 0; a < K; a++) {
    const __m512d v_eta = _mm512_set1_pd(eta[a]);
    facteur1[a][0] = _mm512_mul_pd(v_eta, o1[a][0]);
    facteur1[a][1] = _mm512_mul_pd(v_eta, o1[a][1]);
    somme_retour1[a] = zero;
  }
  for (int j = 0; j < NB_C2; j++) {
    for (int a = 0; a < K; a++) {
      const __m512d d = _mm512_set1_pd(d2[a][j]);
      const __m512d retour2 = _mm512_mul_pd(p[a].WT[j], d);
      somme_retour1[a] = _mm512_add_pd(somme_retour1[a], retour2);
      p[a].WT[j] = _mm512_add_pd(p[a].WT[j], _mm512_mul_pd(facteur1[a][0], d));
      if (DERNIER)
        _mm512_storeu_pd(r[a]->retour2[j + 1] + 1, retour2);
    }
  }

  // Units 9 and 10: retour2 = W[i][j] * delta2[j] along the rows W[9] and W[10]
  // (before this step's change), the two rows interleaved into pairs (i = 9, i = 10)
  // of one j each: paires[2v] holds j = 8v + 1, 8v + 3, ..., paires[2v + 1] j = 8v + 2,
  // 8v + 4, ... Their sums then run j from 1 up, two lanes at once.
  alignas(64) double paires[K][4][L];
  for (int a = 0; a < K; a++) {
    for (int v = 0; v < 2; v++) {
      const __m512d r9 = _mm512_mul_pd(p[a].W[L][v], delta2[a][v]);
      const __m512d r10 = _mm512_mul_pd(p[a].W[L + 1][v], delta2[a][v]);
      _mm512_store_pd(paires[a][2 * v], _mm512_unpacklo_pd(r9, r10));
      _mm512_store_pd(paires[a][2 * v + 1], _mm512_unpackhi_pd(r9, r10));
    }
  }
  __m128d somme_retour1_fin[K];
  for (int a = 0; a < K; a++)
    somme_retour1_fin[a] = _mm_setzero_pd();
  for (int j = 0; j < NB_C2; j++)
    for (int a = 0; a < K; a++) {
      const __m128d paire = _mm_load_pd(paires[a][2 * (j / L) + j % 2] + 2 * ((j % L) / 2));
      somme_retour1_fin[a] = _mm_add_pd(somme_retour1_fin[a], paire);
      if (DERNIER) // retour2[j][9] and retour2[j][10] side by side in the record
        _mm_storeu_pd(&r[a]->retour2[j + 1][L + 1], paire);
    }

  // Hidden layer 1 and the input weights: the next step's forward pass waits on M.
  for (int a = 0; a < K; a++) {
    Poids &q = p[a];
    const __m512d sr1[2] = {somme_retour1[a], _mm512_zextpd128_pd512(somme_retour1_fin[a])};
    const __m512d facteur_entree = _mm512_set1_pd(eta[a] * x);
    __m512d derivee1[2], delta1[2], delta_M[2];
    for (int v = 0; v < 2; v++) {
      derivee1[v] = derivee8(o1[a][v]);
      delta1[v] = _mm512_mul_pd(derivee1[v], sr1[v]);
      delta_M[v] = _mm512_mul_pd(facteur_entree, delta1[v]);
      q.M[v] = _mm512_mask_add_pd(q.M[v], v == 0 ? 0xff : UTILES1_FIN, q.M[v], delta_M[v]);
    }

    // The change of the rows W[i], the product (eta * sortie1[i]) * delta2[j] that WT
    // took above: left to the next step's forward pass, or, in the last step, added
    // here for its trace and for the record.
    _mm512_store_pd(q.facteur1, facteur1[a][0]);
    _mm512_store_pd(q.facteur1 + L, facteur1[a][1]);
    if (DERNIER) {
      Reseau *t = r[a];
      ranger(t->derivee1, derivee1[0], derivee1[1], UTILES1_FIN);
      ranger(t->somme_retour1, sr1[0], sr1[1], UTILES1_FIN);
      ranger(t->delta1, delta1[0], delta1[1], UTILES1_FIN);
      ranger(t->delta_M[1], delta_M[0], delta_M[1], UTILES1_FIN);
      for (int i = 0; i < NB_C1; i++) {
        const __m512d f = _mm512_set1_pd(q.facteur1[i]);
        const __m512d delta_W[2] = {_mm512_mul_pd(f, delta2[a][0]), _mm512_mul_pd(f, delta2[a][1])};
        q.W[i][0] = _mm512_add_pd(q.W[i][0], delta_W[0]);
        q.W[i][1] = _mm512_mask_add_pd(q.W[i][1], UTILES2_FIN, q.W[i][1], delta_W[1]);
        ranger(t->delta_W[i + 1], delta_W[0], delta_W[1], UTILES2_FIN);
      }
      t->entree[1] = x;
      t->cible[1] = y;
      t->somme3[1] = somme3[a];
      t->sortie3[1] = sortie3[a];
      t->erreur[1] = erreur[a];
      t->erreur_totale = erreurs[a];
      t->derivee3[1] = derivee3[a];
      t->delta3[1] = delta3[a];
    } else {
      q.delta2[0] = delta2[a][0];
      q.delta2[1] = delta2[a][1];
    }
  }
}

// The weights into lanes. WT, W's rows of hidden-2 units over units 1 to 8, is the
// transpose of the two 8 x 8 blocks of the rows W[1..8] just loaded (the spare lane 7
// of the second block gives a column that no unit uses).
void charger_poids(Poids &p, const Reseau *r) {
  charger(p.M, r->M[1], UTILES1_FIN);
  for (int i = 1; i <= NB_C1; i++)
    charger(p.W[i - 1], r->W[i], UTILES2_FIN);
  for (int v = 0; v < 2; v++) {
    __m512d lignes[L], colonnes[L];
    for (int i = 0; i < L; i++)
      lignes[i] = p.W[i][v];
    transposer8(lignes, colonnes);
    for (int j = 0; j < L && L * v + j < NB_C2; j++)
      p.WT[L * v + j] = colonnes[j];
  }
  p.Z[0] = charger_colonne1(r->Z[1], 0xff);
  p.Z[1] = charger_colonne1(r->Z[1 + L], UTILES2_FIN);
}

void ranger_poids(Reseau *r, const Poids &p) {
  ranger(r->M[1], p.M[0], p.M[1], UTILES1_FIN);
  for (int i = 1; i <= NB_C1; i++)
    ranger(r->W[i], p.W[i - 1][0], p.W[i - 1][1], UTILES2_FIN);
  ranger_colonne1(r->Z[1], p.Z[0], 0xff);
  ranger_colonne1(r->Z[1 + L], p.Z[1], UTILES2_FIN);
}

} // namespace

// The loop over the samples and the records side by side, on the steps above.
#include "noyaux/epoques_cote-inl.h"

namespace cosinus {
namespace HWY_NAMESPACE {

double epoque_une(Reseau *r, const double x[], const double y[], int nb_exemples) {
  static_assert(NB_ENTREES == 1 && NB_SORTIES == 1, "the kernel has one input and one output");
  static_assert(NB_C1 == L + 2 && NB_C2 > L && NB_C2 < 2 * L, "the lanes fit the layers");
  return epoque_seule(r, x, y, nb_exemples);
}

// Three records at a time, then those left.
void epoques(Reseau *const r[], int k, const double x[], const double y[], int nb_exemples,
             double sommes[]) {
  epoques_par_groupes<3>(r, k, x, y, nb_exemples, sommes);
}

int cote_a_cote() {
  return 3;
}

} // namespace HWY_NAMESPACE
} // namespace cosinus
