// The fused epoch with AVX-512, the units of a layer in the eight lanes of a __m512d:
// hidden layer 1 in two vectors (units 1 to 8 in lanes 0 to 7, units 9 and 10 in
// lanes 0 and 1 of the second), hidden layer 2 in two (units 1 to 15, lane 7 of the
// second spare). Each lane does what the scalar step does for its unit, operation for
// operation: every weighted sum still adds its terms one sending unit at a time from
// 0.0 up, only several such sums advance side by side. Multiplies and adds stay apart
// (no FMA outside exp); the hidden sigmoids take exp8, the output's a scalar copy of
// the same exp (one lane needs no vector, and a scalar table read is shorter).
//
// Spare lanes hold weights 0.0 and activations 0.0: they never reach a lane in use,
// and exp8 keeps them off its slow path (its mask is the lanes in use).
//
// The weights between the hidden layers are kept twice for the epoch: by rows of
// hidden-1 units (lanes over j) for the forward sums, and, for units 1 to 8, by rows of
// hidden-2 units (lanes over i) for what layer 2 sends back to them. Both copies
// receive the same change, the same product (eta * sortie1[i]) * delta2[j], so they are
// equal whenever either is read. What layer 2 sends back to units 9 and 10 is taken
// from the rows of W[9] and W[10], the two rows interleaved so that each j gives one
// pair (i = 9, i = 10) of terms, added j from 1 up as a two-lane vector.
//
// Operands are broadcast from memory (vmulpd with {1to8}), which costs no
// instruction of its own: the machine is bound by the number of instructions it
// issues, not by the latency of the chain from one step to the next.
//
// Compiled for AVX-512: nothing here but epoque_noyau_avx512 has external linkage.
#include "exp/exp4_table.h"
#include "exp/exp8_avx512.h"
#include "exp/exp_scalaire.h"
#include "noyaux/noyau_versions.h"

#include <immintrin.h>
#include <math.h>
#include <stdint.h>

#if defined(__GNUC__) && !defined(__clang__)
// g++ 12 takes the undefined upper lanes of _mm512_castpd256_pd512 and the like for
// uninitialised values.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define EN_LIGNE inline __attribute__((always_inline))

