// The fused epoch with AVX2, four units of a layer in the four lanes of a vector:
// hidden layer 1 fills three vectors (units 1 to 10 in lanes 0 to 9, two spare
// lanes), hidden layer 2 four vectors (units 1 to 15, one spare lane). Each lane
// does what the scalar step does for its unit, operation for operation: every
// weighted sum still adds its terms one sending unit at a time from 0.0 up, only
// several such sums advance side by side. Multiplies and adds stay separate (no
// FMA); every sigmoid takes the lanes' exp (exp/exp_voies-inl.h) of Highway's AVX2
// target, the static target of this file's flags, the output's in one lane of its own
// vector. Two records side by side share the vector of their units 9 and 10 of hidden
// layer 1 and that of their outputs.
//
// The weights between the hidden layers are kept twice for the epoch: by rows of
// hidden-1 units (lanes over j) for the forward sums, and by rows of hidden-2 units
// (lanes over i) for what layer 2 sends back to layer 1. Both copies receive the
// same change, the same product, so they stay equal whenever either is read.
//
// It stays in intrinsics, in a file of its own: its units sit in lanes of exactly four
// (the transposed copy of W, the lane broadcasts, the masks of the spare lanes), a layout
// of one width that Highway's width-agnostic code would not make shorter or faster.
//
// Compiled for AVX2 and FMA: nothing here but the routines of noyaux/noyau_versions.h
// has external linkage (Highway's operations are static inline), so nothing here can
// stand in for portable code at link time.
#include "exp/exp_voies-inl.h"
#include "noyaux/noyau_versions.h"

#include <hwy/highway.h>
#include <immintrin.h>
#include <math.h>

static_assert(HWY_TARGET == HWY_AVX2, "compiled with the flags of Highway's AVX2 target");

#define TOUJOURS_EN_LIGNE inline __attribute__((always_inline))

namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr int V1 = 3;  // vectors over hidden layer 1
constexpr int V2 = 4;  // vectors over hidden layer 2
constexpr int L1 = 12; // lanes over hidden layer 1, unit i in lane i - 1
constexpr int L2 = 16; // lanes over hidden layer 2, unit j in lane j - 1

struct alignas(32) Poids {
  __m256d M[V1];         // input to hidden-1, lanes over i
  __m256d W[NB_C1][V2];  // W[i - 1]: from hidden-1 unit i, lanes over j
  __m256d WT[NB_C2][V1]; // WT[j - 1]: into hidden-2 unit j, lanes over i
  __m256d Z[V2];         // hidden-2 to the output, lanes over j
  // The change of W, both copies, that a step leaves for the next one to add:
  // delta_W[i][j] = (facteur1 lane i - 1) * (delta2 lane j - 1), facteur1 = eta * sortie1.
  __m256d facteur1[V1];
  __m256d delta2[V2];
};

// The trace of the last step, lane by lane, before it goes into the record.
struct alignas(32) Trace {
  double somme1[L1], sortie1[L1], derivee1[L1], somme_retour1[L1], delta1[L1], delta_M[L1];
  double somme2[L2], sortie2[L2], derivee2[L2], somme_retour2[L2], delta2[L2];
  double retour3[L2], delta_Z[L2];
  double retour2[NB_C2][L1];
  double delta_W[NB_C1][L2];
  double somme3, sortie3, erreur, erreur_totale, derivee3, delta3;
};

// Lanes 0 to nb - 1 all ones, the others zero: the lanes of a vector that hold a unit.
__m256d masque_lanes(int nb) {
  return _mm256_castsi256_pd(
      _mm256_cmpgt_epi64(_mm256_set1_epi64x(nb), _mm256_setr_epi64x(0, 1, 2, 3)));
}

// 1 / (exp(-s) + 1) in each lane.
TOUJOURS_EN_LIGNE __m256d sigmoide4(__m256d s) {
  const hn::Full256<double> d;
  const __m256d un = _mm256_set1_pd(1.0);
  const __m256d e =
      cosinus::HWY_NAMESPACE::exp_signe<true>(d, hn::Vec256<double>{s}, hn::FirstN(d, 4)).raw;
  return _mm256_div_pd(un, _mm256_add_pd(e, un));
}

