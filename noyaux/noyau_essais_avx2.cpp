// The epoch of up to four attempts in the four lanes of one __m256d: lane n holds
// attempt n's value of every scalar of one online step, so one vector operation does
// the same scalar operation for the four attempts at once.
//
// Why each lane gets exactly the bits of one attempt trained alone: vaddpd, vsubpd,
// vmulpd and vdivpd round each lane like addsd, subsd, mulsd and divsd round the
// scalar; the sign flip and the absolute value are the same bit operations
// (xor / and-not with the sign bit); exp4 gives the platform's exp in every lane;
// this file is compiled with -ffp-contract=off, so no product is fused into a sum.
// What remains is the order: every sum below starts at 0.0 and adds its terms in the
// reference's order, sending unit ascending, written as (w * v) + s in the forward
// pass and s + r in the backward pass; every product of three factors is formed left
// to right. The reference's loops over different units are merged or reordered only
// where no value of one unit feeds another unit of the same step. One thing is left to
// the compiler, here as in the reference: which operand of a sum or a product goes
// first into the instruction. It changes no number, only which of two NaNs comes out
// of an operation on two NaNs.
//
// This file is compiled for AVX2 and FMA: nothing in it but epoque_essais_avx2 has
// external linkage, so no other code of the program can end up running AVX
// instructions on a CPU without them.
#include "noyaux/noyau_essais_avx2.h"

#include "exp/exp4_avx2.h"
#include "noyaux/noyau_essais.h"
#include "reseau/reseau.h"

#include <immintrin.h>