namespace {

constexpr int L = 8;                                     // lanes of a __m512d
constexpr __mmask8 UTILES1_FIN = (1 << (NB_C1 - L)) - 1; // units 9, 10 in lanes 0, 1
constexpr __mmask8 UTILES2_FIN = (1 << (NB_C2 - L)) - 1; // units 9 to 15 in lanes 0 to 6
constexpr int NB_FIN = NB_C1 - L;                        // units of the second vector of layer 1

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

// The trace of the last step, lane by lane, before it goes into the record: unit i of
// layer 1 in element i - 1, unit j of layer 2 in element j - 1.
struct alignas(64) Trace {
  double somme1[2 * L], sortie1[2 * L], derivee1[2 * L], somme_retour1[2 * L], delta1[2 * L],
      delta_M[2 * L];
  double somme2[2 * L], sortie2[2 * L], derivee2[2 * L], somme_retour2[2 * L], delta2[2 * L];
  double retour3[2 * L], delta_Z[2 * L];
  double retour2[NB_C2][L];          // retour2[j - 1][i - 1], units i = 1 to 8
  double retour2_fin[NB_FIN][2 * L]; // retour2 to units 9 and 10, lanes over j
  double delta_W[NB_C1][2 * L];
  double somme3, sortie3, erreur, erreur_totale, derivee3, delta3;
};

// Tells the compiler that the 2 * L doubles at a may have changed, so that it reads
// them from memory where they are used (a broadcast folded into vmulpd as {1to8}, an
// operand of vaddsd) instead of rebuilding each one from the vector it stored, with
// an index vector and a permute: one instruction instead of three.
EN_LIGNE void relire(double *a) {
  asm("" : "+m"(*reinterpret_cast<double(*)[2 * L]>(a)));
}

// The table of exp8 split in two, for lookups by permutes: queues[j] = tab[2j] (the
// tails T[j]) and echelles[j] = tab[2j + 1] (the scales H[j] minus j << 45), each as
// eight vectors of sixteen entries' halves.
struct alignas(64) TablesPermutees {
  __m512d queues[EXP_N / L];
  __m512d echelles[EXP_N / L];
};

TablesPermutees separer(const TableExp &t) {
  alignas(64) double q[EXP_N], e[EXP_N];
  for (int j = 0; j < EXP_N; j++) {
    q[j] = __builtin_bit_cast(double, t.tab[2 * j]);
    e[j] = __builtin_bit_cast(double, t.tab[2 * j + 1]);
  }
  TablesPermutees p;
  for (int v = 0; v < EXP_N / L; v++) {
    p.queues[v] = _mm512_load_pd(q + L * v);
    p.echelles[v] = _mm512_load_pd(e + L * v);
  }
  return p;
}

// Entry j = ki mod 128 of a table of 128 entries in sixteen vectors: each pair of
// vectors, sixteen entries, is read by one permute on the low four bits of ki, and
// bits 4, 5 and 6 choose among the eight results.
EN_LIGNE __m512d lire_table(const __m512d *table, __m512i ki, __mmask8 b4, __mmask8 b5,
                            __mmask8 b6) {
  __m512d g[8];
  for (int m = 0; m < 8; m++)
    g[m] = _mm512_permutex2var_pd(table[2 * m], ki, table[2 * m + 1]);
  for (int m = 0; m < 4; m++)
    g[m] = _mm512_mask_blend_pd(b4, g[2 * m], g[2 * m + 1]);
  for (int m = 0; m < 2; m++)
    g[m] = _mm512_mask_blend_pd(b5, g[2 * m], g[2 * m + 1]);
  return _mm512_mask_blend_pd(b6, g[0], g[1]);
}

// exp(-x) in the lanes of utiles: the operations of exp8_oppose, the table read by
// permutes (a few cycles) rather than by gathers (some twenty), which matters on the
// chain from one layer to the next.
EN_LIGNE __m512d exp8_oppose_permutes(__m512d x, __mmask8 utiles, const TablesPermutees &tp) {
  const TableExp &t = table_exp;
  const __m512i exposant =
      _mm512_and_si512(_mm512_srli_epi64(_mm512_castpd_si512(x), 52), _mm512_set1_epi64(0x7ff));
  const __mmask8 lentes = _mm512_mask_cmpgt_epu64_mask(
      utiles, _mm512_sub_epi64(exposant, _mm512_set1_epi64(0x3c9)), _mm512_set1_epi64(0x3e));
  const __m512d decalage = _mm512_set1_pd(t.decalage);
  __m512d kd = _mm512_fnmadd_pd(x, _mm512_set1_pd(t.inv_ln2_n), decalage);
  const __m512i ki = _mm512_castpd_si512(kd);
  kd = _mm512_sub_pd(kd, decalage);
  __m512d r = _mm512_fmsub_pd(kd, _mm512_set1_pd(t.moins_ln2_hi_n), x);
  r = _mm512_fmadd_pd(kd, _mm512_set1_pd(t.moins_ln2_lo_n), r);

  const __mmask8 b4 = _mm512_test_epi64_mask(ki, _mm512_set1_epi64(16));
  const __mmask8 b5 = _mm512_test_epi64_mask(ki, _mm512_set1_epi64(32));
  const __mmask8 b6 = _mm512_test_epi64_mask(ki, _mm512_set1_epi64(64));
  const __m512d queue = lire_table(tp.queues, ki, b4, b5, b6);
  const __m512i haut = _mm512_slli_epi64(ki, 52 - EXP_BITS_TABLE);
  const __m512d echelle = _mm512_castsi512_pd(
      _mm512_add_epi64(_mm512_castpd_si512(lire_table(tp.echelles, ki, b4, b5, b6)), haut));

  const __m512d r2 = _mm512_mul_pd(r, r);
  const __m512d p23 = _mm512_fmadd_pd(r, _mm512_set1_pd(t.c3), _mm512_set1_pd(t.c2));
  const __m512d p45 = _mm512_fmadd_pd(r, _mm512_set1_pd(t.c5), _mm512_set1_pd(t.c4));
  __m512d tmp = _mm512_fmadd_pd(p23, r2, _mm512_add_pd(queue, r));
  tmp = _mm512_fmadd_pd(_mm512_mul_pd(r2, r2), p45, tmp);
  const __m512d y = _mm512_fmadd_pd(echelle, tmp, echelle);
  if (lentes != 0)
    return exp8_voies_lentes<true>(x, y, lentes);
  return y;
}

// 1 / (exp(-s) + 1) in the lanes of utiles, 0.0 in the others.
EN_LIGNE __m512d sigmoide8(__m512d s, __mmask8 utiles) {
  const __m512d un = _mm512_set1_pd(1.0);
  return _mm512_maskz_div_pd(utiles, un, _mm512_add_pd(exp8_oppose(s, utiles), un));
}

// The same by exp8_oppose_permutes.
EN_LIGNE __m512d sigmoide8_permutes(__m512d s, __mmask8 utiles, const TablesPermutees &tp) {
  const __m512d un = _mm512_set1_pd(1.0);
  return _mm512_maskz_div_pd(utiles, un, _mm512_add_pd(exp8_oppose_permutes(s, utiles, tp), un));
}

// (1 - y) * y in each lane.
EN_LIGNE __m512d derivee8(__m512d y) {
  return _mm512_mul_pd(_mm512_sub_pd(_mm512_set1_pd(1.0), y), y);
}

EN_LIGNE uint64_t bits(double v) {
  return __builtin_bit_cast(uint64_t, v);
}

EN_LIGNE double reel(uint64_t b) {
  return __builtin_bit_cast(double, b);
}

// exp(-x) as the platform's exp gives it, in scalar registers: the operations of exp8
// on one lane, the negation folded into the first two fused operations likewise.
EN_LIGNE double exp_oppose(double x) {
  const TableExp &t = table_exp;
  // Off glibc's fast path (|x| < 2^-54, |x| >= 512, infinities, NaN): the platform's.
  if (((bits(x) >> 52) & 0x7ff) - 0x3c9 > 0x3e)
    return exp_scalaire(-x);
  double kd = __builtin_fma(-x, t.inv_ln2_n, t.decalage);
  const uint64_t ki = bits(kd);
  kd = kd - t.decalage;
  double r = __builtin_fma(kd, t.moins_ln2_hi_n, -x);
  r = __builtin_fma(kd, t.moins_ln2_lo_n, r);
  const uint64_t indice = 2 * (ki % EXP_N);
  const double queue = reel(t.tab[indice]);
  const double echelle = reel(t.tab[indice + 1] + (ki << (52 - EXP_BITS_TABLE)));
  const double r2 = r * r;
  double tmp = __builtin_fma(__builtin_fma(r, t.c3, t.c2), r2, queue + r);
  tmp = __builtin_fma(r2 * r2, __builtin_fma(r, t.c5, t.c4), tmp);
  return __builtin_fma(echelle, tmp, echelle);
}

// One online step on input x, target y; keeps its trace in t when TRACE.
// Returns erreur_totale.
// With ATTENTE, the previous step's change of the rows W[i] is still to be added.
template <bool TRACE, bool ATTENTE>
EN_LIGNE double pas(Poids &p, double eta, double x, double y, Trace &t, const TablesPermutees &tp) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512d v_eta = _mm512_set1_pd(eta);