// sigmoide4 of the N vectors s[v], each on its first nb[v] lanes (the others
// unspecified). The exp computes only those lanes: a spare lane, whose sum is 0.0, never
// sends it off its fast path (exp(-0.0) is not on it). The fast paths of their exps
// first, with no branch between them, so that the compiler can interleave the records'
// exps, then one test for all the lanes off it, which the lanes' exp recomputes vector by
// vector. Each lane's exp and division are its own: which vector a unit sits in changes
// none of its bits.
template <int N>
TOUJOURS_EN_LIGNE void sigmoides4_liste(const __m256d s[], const int nb[], __m256d o[]) {
  const hn::Full256<double> d;
  const __m256d un = _mm256_set1_pd(1.0);
  hn::Mask256<double> lentes[N];
  __m256d e[N];
  for (int v = 0; v < N; v++) {
    lentes[v] = hn::MaskFromVec(hn::Zero(d));
    e[v] = cosinus::HWY_NAMESPACE::exp_rapide<true>(d, hn::Vec256<double>{s[v]},
                                                    hn::FirstN(d, nb[v]), &lentes[v])
               .raw;
  }
  hn::Mask256<double> toutes = hn::MaskFromVec(hn::Zero(d));
  for (int v = 0; v < N; v++)
    toutes = hn::Or(toutes, lentes[v]);
  if (HWY_UNLIKELY(!hn::AllFalse(d, toutes)))
    for (int v = 0; v < N; v++)
      if (!hn::AllFalse(d, lentes[v]))
        e[v] = cosinus::HWY_NAMESPACE::exp_voies_lentes<true>(d, hn::Vec256<double>{s[v]},
                                                              hn::Vec256<double>{e[v]}, lentes[v])
                   .raw;
  for (int v = 0; v < N; v++)
    o[v] = _mm256_div_pd(un, _mm256_add_pd(e[v], un));
}

// sigmoide4 of the K records' V vectors of a layer, the last on its first fin lanes.
template <int K, int V>
TOUJOURS_EN_LIGNE void sigmoides4(const __m256d s[][V], int fin, __m256d o[][V]) {
  int nb[K][V];
  for (int a = 0; a < K; a++)
    for (int v = 0; v < V; v++)
      nb[a][v] = v == V - 1 ? fin : 4;
  sigmoides4_liste<K * V>(&s[0][0], &nb[0][0], &o[0][0]);
}

// The same for hidden layer 1, whose last vector holds units 9 and 10 in lanes 0 and 1:
// for two records, those of both in one vector (the second record's in lanes 2 and 3),
// one exp and one division for the four lanes rather than one each for two.
template <int K, int V>
TOUJOURS_EN_LIGNE void sigmoides4_couche1(const __m256d s[][V], int fin, __m256d o[][V]) {
  if constexpr (K == 2 && NB_C1 - (V - 1) * 4 == 2) {
    __m256d e[2 * V - 1], f[2 * V - 1];
    int nb[2 * V - 1];
    for (int a = 0; a < 2; a++)
      for (int v = 0; v < V - 1; v++) {
        e[a * (V - 1) + v] = s[a][v];
        nb[a * (V - 1) + v] = 4;
      }
    e[2 * V - 2] = _mm256_permute2f128_pd(s[0][V - 1], s[1][V - 1], 0x20);
    nb[2 * V - 2] = 4;
    sigmoides4_liste<2 * V - 1>(e, nb, f);
    for (int a = 0; a < 2; a++)
      for (int v = 0; v < V - 1; v++)
        o[a][v] = f[a * (V - 1) + v];
    // Each record's two lanes back to lanes 0 and 1, the upper half 0.0.
    o[0][V - 1] = _mm256_permute2f128_pd(f[2 * V - 2], f[2 * V - 2], 0x80);
    o[1][V - 1] = _mm256_permute2f128_pd(f[2 * V - 2], f[2 * V - 2], 0x81);
  } else {
    sigmoides4<K, V>(s, fin, o);
  }
}

// (1 - y) * y in each lane.
TOUJOURS_EN_LIGNE __m256d derivee4(__m256d y) {
  return _mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), y), y);
}

// Lane n of v in all four lanes.
TOUJOURS_EN_LIGNE __m256d diffuse(__m256d v, int n) {
  switch (n) {
  case 0:
    return _mm256_permute4x64_pd(v, 0x00);
  case 1:
    return _mm256_permute4x64_pd(v, 0x55);
  case 2:
    return _mm256_permute4x64_pd(v, 0xaa);
  default:
    return _mm256_permute4x64_pd(v, 0xff);
  }
}

