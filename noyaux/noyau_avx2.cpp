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
// The record's rows go into lanes and back, and the trace of the last step into the
// record, by whole and partial vector loads and stores, none past a layer's last unit.
//
// Compiled for AVX2 and FMA, as the table of CMakeLists.txt says: nothing here but the
// routines of noyaux/noyau_cible.h, in Highway's namespace of this target, has external
// linkage (Highway's operations are static inline), so nothing here can stand in for
// portable code at link time.
#include "exp/exp_voies-inl.h"
#include "noyaux/noyau_cible.h"

#include <hwy/highway.h>
#include <immintrin.h>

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

// Vector v of a layer of nb units (units 4v + 1 to 4v + 4, those up to nb) into
// elements 4v + 1 on of a record row (element 0 unused): a whole vector, or its first
// one, two or three lanes by a 64- and a 128-bit store, no element past unit nb written.
TOUJOURS_EN_LIGNE void ranger(double *ligne, int nb, int v, __m256d val) {
  double *p = ligne + 1 + 4 * v;
  const int reste = nb - 4 * v;
  const __m128d bas = _mm256_castpd256_pd128(val);
  if (reste >= 4)
    _mm256_storeu_pd(p, val);
  else if (reste == 1)
    _mm_store_sd(p, bas);
  else {
    _mm_storeu_pd(p, bas);
    if (reste == 3)
      _mm_store_sd(p + 2, _mm256_extractf128_pd(val, 1));
  }
}

// p[0..nb - 1] in lanes 0 to nb - 1, the others 0.0 (nb <= 0: all 0.0); nothing past
// p[nb - 1] read.
TOUJOURS_EN_LIGNE __m256d charger_partiel(const double *p, int nb) {
  if (nb >= 4)
    return _mm256_loadu_pd(p);
  const __m128d zero = _mm_setzero_pd();
  const __m128d bas = nb >= 2 ? _mm_loadu_pd(p) : nb == 1 ? _mm_load_sd(p) : zero;
  const __m128d haut = nb == 3 ? _mm_load_sd(p + 2) : zero;
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(bas), haut, 1);
}

// The reverse for the V vectors of a layer of nb units: elements 1 to nb of a record
// row into lanes 0 to nb - 1, the spare lanes 0.0; no element past unit nb read.
template <int V> TOUJOURS_EN_LIGNE void charger(__m256d v[V], const double *ligne, int nb) {
  for (int n = 0; n < V; n++)
    v[n] = charger_partiel(ligne + 1 + 4 * n, nb - 4 * n);
}

// Column 1 of the rows of a matrix with two elements a row (Z, delta_Z), from row 1:
// unit j of the layer of nb units (vector (j - 1) / 4) to ligne1[2 (j - 1) + 1], one
// 64-bit store each, element 0 of each row untouched.
TOUJOURS_EN_LIGNE void ranger_colonne1(double *ligne1, int nb, int v, __m256d val) {
  double *p = ligne1 + 8 * v + 1;
  const __m128d bas = _mm256_castpd256_pd128(val);
  const __m128d haut = _mm256_extractf128_pd(val, 1);
  const int reste = nb - 4 * v;
  _mm_store_sd(p, bas);
  if (reste >= 2)
    _mm_storeh_pd(p + 2, bas);
  if (reste >= 3)
    _mm_store_sd(p + 4, haut);
  if (reste >= 4)
    _mm_storeh_pd(p + 6, haut);
}

// The reverse for the V vectors of a layer of nb units: each vector from the eight
// elements of its four rows, two loads whose odd elements (column 1) an unpack and a
// permute put in order; rows past unit nb are not read, their lanes 0.0.
template <int V>
TOUJOURS_EN_LIGNE void charger_colonne1(__m256d v[V], const double *ligne1, int nb) {
  for (int n = 0; n < V; n++) {
    const double *p = ligne1 + 8 * n;
    const int reste = nb - 4 * n;
    const __m256d a = charger_partiel(p, reste >= 2 ? 4 : 2 * reste);         // rows 4n + 1, 4n + 2
    const __m256d b = charger_partiel(p + 4, reste >= 4 ? 4 : 2 * reste - 4); // rows 4n + 3, 4n + 4
    // unpackhi: rows 4n + 1, 4n + 3, 4n + 2, 4n + 4; the permute puts 2 before 3.
    v[n] = _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xd8);
  }
}

// The 4 x 4 block of rows l[0..3] transposed: lane i of t[j] = lane j of l[i], values
// only moved: each pair of rows interleaves its elements into a vector of columns 0, 2
// and one of columns 1, 3, then the two pairs join the halves of one column.
TOUJOURS_EN_LIGNE void transposer4(const __m256d l[4], __m256d t[4]) {
  const __m256d pairs01 = _mm256_unpacklo_pd(l[0], l[1]);
  const __m256d impairs01 = _mm256_unpackhi_pd(l[0], l[1]);
  const __m256d pairs23 = _mm256_unpacklo_pd(l[2], l[3]);
  const __m256d impairs23 = _mm256_unpackhi_pd(l[2], l[3]);
  t[0] = _mm256_permute2f128_pd(pairs01, pairs23, 0x20);
  t[1] = _mm256_permute2f128_pd(impairs01, impairs23, 0x20);
  t[2] = _mm256_permute2f128_pd(pairs01, pairs23, 0x31);
  t[3] = _mm256_permute2f128_pd(impairs01, impairs23, 0x31);
}