  // Hidden layer 1: somme1 = (M * x) + 0.0, then its sigmoid.
  const __m512d v_x = _mm512_set1_pd(x);
  const __m512d s1[2] = {_mm512_add_pd(_mm512_mul_pd(p.M[0], v_x), zero),
                         _mm512_add_pd(_mm512_mul_pd(p.M[1], v_x), zero)};
  const __m512d o1[2] = {sigmoide8_permutes(s1[0], 0xff, tp),
                         sigmoide8_permutes(s1[1], UTILES1_FIN, tp)};
  alignas(64) double sortie1[2 * L];
  _mm512_store_pd(sortie1, o1[0]);
  _mm512_store_pd(sortie1 + L, o1[1]);
  relire(sortie1);
  if (TRACE) {
    _mm512_store_pd(t.somme1, s1[0]);
    _mm512_store_pd(t.somme1 + L, s1[1]);
    _mm512_store_pd(t.sortie1, o1[0]);
    _mm512_store_pd(t.sortie1 + L, o1[1]);
  }

  // somme2[j] for the two vectors of j at once, i from 1 up: two independent chains
  // of ten additions, each (W[i][j] * sortie1[i]) + s, sortie1[i] broadcast from
  // memory. The previous step's change of row W[i], the same W + (eta * sortie1) *
  // delta2 as the reference, goes in just before the row is read (the spare lane
  // keeps its 0.0).
  __m512d s2[2] = {zero, zero};
  for (int i = 0; i < NB_C1; i++) {
    if (ATTENTE) {
      const __m512d f = _mm512_set1_pd(p.facteur1[i]);
      p.W[i][0] = _mm512_add_pd(p.W[i][0], _mm512_mul_pd(f, p.delta2[0]));
      p.W[i][1] =
          _mm512_mask_add_pd(p.W[i][1], UTILES2_FIN, p.W[i][1], _mm512_mul_pd(f, p.delta2[1]));
    }
    const __m512d b = _mm512_set1_pd(sortie1[i]);
    s2[0] = _mm512_add_pd(_mm512_mul_pd(p.W[i][0], b), s2[0]);
    s2[1] = _mm512_add_pd(_mm512_mul_pd(p.W[i][1], b), s2[1]);
  }
  const __m512d o2[2] = {sigmoide8_permutes(s2[0], 0xff, tp),
                         sigmoide8_permutes(s2[1], UTILES2_FIN, tp)};
  if (TRACE) {
    _mm512_store_pd(t.somme2, s2[0]);
    _mm512_store_pd(t.somme2 + L, s2[1]);
    _mm512_store_pd(t.sortie2, o2[0]);
    _mm512_store_pd(t.sortie2 + L, o2[1]);
  }