// One online step on input x, target y of K records side by side, record a on the
// weights p[a] with rate eta[a]: each block of the step is issued for record 0, then
// record 1, ..., so that the core overlaps their chains, and each record's operations
// keep their own order, those of the step of one record alone. Keeps the trace of
// record a in t[a] when DERNIER; erreur_totale of record a in erreurs[a].
// With ATTENTE, the previous step's change of both copies of W is still to be added.
// Every step but the last (DERNIER) leaves its own change to the next: it is off the
// chain from one step to the next, and the processor overlaps it best right where
// the row is read.
template <int K, bool DERNIER, bool ATTENTE>
TOUJOURS_EN_LIGNE void pas(Poids p[], const double eta[], double x, double y, Trace t[],
                           double erreurs[]) {
  const __m256d zero = _mm256_setzero_pd();
  // A spare lane's activation is forced to 0.0, so that its slope, delta and every
  // change it would feed are 0.0 and the spare weights stay 0.0.
  constexpr int FIN1 = NB_C1 - (V1 - 1) * 4; // units in the last vector of each layer
  constexpr int FIN2 = NB_C2 - (V2 - 1) * 4;
  const __m256d reel1 = masque_lanes(FIN1);
  const __m256d reel2 = masque_lanes(FIN2);

  // Hidden layer 1: somme1 = (M * x) + 0.0, then its sigmoid, three vectors of units.
  __m256d s1[K][V1], o1[K][V1];
  const __m256d v_x = _mm256_set1_pd(x);
  for (int a = 0; a < K; a++)
    for (int v = 0; v < V1; v++)
      s1[a][v] = _mm256_add_pd(_mm256_mul_pd(p[a].M[v], v_x), zero);
  sigmoides4_couche1<K, V1>(s1, FIN1, o1);
  for (int a = 0; a < K; a++) {
    if (DERNIER)
      for (int v = 0; v < V1; v++) {
        _mm256_store_pd(t[a].somme1 + 4 * v, s1[a][v]);
        _mm256_store_pd(t[a].sortie1 + 4 * v, o1[a][v]);
      }
    o1[a][V1 - 1] = _mm256_and_pd(o1[a][V1 - 1], reel1);
  }

  // somme2[j] for the four vectors of j at once, i from 1 up: four independent chains
  // of ten additions, each (W[i][j] * sortie1[i]) + s; sortie1[i] is spread over the
  // four lanes from its register. The previous step's change of row W[i], the same
  // W + (eta * sortie1) * delta2 as the reference, goes in just before the row is read.
  __m256d s2[K][V2];
  for (int a = 0; a < K; a++)
    for (int v = 0; v < V2; v++)
      s2[a][v] = zero;
  for (int i = 0; i < NB_C1; i++) {
    for (int a = 0; a < K; a++) {
      Poids &q = p[a];
      const __m256d b = diffuse(o1[a][i / 4], i % 4);
      const __m256d f = ATTENTE ? diffuse(q.facteur1[i / 4], i % 4) : zero;
      for (int v = 0; v < V2; v++) {
        if (ATTENTE)
          q.W[i][v] = _mm256_add_pd(q.W[i][v], _mm256_mul_pd(f, q.delta2[v]));
        s2[a][v] = _mm256_add_pd(_mm256_mul_pd(q.W[i][v], b), s2[a][v]);
      }
    }
  }
  __m256d o2[K][V2];
  sigmoides4<K, V2>(s2, FIN2, o2);
  for (int a = 0; a < K; a++) {
    if (DERNIER)
      for (int v = 0; v < V2; v++) {
        _mm256_store_pd(t[a].somme2 + 4 * v, s2[a][v]);
        _mm256_store_pd(t[a].sortie2 + 4 * v, o2[a][v]);
      }
    o2[a][V2 - 1] = _mm256_and_pd(o2[a][V2 - 1], reel2);
  }

  // The output's sum is one sum: its products side by side, its additions in order,
  // j from 1 up, each term taken from its lane in a register.
  double somme3[K];
  for (int a = 0; a < K; a++) {
    somme3[a] = 0.0;
    for (int v = 0; v < V2; v++) {
      const __m256d produits = _mm256_mul_pd(p[a].Z[v], o2[a][v]);
      const __m128d bas = _mm256_castpd256_pd128(produits);
      const __m128d haut = _mm256_extractf128_pd(produits, 1);
      const double termes[4] = {_mm_cvtsd_f64(bas), _mm_cvtsd_f64(_mm_unpackhi_pd(bas, bas)),
                                _mm_cvtsd_f64(haut), _mm_cvtsd_f64(_mm_unpackhi_pd(haut, haut))};
      for (int n = 0; n < 4 && 4 * v + n < NB_C2; n++)
        somme3[a] = termes[n] + somme3[a];
    }
  }
  // The output's sigmoid through the lanes' exp as well, in lane 0: no call, no spill.
  // Two records' outputs share the vector: lanes 0 and 2 the first's, 1 and 3 the second's.
  double sortie3[K], erreur[K], derivee3[K], delta3[K];
  if constexpr (K == 2) {
    const __m128d deux = _mm_unpacklo_pd(_mm_set_sd(somme3[0]), _mm_set_sd(somme3[1]));
    const __m128d o = _mm256_castpd256_pd128(sigmoide4(_mm256_set_m128d(deux, deux)));
    sortie3[0] = _mm_cvtsd_f64(o);
    sortie3[1] = _mm_cvtsd_f64(_mm_unpackhi_pd(o, o));
  } else {
    for (int a = 0; a < K; a++)
      sortie3[a] = _mm256_cvtsd_f64(sigmoide4(_mm256_set1_pd(somme3[a])));
  }
  for (int a = 0; a < K; a++) {
    erreur[a] = y - sortie3[a];
    erreurs[a] = 0.0 + erreur[a];
    derivee3[a] = (1.0 - sortie3[a]) * sortie3[a];
    delta3[a] = derivee3[a] * erreur[a];
  }

  // Output layer and hidden layer 2; Z sends back before it changes.
  __m256d delta2[K][V2];
  for (int a = 0; a < K; a++) {
    const __m256d v_eta = _mm256_set1_pd(eta[a]);
    const __m256d v_delta3 = _mm256_set1_pd(delta3[a]);
    for (int v = 0; v < V2; v++) {
      const __m256d retour3 = _mm256_mul_pd(p[a].Z[v], v_delta3);
      const __m256d delta_Z = _mm256_mul_pd(_mm256_mul_pd(v_eta, o2[a][v]), v_delta3);
      p[a].Z[v] = _mm256_add_pd(p[a].Z[v], delta_Z);
      const __m256d derivee2 = derivee4(o2[a][v]);
      const __m256d somme_retour2 = _mm256_add_pd(zero, retour3);
      const __m256d d2 = _mm256_mul_pd(derivee2, somme_retour2);
      delta2[a][v] = d2;
      if (DERNIER) {
        _mm256_store_pd(t[a].retour3 + 4 * v, retour3);
        _mm256_store_pd(t[a].delta_Z + 4 * v, delta_Z);
        _mm256_store_pd(t[a].derivee2 + 4 * v, derivee2);
        _mm256_store_pd(t[a].somme_retour2 + 4 * v, somme_retour2);
        _mm256_store_pd(t[a].delta2 + 4 * v, d2);
      }
    }
  }

  // somme_retour1[i] for four i at once, j from 1 up, through W before this step's
  // change: the previous step's change of row WT[j] goes in just before the row is read.
  __m256d somme_retour1[K][V1];
  for (int a = 0; a < K; a++)
    for (int v = 0; v < V1; v++)
      somme_retour1[a][v] = zero;
  for (int j = 0; j < NB_C2; j++) {
    for (int a = 0; a < K; a++) {
      Poids &q = p[a];
      const __m256d d2 = diffuse(delta2[a][j / 4], j % 4);
      const __m256d d2_avant = ATTENTE ? diffuse(q.delta2[j / 4], j % 4) : zero;
      for (int v = 0; v < V1; v++) {
        if (ATTENTE)
          q.WT[j][v] = _mm256_add_pd(q.WT[j][v], _mm256_mul_pd(q.facteur1[v], d2_avant));
        const __m256d retour2 = _mm256_mul_pd(q.WT[j][v], d2);
        somme_retour1[a][v] = _mm256_add_pd(somme_retour1[a][v], retour2);
        if (DERNIER)
          _mm256_store_pd(t[a].retour2[j] + 4 * v, retour2);
      }
    }
  }

  for (int a = 0; a < K; a++) {
    Poids &q = p[a];
    // Hidden layer 1 and the input weights: the next step's forward pass waits on M.
    const __m256d facteur_entree = _mm256_set1_pd(eta[a] * x);
    for (int v = 0; v < V1; v++) {
      const __m256d derivee1 = derivee4(o1[a][v]);
      const __m256d delta1 = _mm256_mul_pd(derivee1, somme_retour1[a][v]);
      const __m256d delta_M = _mm256_mul_pd(facteur_entree, delta1);
      q.M[v] = _mm256_add_pd(q.M[v], delta_M);
      if (DERNIER) {
        _mm256_store_pd(t[a].derivee1 + 4 * v, derivee1);
        _mm256_store_pd(t[a].somme_retour1 + 4 * v, somme_retour1[a][v]);
        _mm256_store_pd(t[a].delta1 + 4 * v, delta1);
        _mm256_store_pd(t[a].delta_M + 4 * v, delta_M);
      }
    }

    // The change of W, the same product (eta * sortie1[i]) * delta2[j] for both of its
    // copies. Each copy takes it where the next step first reads it: the copy by rows
    // of hidden-1 units in the forward sums, the other in the sums sent back to layer 1
    // (the factors wait in p). The last step adds it to the first copy here, for its
    // trace and for the record; the other copy is not read again.
    const __m256d v_eta = _mm256_set1_pd(eta[a]);
    __m256d facteur1[V1];
    for (int v = 0; v < V1; v++)
      facteur1[v] = _mm256_mul_pd(v_eta, o1[a][v]);
    if (DERNIER) {
      for (int i = 0; i < NB_C1; i++) {
        const __m256d f = diffuse(facteur1[i / 4], i % 4);
        for (int v = 0; v < V2; v++) {
          const __m256d delta_W = _mm256_mul_pd(f, delta2[a][v]);
          q.W[i][v] = _mm256_add_pd(q.W[i][v], delta_W);
          _mm256_store_pd(t[a].delta_W[i] + 4 * v, delta_W);
        }
      }
      t[a].somme3 = somme3[a];
      t[a].sortie3 = sortie3[a];
      t[a].erreur = erreur[a];
      t[a].erreur_totale = erreurs[a];
      t[a].derivee3 = derivee3[a];
      t[a].delta3 = delta3[a];
    } else {
      for (int v = 0; v < V1; v++)
        q.facteur1[v] = facteur1[v];
      for (int v = 0; v < V2; v++)
        q.delta2[v] = delta2[a][v];
    }
  }
}