namespace {

static_assert(NB_VOIES == 4, "one attempt in each lane of a __m256d");
static_assert(NB_ENTREES == 1 && NB_SORTIES == 1, "a sample is one input and one target");

// Weights and rate of the attempts, one lane each, in the record's shapes (index 0
// unused): the whole state that one online step hands to the next.
struct Poids4 {
  __m256d M[NB_ENTREES + 1][NB_C1 + 1];
  __m256d W[NB_C1 + 1][NB_C2 + 1];
  __m256d Z[NB_C2 + 1][NB_SORTIES + 1];
  __m256d eta;
};

// The trace fields of one step, one lane each, in the record's shapes. Only the last
// sample's step fills it: the earlier steps' traces are overwritten in the reference.
struct Trace4 {
  __m256d somme1[NB_C1 + 1];
  __m256d sortie1[NB_C1 + 1];
  __m256d somme2[NB_C2 + 1];
  __m256d sortie2[NB_C2 + 1];
  __m256d somme3[NB_SORTIES + 1];
  __m256d sortie3[NB_SORTIES + 1];
  __m256d erreur[NB_SORTIES + 1];
  __m256d derivee3[NB_SORTIES + 1];
  __m256d delta3[NB_SORTIES + 1];
  __m256d erreur_totale;
  __m256d retour3[NB_SORTIES + 1][NB_C2 + 1];
  __m256d retour2[NB_C2 + 1][NB_C1 + 1];
  __m256d delta_Z[NB_C2 + 1][NB_SORTIES + 1];
  __m256d delta_W[NB_C1 + 1][NB_C2 + 1];
  __m256d delta_M[NB_ENTREES + 1][NB_C1 + 1];
  __m256d derivee2[NB_C2 + 1];
  __m256d somme_retour2[NB_C2 + 1];
  __m256d delta2[NB_C2 + 1];
  __m256d derivee1[NB_C1 + 1];
  __m256d somme_retour1[NB_C1 + 1];
  __m256d delta1[NB_C1 + 1];
};

// The constants are built where they are used, never as globals: a global of this
// file would be initialised with AVX instructions before main, on any CPU.
inline __m256d plus(__m256d a, __m256d b) {
  return _mm256_add_pd(a, b);
}
inline __m256d moins(__m256d a, __m256d b) {
  return _mm256_sub_pd(a, b);
}
inline __m256d fois(__m256d a, __m256d b) {
  return _mm256_mul_pd(a, b);
}

// -v as the scalar negation forms it: the sign bit flipped, NaN included.
inline __m256d oppose(__m256d v) {
  return _mm256_xor_pd(v, _mm256_set1_pd(-0.0));
}

// |v| as fabs forms it: the sign bit cleared.
inline __m256d valeur_absolue(__m256d v) {
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}

// sortie[a] = sigmoide(somme[a]) in each lane for the units a = 1..N-1 of a layer:
// 1.0 / (exp(-somme) + 1.0), the sum exp first. The exps of all units come before the
// divisions: the units do not depend on one another, and the processor overlaps
// their long exp chains best when nothing else comes between them.
template <int N> void sigmoides4(const __m256d (&somme)[N], __m256d (&sortie)[N]) {
  const __m256d un = _mm256_set1_pd(1.0);
  for (int a = 1; a < N; a++) {
    sortie[a] = exp4(oppose(somme[a]));
  }
  for (int a = 1; a < N; a++) {
    sortie[a] = _mm256_div_pd(un, plus(sortie[a], un));
  }
}

// derivee in each lane: (1.0 - y) * y, the difference first.
inline __m256d derivee4(__m256d y) {
  return fois(moins(_mm256_set1_pd(1.0), y), y);
}

// One online step of the four attempts on the sample (x, y), with the weights changed
// in place: propagation, calcul_erreur, then retropropagation. Returns fabs of each
// attempt's erreur_totale, the sample's share of the epoch sum. With GARDER, every
// trace field the reference leaves in the record goes into t as well.
template <bool GARDER> __m256d pas(Poids4 &p, double x, double y, Trace4 &t) {
  const __m256d zero = _mm256_setzero_pd();
  __m256d entree[NB_ENTREES + 1];
  __m256d cible[NB_SORTIES + 1];
  entree[1] = _mm256_set1_pd(x);
  cible[1] = _mm256_set1_pd(y);

  // propagation, hidden layer 1: somme1[i] = sum over e of (M[e][i] * entree[e]) + s
  // from 0.0, then sortie1[i] = sigmoide(somme1[i]).
  __m256d somme1[NB_C1 + 1];
  __m256d sortie1[NB_C1 + 1];
  for (int i = 1; i <= NB_C1; i++) {
    somme1[i] = zero;
    for (int e = 1; e <= NB_ENTREES; e++) {
      somme1[i] = plus(fois(p.M[e][i], entree[e]), somme1[i]);
    }
  }
  sigmoides4(somme1, sortie1);

  // propagation, hidden layer 2: somme2[j] = sum over i ascending of
  // (W[i][j] * sortie1[i]) + s from 0.0, then sortie2[j] = sigmoide(somme2[j]). The
  // loop over i runs outside the loop over j: each somme2[j] still takes its terms in
  // ascending i, and the fifteen sums advance side by side along the rows of W.
  __m256d somme2[NB_C2 + 1];
  __m256d sortie2[NB_C2 + 1];
  for (int j = 1; j <= NB_C2; j++) {
    somme2[j] = zero;
  }
  for (int i = 1; i <= NB_C1; i++) {
    for (int j = 1; j <= NB_C2; j++) {
      somme2[j] = plus(fois(p.W[i][j], sortie1[i]), somme2[j]);
    }
  }
  sigmoides4(somme2, sortie2);

  // propagation, output: somme3[k] = sum over j ascending of (Z[j][k] * sortie2[j]) + s,
  // then sortie3[k] = sigmoide(somme3[k]).
  __m256d somme3[NB_SORTIES + 1];
  __m256d sortie3[NB_SORTIES + 1];
  for (int k = 1; k <= NB_SORTIES; k++) {
    somme3[k] = zero;
    for (int j = 1; j <= NB_C2; j++) {
      somme3[k] = plus(fois(p.Z[j][k], sortie2[j]), somme3[k]);
    }
  }
  sigmoides4(somme3, sortie3);

  if constexpr (GARDER) {
    for (int i = 1; i <= NB_C1; i++) {
      t.somme1[i] = somme1[i];
      t.sortie1[i] = sortie1[i];
    }
    for (int j = 1; j <= NB_C2; j++) {
      t.somme2[j] = somme2[j];
      t.sortie2[j] = sortie2[j];
    }
    for (int k = 1; k <= NB_SORTIES; k++) {
      t.somme3[k] = somme3[k];
      t.sortie3[k] = sortie3[k];
    }
  }

  // calcul_erreur: erreur[k] = cible[k] - sortie3[k]; erreur_totale from 0.0 plus
  // each erreur[k] (0.0 + -0.0 is +0.0 as in the reference, so the sum is kept).
  __m256d erreur[NB_SORTIES + 1];
  __m256d erreur_totale = zero;
  for (int k = 1; k <= NB_SORTIES; k++) {
    erreur[k] = moins(cible[k], sortie3[k]);
    erreur_totale = plus(erreur_totale, erreur[k]);
  }
  if constexpr (GARDER) {
    for (int k = 1; k <= NB_SORTIES; k++) {
      t.erreur[k] = erreur[k];
    }
    t.erreur_totale = erreur_totale;
  }

  // retropropagation steps 1-2: derivee3[k] = (1 - sortie3[k]) * sortie3[k];
  // delta3[k] = derivee3[k] * erreur[k].
  __m256d delta3[NB_SORTIES + 1];
  for (int k = 1; k <= NB_SORTIES; k++) {
    const __m256d derivee3 = derivee4(sortie3[k]);
    delta3[k] = fois(derivee3, erreur[k]);
    if constexpr (GARDER) {
      t.derivee3[k] = derivee3;
      t.delta3[k] = delta3[k];
    }
  }

  // Steps 3-8, for each hidden-2 unit j: retour3[k][j] = Z[j][k] * delta3[k] from Z
  // before its change, then delta_Z[j][k] = (eta * sortie2[j]) * delta3[k] and
  // Z[j][k] = Z[j][k] + delta_Z[j][k]; somme_retour2[j] from 0.0 plus retour3[k][j]
  // for k ascending; delta2[j] = derivee2[j] * somme_retour2[j]. Merging the loops
  // over j changes nothing: everything computed for j reads only unit j's values,
  // delta3 and eta, and the change of Z[j][k] comes after its only read.
  __m256d delta2[NB_C2 + 1];
  for (int j = 1; j <= NB_C2; j++) {
    __m256d somme_retour2 = zero;
    for (int k = 1; k <= NB_SORTIES; k++) {
      const __m256d retour3 = fois(p.Z[j][k], delta3[k]);
      const __m256d delta_Z = fois(fois(p.eta, sortie2[j]), delta3[k]);
      p.Z[j][k] = plus(p.Z[j][k], delta_Z);
      somme_retour2 = plus(somme_retour2, retour3);
      if constexpr (GARDER) {
        t.retour3[k][j] = retour3;
        t.delta_Z[j][k] = delta_Z;
      }
    }
    const __m256d derivee2 = derivee4(sortie2[j]);
    delta2[j] = fois(derivee2, somme_retour2);
    if constexpr (GARDER) {
      t.derivee2[j] = derivee2;
      t.somme_retour2[j] = somme_retour2;
      t.delta2[j] = delta2[j];
    }
  }

  // Steps 9 and 12-16, for each hidden-1 unit i: retour2[j][i] = W[i][j] * delta2[j]
  // from W before its change; somme_retour1[i] from 0.0 plus retour2[j][i] for j
  // ascending; delta1[i] = derivee1[i] * somme_retour1[i]; then delta_M[e][i] =
  // (eta * entree[e]) * delta1[i] and M[e][i] = M[e][i] + delta_M[e][i]. Unit i reads
  // only its own column of W, its own output and the finished delta2, so the
  // reference's loops over i may run as one. This is the path to the next sample's
  // forward pass, so it comes before the change of W, which nothing here reads.
  for (int i = 1; i <= NB_C1; i++) {
    __m256d somme_retour1 = zero;
    for (int j = 1; j <= NB_C2; j++) {
      const __m256d retour2 = fois(p.W[i][j], delta2[j]);
      somme_retour1 = plus(somme_retour1, retour2);
      if constexpr (GARDER) {
        t.retour2[j][i] = retour2;
      }
    }
    const __m256d derivee1 = derivee4(sortie1[i]);
    const __m256d delta1 = fois(derivee1, somme_retour1);
    for (int e = 1; e <= NB_ENTREES; e++) {
      const __m256d delta_M = fois(fois(p.eta, entree[e]), delta1);
      p.M[e][i] = plus(p.M[e][i], delta_M);
      if constexpr (GARDER) {
        t.delta_M[e][i] = delta_M;
      }
    }
    if constexpr (GARDER) {
      t.derivee1[i] = derivee1;
      t.somme_retour1[i] = somme_retour1;
      t.delta1[i] = delta1;
    }
  }

  // Steps 10-11: delta_W[i][j] = (eta * sortie1[i]) * delta2[j] and W[i][j] = W[i][j] +
  // delta_W[i][j], each element on its own; eta * sortie1[i] is the same product for
  // every j and is formed once.
  for (int i = 1; i <= NB_C1; i++) {
    const __m256d eta_sortie1 = fois(p.eta, sortie1[i]);
    for (int j = 1; j <= NB_C2; j++) {
      const __m256d delta_W = fois(eta_sortie1, delta2[j]);
      p.W[i][j] = plus(p.W[i][j], delta_W);
      if constexpr (GARDER) {
        t.delta_W[i][j] = delta_W;
      }
    }
  }

  return valeur_absolue(erreur_totale);
}

// Moving values between the records and the lanes. A row of a field (elements 1 to
// fin, contiguous in every record) goes four elements at a time through a 4 x 4
// transpose: four loads of four doubles, one from each record, become the lane
// vectors of four elements, and back. A row of fewer than four elements goes element
// by element. Lanes without a record are read from r[0] and never written.

// The 4 x 4 transpose: element m of lane vector v[n] becomes element n of t[m].
inline void transposer(const __m256d v[NB_VOIES], __m256d t[NB_VOIES]) {
  const __m256d bas01 = _mm256_unpacklo_pd(v[0], v[1]);  // v0[0] v1[0] v0[2] v1[2]
  const __m256d haut01 = _mm256_unpackhi_pd(v[0], v[1]); // v0[1] v1[1] v0[3] v1[3]
  const __m256d bas23 = _mm256_unpacklo_pd(v[2], v[3]);
  const __m256d haut23 = _mm256_unpackhi_pd(v[2], v[3]);
  t[0] = _mm256_permute2f128_pd(bas01, bas23, 0x20);
  t[1] = _mm256_permute2f128_pd(haut01, haut23, 0x20);
  t[2] = _mm256_permute2f128_pd(bas01, bas23, 0x31);
  t[3] = _mm256_permute2f128_pd(haut01, haut23, 0x31);
}

// The first element of each group of four of a row 1..fin: 1, 5, 9, ... and, where
// fin is not 4 k, a last group fin - 3..fin that overlaps the one before (its
// elements get the same values twice).
inline int debut_groupe(int a, int fin) {
  return a + 3 <= fin ? a : fin - 3;
}

// v[1..fin] from ligne[n][1..fin] into lane n, for the four lanes.
inline void lire_ligne(const double *const ligne[NB_VOIES], __m256d v[], int fin) {
  if (fin < NB_VOIES) {
    for (int a = 1; a <= fin; a++) {
      v[a] = _mm256_set_pd(ligne[3][a], ligne[2][a], ligne[1][a], ligne[0][a]);
    }
    return;
  }
  for (int a = 1; a <= fin; a += NB_VOIES) {
    const int d = debut_groupe(a, fin);
    __m256d l[NB_VOIES];
    for (int n = 0; n < NB_VOIES; n++) {
      l[n] = _mm256_loadu_pd(ligne[n] + d);
    }
    transposer(l, v + d);
  }
}

// Lane n of v into *adresse[n], for the nb lanes that have a record.
inline void ecrire_element(double *const adresse[NB_VOIES], int nb, __m256d v) {
  const __m128d voies01 = _mm256_castpd256_pd128(v);
  const __m128d voies23 = _mm256_extractf128_pd(v, 1);
  _mm_storel_pd(adresse[0], voies01);
  if (nb > 1) {
    _mm_storeh_pd(adresse[1], voies01);
  }
  if (nb > 2) {
    _mm_storel_pd(adresse[2], voies23);
  }
  if (nb > 3) {
    _mm_storeh_pd(adresse[3], voies23);
  }
}

// Lane n of v[1..fin] into ligne[n][1..fin], for the nb lanes that have a record.
inline void ecrire_ligne(double *const ligne[NB_VOIES], int nb, const __m256d v[], int fin) {
  if (fin < NB_VOIES) {
    for (int a = 1; a <= fin; a++) {
      double *adresse[NB_VOIES] = {};
      for (int n = 0; n < nb; n++) {
        adresse[n] = ligne[n] + a;
      }
      ecrire_element(adresse, nb, v[a]);
    }
    return;
  }
  for (int a = 1; a <= fin; a += NB_VOIES) {
    const int d = debut_groupe(a, fin);
    __m256d l[NB_VOIES];
    transposer(v + d, l);
    for (int n = 0; n < nb; n++) {
      _mm256_storeu_pd(ligne[n] + d, l[n]);
    }
  }
}

// Matrix champ of the four records into v, lane n from source[n].
template <int A, int B>
void lire(const Reseau *const source[], double (Reseau::*champ)[A][B], __m256d (&v)[A][B]) {
  for (int a = 1; a < A; a++) {
    const double *ligne[NB_VOIES];
    for (int n = 0; n < NB_VOIES; n++) {
      ligne[n] = (source[n]->*champ)[a];
    }
    lire_ligne(ligne, v[a], B - 1);
  }
}

// Lane n of v into the single value champ of r[n], for the nb records there are.
inline void ecrire(Reseau *r[], int nb, double Reseau::*champ, __m256d v) {
  double *adresse[NB_VOIES] = {};
  for (int n = 0; n < nb; n++) {
    adresse[n] = &(r[n]->*champ);
  }
  ecrire_element(adresse, nb, v);
}

// Vector v into field champ of the nb records, lane n into r[n].
template <int N>
void ecrire(Reseau *r[], int nb, double (Reseau::*champ)[N], const __m256d (&v)[N]) {
  double *ligne[NB_VOIES] = {};
  for (int n = 0; n < nb; n++) {
    ligne[n] = r[n]->*champ;
  }
  ecrire_ligne(ligne, nb, v, N - 1);
}

// Matrix v into field champ of the nb records, lane n into r[n].
template <int A, int B>
void ecrire(Reseau *r[], int nb, double (Reseau::*champ)[A][B], const __m256d (&v)[A][B]) {
  for (int a = 1; a < A; a++) {
    double *ligne[NB_VOIES] = {};
    for (int n = 0; n < nb; n++) {
      ligne[n] = (r[n]->*champ)[a];
    }
    ecrire_ligne(ligne, nb, v[a], B - 1);
  }
}

} // namespace