  // The output's sum is one sum: its products side by side, its additions in order,
  // j from 1 up, each term read from memory.
  alignas(64) double termes[2 * L];
  _mm512_store_pd(termes, _mm512_mul_pd(p.Z[0], o2[0]));
  _mm512_store_pd(termes + L, _mm512_mul_pd(p.Z[1], o2[1]));
  relire(termes);
  double somme3 = 0.0;
  for (int j = 0; j < NB_C2; j++)
    somme3 = termes[j] + somme3;
  const double sortie3 = 1.0 / (exp_oppose(somme3) + 1.0);
  const double erreur = y - sortie3;
  const double erreur_totale = 0.0 + erreur;
  const double derivee3 = (1.0 - sortie3) * sortie3;
  const double delta3 = derivee3 * erreur;

  // Output layer and hidden layer 2; Z sends back before it changes.
  const __m512d v_delta3 = _mm512_set1_pd(delta3);
  __m512d delta2[2];
  alignas(64) double d2[2 * L];
  for (int v = 0; v < 2; v++) {
    const __m512d retour3 = _mm512_mul_pd(p.Z[v], v_delta3);
    const __m512d delta_Z = _mm512_mul_pd(_mm512_mul_pd(v_eta, o2[v]), v_delta3);
    p.Z[v] = _mm512_mask_add_pd(p.Z[v], v == 0 ? 0xff : UTILES2_FIN, p.Z[v], delta_Z);
    const __m512d derivee2 = derivee8(o2[v]);
    const __m512d somme_retour2 = _mm512_add_pd(zero, retour3);
    delta2[v] = _mm512_maskz_mul_pd(v == 0 ? 0xff : UTILES2_FIN, derivee2, somme_retour2);
    _mm512_store_pd(d2 + L * v, delta2[v]);
    if (TRACE) {
      _mm512_store_pd(t.retour3 + L * v, retour3);
      _mm512_store_pd(t.delta_Z + L * v, delta_Z);
      _mm512_store_pd(t.derivee2 + L * v, derivee2);
      _mm512_store_pd(t.somme_retour2 + L * v, somme_retour2);
      _mm512_store_pd(t.delta2 + L * v, delta2[v]);
    }
  }

  relire(d2);

  // somme_retour1[i] for units 1 to 8, j from 1 up, through WT before this step's
  // change, which goes in as soon as the row has been read.
  const __m512d facteur1[2] = {_mm512_mul_pd(v_eta, o1[0]), _mm512_mul_pd(v_eta, o1[1])};
  __m512d somme_retour1 = zero;
  for (int j = 0; j < NB_C2; j++) {
    const __m512d d = _mm512_set1_pd(d2[j]);
    const __m512d retour2 = _mm512_mul_pd(p.WT[j], d);
    somme_retour1 = _mm512_add_pd(somme_retour1, retour2);
    p.WT[j] = _mm512_add_pd(p.WT[j], _mm512_mul_pd(facteur1[0], d));
    if (TRACE)
      _mm512_store_pd(t.retour2[j], retour2);
  }