// Lanes 0 to nb - 1 of a vector row, into elements 1 to nb of a record row.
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
  for (int j = 1; j <= NB_C2; j++)
    vers_record(r->retour2[j], t.retour2[j - 1], NB_C1);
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

// Unit n of a record row into lane n - 1; spare lanes 0.0.
void vers_lanes(double *lanes, int nb_lanes, const double *ligne, int nb) {
  for (int n = 0; n < nb_lanes; n++)
    lanes[n] = n < nb ? ligne[n + 1] : 0.0;
}

void charger_poids(Poids &p, const Reseau *r) {
  alignas(32) double lanes[L2];
  vers_lanes(lanes, L1, r->M[1], NB_C1);
  for (int v = 0; v < V1; v++)
    p.M[v] = _mm256_load_pd(lanes + 4 * v);
  for (int i = 1; i <= NB_C1; i++) {
    vers_lanes(lanes, L2, r->W[i], NB_C2);
    for (int v = 0; v < V2; v++)
      p.W[i - 1][v] = _mm256_load_pd(lanes + 4 * v);
  }
  for (int j = 1; j <= NB_C2; j++) {
    for (int n = 0; n < L1; n++)
      lanes[n] = n < NB_C1 ? r->W[n + 1][j] : 0.0;
    for (int v = 0; v < V1; v++)
      p.WT[j - 1][v] = _mm256_load_pd(lanes + 4 * v);
  }
  for (int n = 0; n < L2; n++)
    lanes[n] = n < NB_C2 ? r->Z[n + 1][1] : 0.0;
  for (int v = 0; v < V2; v++)
    p.Z[v] = _mm256_load_pd(lanes + 4 * v);
}