void epoque_essais_avx2(Reseau *r[], int nb, const double x[], const double y[], int nb_exemples,
                        double sommes[]) {
  // Lanes without a record of their own train a copy of r[0] and are never written back.
  const Reseau *source[NB_VOIES];
  for (int n = 0; n < NB_VOIES; n++) {
    source[n] = r[n < nb ? n : 0];
  }

  // The weights and the rate, the only fields a step reads from the record before
  // writing them, go into lanes once for the whole epoch.
  Poids4 p;
  lire(source, &Reseau::M, p.M);
  lire(source, &Reseau::W, p.W);
  lire(source, &Reseau::Z, p.Z);
  p.eta = _mm256_set_pd(source[3]->eta, source[2]->eta, source[1]->eta, source[0]->eta);

  // The samples in order; somme = somme + fabs(erreur_totale) from 0.0, sample by sample.
  __m256d somme = _mm256_setzero_pd();
  Trace4 t;
  for (int s = 1; s < nb_exemples; s++) {
    somme = plus(somme, pas<false>(p, x[s], y[s], t));
  }
  if (nb_exemples >= 1) {
    somme = plus(somme, pas<true>(p, x[nb_exemples], y[nb_exemples], t));

    // What the records hold after the reference epoch: the changed weights, the last
    // sample in entree and cible, and every trace field of its step; eta unchanged.
    for (int n = 0; n < nb; n++) {
      r[n]->entree[1] = x[nb_exemples];
      r[n]->cible[1] = y[nb_exemples];
    }
    ecrire(r, nb, &Reseau::M, p.M);
    ecrire(r, nb, &Reseau::W, p.W);
    ecrire(r, nb, &Reseau::Z, p.Z);
    ecrire(r, nb, &Reseau::somme1, t.somme1);
    ecrire(r, nb, &Reseau::sortie1, t.sortie1);
    ecrire(r, nb, &Reseau::somme2, t.somme2);
    ecrire(r, nb, &Reseau::sortie2, t.sortie2);
    ecrire(r, nb, &Reseau::somme3, t.somme3);
    ecrire(r, nb, &Reseau::sortie3, t.sortie3);
    ecrire(r, nb, &Reseau::erreur, t.erreur);
    ecrire(r, nb, &Reseau::derivee3, t.derivee3);
    ecrire(r, nb, &Reseau::delta3, t.delta3);
    ecrire(r, nb, &Reseau::erreur_totale, t.erreur_totale);
    ecrire(r, nb, &Reseau::retour3, t.retour3);
    ecrire(r, nb, &Reseau::retour2, t.retour2);
    ecrire(r, nb, &Reseau::delta_Z, t.delta_Z);
    ecrire(r, nb, &Reseau::delta_W, t.delta_W);
    ecrire(r, nb, &Reseau::delta_M, t.delta_M);
    ecrire(r, nb, &Reseau::derivee2, t.derivee2);
    ecrire(r, nb, &Reseau::somme_retour2, t.somme_retour2);
    ecrire(r, nb, &Reseau::delta2, t.delta2);
    ecrire(r, nb, &Reseau::derivee1, t.derivee1);
    ecrire(r, nb, &Reseau::somme_retour1, t.somme_retour1);
    ecrire(r, nb, &Reseau::delta1, t.delta1);
  }

  double voie[NB_VOIES];
  _mm256_storeu_pd(voie, somme);
  for (int n = 0; n < nb; n++) {
    sommes[n] = voie[n];
  }
}