  // Units 9 and 10: retour2 = W[i][j] * delta2[j] along the rows W[9] and W[10]
  // (before this step's change), the two rows interleaved into pairs (i = 9, i = 10)
  // of one j each: pairs[2v] holds j = 8v + 1, 8v + 3, ..., pairs[2v + 1] j = 8v + 2,
  // 8v + 4, ... Their sums then run j from 1 up, two lanes at once.
  alignas(64) double paires[4][L];
  for (int v = 0; v < 2; v++) {
    const __m512d r9 = _mm512_mul_pd(p.W[L][v], delta2[v]);
    const __m512d r10 = _mm512_mul_pd(p.W[L + 1][v], delta2[v]);
    _mm512_store_pd(paires[2 * v], _mm512_unpacklo_pd(r9, r10));
    _mm512_store_pd(paires[2 * v + 1], _mm512_unpackhi_pd(r9, r10));
    if (TRACE) {
      _mm512_store_pd(t.retour2_fin[0] + L * v, r9);
      _mm512_store_pd(t.retour2_fin[1] + L * v, r10);
    }
  }
  relire(paires[0]);
  relire(paires[2]);
  __m128d somme_retour1_fin = _mm_setzero_pd();
  for (int j = 0; j < NB_C2; j++)
    somme_retour1_fin =
        _mm_add_pd(somme_retour1_fin, _mm_load_pd(paires[2 * (j / L) + j % 2] + 2 * ((j % L) / 2)));

  // Hidden layer 1 and the input weights: the next step's forward pass waits on M.
  const __m512d sr1[2] = {somme_retour1, _mm512_zextpd128_pd512(somme_retour1_fin)};
  const __m512d facteur_entree = _mm512_set1_pd(eta * x);
  for (int v = 0; v < 2; v++) {
    const __m512d derivee1 = derivee8(o1[v]);
    const __m512d delta1 = _mm512_mul_pd(derivee1, sr1[v]);
    const __m512d delta_M = _mm512_mul_pd(facteur_entree, delta1);
    p.M[v] = _mm512_mask_add_pd(p.M[v], v == 0 ? 0xff : UTILES1_FIN, p.M[v], delta_M);
    if (TRACE) {
      _mm512_store_pd(t.derivee1 + L * v, derivee1);
      _mm512_store_pd(t.somme_retour1 + L * v, sr1[v]);
      _mm512_store_pd(t.delta1 + L * v, delta1);
      _mm512_store_pd(t.delta_M + L * v, delta_M);
    }
  }

  // The change of the rows W[i], the product (eta * sortie1[i]) * delta2[j] that WT
  // took above: left to the next step's forward pass, or, in the last step, added
  // here for its trace and for the record.
  _mm512_store_pd(p.facteur1, facteur1[0]);
  _mm512_store_pd(p.facteur1 + L, facteur1[1]);
  if (TRACE) {
    for (int i = 0; i < NB_C1; i++) {
      const __m512d f = _mm512_set1_pd(p.facteur1[i]);
      for (int v = 0; v < 2; v++) {
        const __m512d delta_W = _mm512_mul_pd(f, delta2[v]);
        p.W[i][v] = _mm512_mask_add_pd(p.W[i][v], v == 0 ? 0xff : UTILES2_FIN, p.W[i][v], delta_W);
        _mm512_store_pd(t.delta_W[i] + L * v, delta_W);
      }
    }
    t.somme3 = somme3;
    t.sortie3 = sortie3;
    t.erreur = erreur;
    t.erreur_totale = erreur_totale;
    t.derivee3 = derivee3;
    t.delta3 = delta3;
  } else {
    p.delta2[0] = delta2[0];
    p.delta2[1] = delta2[1];
  }
  return erreur_totale;
}

// Elements 0 to nb - 1 of a lane row, into elements 1 to nb of a record row.
void vers_record(double *ligne, const double *lanes, int nb) {
  for (int n = 1; n <= nb; n++)
    ligne[n] = lanes[n - 1];
}