void ranger_poids(Reseau *r, const Poids &p) {
  alignas(32) double lanes[L2];
  for (int v = 0; v < V1; v++)
    _mm256_store_pd(lanes + 4 * v, p.M[v]);
  vers_record(r->M[1], lanes, NB_C1);
  for (int i = 1; i <= NB_C1; i++) {
    for (int v = 0; v < V2; v++)
      _mm256_store_pd(lanes + 4 * v, p.W[i - 1][v]);
    vers_record(r->W[i], lanes, NB_C2);
  }
  for (int v = 0; v < V2; v++)
    _mm256_store_pd(lanes + 4 * v, p.Z[v]);
  for (int j = 1; j <= NB_C2; j++)
    r->Z[j][1] = lanes[j - 1];
}

// One epoch of the K records r[0..K-1], step by step side by side: what the epoch of
// each alone does to it, its sum in sommes[a]. nb_exemples >= 1.
template <int K>
void epoques(Reseau *const r[], const double x[], const double y[], int nb_exemples,
             double sommes[]) {
  Poids p[K];
  Trace t[K];
  // The sums in locals: sommes may alias nothing the steps store, but the compiler
  // cannot know it.
  double eta[K], erreurs[K], somme[K];
  for (int a = 0; a < K; a++) {
    charger_poids(p[a], r[a]);
    eta[a] = r[a]->eta;
    somme[a] = 0.0;
  }
  if (nb_exemples == 1)
    pas<K, true, false>(p, eta, x[1], y[1], t, erreurs);
  else {
    pas<K, false, false>(p, eta, x[1], y[1], t, erreurs);
    for (int a = 0; a < K; a++)
      somme[a] = somme[a] + fabs(erreurs[a]);
    for (int s = 2; s < nb_exemples; s++) {
      pas<K, false, true>(p, eta, x[s], y[s], t, erreurs);
      for (int a = 0; a < K; a++)
        somme[a] = somme[a] + fabs(erreurs[a]);
    }
    pas<K, true, true>(p, eta, x[nb_exemples], y[nb_exemples], t, erreurs);
  }
  for (int a = 0; a < K; a++) {
    sommes[a] = somme[a] + fabs(erreurs[a]);
    ranger_poids(r[a], p[a]);
    ecrire_trace(r[a], t[a]);
    r[a]->entree[1] = x[nb_exemples];
    r[a]->cible[1] = y[nb_exemples];
  }
}

} // namespace