// One online step on input x, target y of K records side by side, record a on the
// weights p[a] with rate eta[a]: each block of the step is issued for record 0, then
// record 1, ..., so that the core overlaps their chains, and each record's operations
// keep their own order, those of the step of one record alone. Writes the trace fields
// of r[a] when DERNIER; erreur_totale of record a in erreurs[a].
// With ATTENTE, the previous step's change of both copies of W is still to be added.
// Every step but the last (DERNIER) leaves its own change to the next: it is off the
// chain from one step to the next, and the processor overlaps it best right where
// the row is read.
template <int K, bool DERNIER, bool ATTENTE>
TOUJOURS_EN_LIGNE void pas(Poids p[], const double eta[], double x, double y, Reseau *const r[],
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
        ranger(r[a]->somme1, NB_C1, v, s1[a][v]);
        ranger(r[a]->sortie1, NB_C1, v, o1[a][v]);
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
        ranger(r[a]->somme2, NB_C2, v, s2[a][v]);
        ranger(r[a]->sortie2, NB_C2, v, o2[a][v]);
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
        ranger(r[a]->retour3[1], NB_C2, v, retour3);
        ranger_colonne1(r[a]->delta_Z[1], NB_C2, v, delta_Z);
        ranger(r[a]->derivee2, NB_C2, v, derivee2);
        ranger(r[a]->somme_retour2, NB_C2, v, somme_retour2);
        ranger(r[a]->delta2, NB_C2, v, d2);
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
          ranger(r[a]->retour2[j + 1], NB_C1, v, retour2);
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
        ranger(r[a]->derivee1, NB_C1, v, derivee1);
        ranger(r[a]->somme_retour1, NB_C1, v, somme_retour1[a][v]);
        ranger(r[a]->delta1, NB_C1, v, delta1);
        ranger(r[a]->delta_M[1], NB_C1, v, delta_M);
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
          ranger(r[a]->delta_W[i + 1], NB_C2, v, delta_W);
        }
      }
      Reseau *t = r[a];
      t->entree[1] = x;
      t->cible[1] = y;
      t->somme3[1] = somme3[a];
      t->sortie3[1] = sortie3[a];
      t->erreur[1] = erreur[a];
      t->erreur_totale = erreurs[a];
      t->derivee3[1] = derivee3[a];
      t->delta3[1] = delta3[a];
    } else {
      for (int v = 0; v < V1; v++)
        q.facteur1[v] = facteur1[v];
      for (int v = 0; v < V2; v++)
        q.delta2[v] = delta2[a][v];
    }
  }
}

// The weights into lanes. WT, W's rows of hidden-2 units, is the transpose of the
// 4 x 4 blocks of the rows W[i] just loaded (the rows past unit 10 0.0, and so the
// spare lanes of WT; the spare lane of W's last vector gives a row that no unit uses).
void charger_poids(Poids &p, const Reseau *r) {
  charger<V1>(p.M, r->M[1], NB_C1);
  for (int i = 1; i <= NB_C1; i++)
    charger<V2>(p.W[i - 1], r->W[i], NB_C2);
  for (int u = 0; u < V1; u++)
    for (int v = 0; v < V2; v++) {
      __m256d lignes[4], colonnes[4];
      for (int n = 0; n < 4; n++)
        lignes[n] = 4 * u + n < NB_C1 ? p.W[4 * u + n][v] : _mm256_setzero_pd();
      transposer4(lignes, colonnes);
      for (int n = 0; n < 4 && 4 * v + n < NB_C2; n++)
        p.WT[4 * v + n][u] = colonnes[n];
    }
  charger_colonne1<V2>(p.Z, r->Z[1], NB_C2);
}

void ranger_poids(Reseau *r, const Poids &p) {
  for (int v = 0; v < V1; v++)
    ranger(r->M[1], NB_C1, v, p.M[v]);
  for (int i = 1; i <= NB_C1; i++)
    for (int v = 0; v < V2; v++)
      ranger(r->W[i], NB_C2, v, p.W[i - 1][v]);
  for (int v = 0; v < V2; v++)
    ranger_colonne1(r->Z[1], NB_C2, v, p.Z[v]);
}

} // namespace

// The loop over the samples and the records side by side, on the steps above.
#include "noyaux/epoques_cote-inl.h"

namespace cosinus {
namespace HWY_NAMESPACE {

double epoque_une(Reseau *r, const double x[], const double y[], int nb_exemples) {
  static_assert(NB_ENTREES == 1 && NB_SORTIES == 1, "the kernel has one input and one output");
  static_assert(NB_C1 <= L1 && NB_C1 > L1 - 4 && NB_C2 <= L2 && NB_C2 > L2 - 4,
                "the lanes fit the layers");
  return epoque_seule(r, x, y, nb_exemples);
}

// Two records at a time, then those left.
void epoques(Reseau *const r[], int k, const double x[], const double y[], int nb_exemples,
             double sommes[]) {
  epoques_par_groupes<2>(r, k, x, y, nb_exemples, sommes);
}

int cote_a_cote() {
  return 2;
}

} // namespace HWY_NAMESPACE
} // namespace cosinus