void ecrire_trace(Reseau *r, const Trace &t) {
  vers_record(r->somme1, t.somme1, NB_C1);
  vers_record(r->sortie1, t.sortie1, NB_C1);
  vers_record(r->somme2, t.somme2, NB_C2);
  vers_record(r->sortie2, t.sortie2, NB_C2);
  r->somme3[1] = t.somme3;
  r->sortie3[1] = t.sortie3;
  r->erreur[1] = t.erreur;
  r->derivee3[1] = t.derivee3;
  r->delta3[1] = t.delta3;
  r->erreur_totale = t.erreur_totale;
  vers_record(r->retour3[1], t.retour3, NB_C2);
  for (int j = 1; j <= NB_C2; j++) {
    vers_record(r->retour2[j], t.retour2[j - 1], L);
    for (int n = 0; n < NB_FIN; n++)
      r->retour2[j][L + 1 + n] = t.retour2_fin[n][j - 1];
  }
  for (int j = 1; j <= NB_C2; j++)
    r->delta_Z[j][1] = t.delta_Z[j - 1];
  for (int i = 1; i <= NB_C1; i++)
    vers_record(r->delta_W[i], t.delta_W[i - 1], NB_C2);
  vers_record(r->delta_M[1], t.delta_M, NB_C1);
  vers_record(r->derivee2, t.derivee2, NB_C2);
  vers_record(r->somme_retour2, t.somme_retour2, NB_C2);
  vers_record(r->delta2, t.delta2, NB_C2);
  vers_record(r->derivee1, t.derivee1, NB_C1);
  vers_record(r->somme_retour1, t.somme_retour1, NB_C1);
  vers_record(r->delta1, t.delta1, NB_C1);
}

// Unit n of a record row into element n - 1; spare elements 0.0.
void vers_lanes(double *lanes, const double *ligne, int nb) {
  for (int n = 0; n < 2 * L; n++)
    lanes[n] = n < nb ? ligne[n + 1] : 0.0;
}

void charger_poids(Poids &p, const Reseau *r) {
  alignas(64) double lanes[2 * L];
  vers_lanes(lanes, r->M[1], NB_C1);
  for (int v = 0; v < 2; v++)
    p.M[v] = _mm512_load_pd(lanes + L * v);
  for (int i = 1; i <= NB_C1; i++) {
    vers_lanes(lanes, r->W[i], NB_C2);
    for (int v = 0; v < 2; v++)
      p.W[i - 1][v] = _mm512_load_pd(lanes + L * v);
  }
  for (int j = 1; j <= NB_C2; j++) {
    for (int n = 0; n < L; n++)
      lanes[n] = r->W[n + 1][j];
    p.WT[j - 1] = _mm512_load_pd(lanes);
  }
  for (int n = 0; n < 2 * L; n++)
    lanes[n] = n < NB_C2 ? r->Z[n + 1][1] : 0.0;
  for (int v = 0; v < 2; v++)
    p.Z[v] = _mm512_load_pd(lanes + L * v);
}

void ranger_poids(Reseau *r, const Poids &p) {
  alignas(64) double lanes[2 * L];
  for (int v = 0; v < 2; v++)
    _mm512_store_pd(lanes + L * v, p.M[v]);
  vers_record(r->M[1], lanes, NB_C1);
  for (int i = 1; i <= NB_C1; i++) {
    for (int v = 0; v < 2; v++)
      _mm512_store_pd(lanes + L * v, p.W[i - 1][v]);
    vers_record(r->W[i], lanes, NB_C2);
  }
  for (int v = 0; v < 2; v++)
    _mm512_store_pd(lanes + L * v, p.Z[v]);
  for (int j = 1; j <= NB_C2; j++)
    r->Z[j][1] = lanes[j - 1];
}

} // namespace

double epoque_noyau_avx512(Reseau *r, const double x[], const double y[], int nb_exemples) {
  static_assert(NB_ENTREES == 1 && NB_SORTIES == 1, "the kernel has one input and one output");
  static_assert(NB_C1 == L + 2 && NB_C2 > L && NB_C2 < 2 * L, "the lanes fit the layers");
  if (nb_exemples < 1)
    return 0.0;
  static const TablesPermutees tp = separer(table_exp);
  Poids p;
  charger_poids(p, r);
  const double eta = r->eta;
  Trace t;
  double somme = 0.0;
  if (nb_exemples == 1)
    somme = somme + fabs(pas<true, false>(p, eta, x[1], y[1], t, tp));
  else {
    somme = somme + fabs(pas<false, false>(p, eta, x[1], y[1], t, tp));
    for (int s = 2; s < nb_exemples; s++)
      somme = somme + fabs(pas<false, true>(p, eta, x[s], y[s], t, tp));
    somme = somme + fabs(pas<true, true>(p, eta, x[nb_exemples], y[nb_exemples], t, tp));
  }
  ranger_poids(r, p);
  ecrire_trace(r, t);
  r->entree[1] = x[nb_exemples];
  r->cible[1] = y[nb_exemples];
  return somme;
}