double epoque_noyau_avx2(Reseau *r, const double x[], const double y[], int nb_exemples) {
  static_assert(NB_ENTREES == 1 && NB_SORTIES == 1, "the kernel has one input and one output");
  static_assert(NB_C1 <= L1 && NB_C1 > L1 - 4 && NB_C2 <= L2 && NB_C2 > L2 - 4,
                "the lanes fit the layers");
  double somme = 0.0;
  if (nb_exemples >= 1)
    epoques<1>(&r, x, y, nb_exemples, &somme);
  return somme;
}

void epoques_noyau_avx2(Reseau *const r[], int k, const double x[], const double y[],
                        int nb_exemples, double sommes[]) {
  if (nb_exemples < 1) {
    for (int a = 0; a < k; a++)
      sommes[a] = 0.0;
    return;
  }
  // Two records at a time, then the one left.
  int a = 0;
  for (; k - a >= 2; a += 2)
    epoques<2>(r + a, x, y, nb_exemples, sommes + a);
  if (k - a == 1)
    epoques<1>(r + a, x, y, nb_exemples, sommes + a);
}

void sigmoides_noyau_avx2(Reseau *r) {
  alignas(32) double lanes[L2];
  vers_lanes(lanes, L1, r->somme1, NB_C1);
  for (int v = 0; v < V1; v++)
    _mm256_store_pd(lanes + 4 * v, sigmoide4(_mm256_load_pd(lanes + 4 * v)));
  vers_record(r->sortie1, lanes, NB_C1);
  vers_lanes(lanes, L2, r->somme2, NB_C2);
  for (int v = 0; v < V2; v++)
    _mm256_store_pd(lanes + 4 * v, sigmoide4(_mm256_load_pd(lanes + 4 * v)));
  vers_record(r->sortie2, lanes, NB_C2);
  r->sortie3[1] = _mm256_cvtsd_f64(sigmoide4(_mm256_set1_pd(r->somme3[1])));
}
