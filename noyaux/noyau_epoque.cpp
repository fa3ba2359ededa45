// The fused one-attempt epoch (noyaux/noyau.h's epoque_noyau) and its records side by
// side (epoques_noyau), written once with Highway and compiled once per target of
// CMakeLists.txt's table, with its flags: the units of a layer in the lanes of vectors
// of d = CappedTag<double, LARGEUR>, N = Lanes(d) lanes each, hidden layer 1 in
// ceil(10 / N) vectors and hidden layer 2 in ceil(15 / N). Each lane does what the
// scalar step does for its unit, operation for operation: every weighted sum still adds
// its terms one sending unit at a time from 0.0 up, only several such sums advance side
// by side, one a lane; no sum is ever split across lanes. Multiplies and adds stay
// apart (-ffp-contract=off, no MulAdd here); every sigmoid takes the lanes' exp
// (exp/exp_voies-inl.h), the output's on one lane. Only the order of operands of one
// product or one sum may differ from the reference's, which changes no bit.
//
// The weights of the epoch live in rows of P doubles, a row a unit of the sending layer
// (lanes over the receiving units), padded with 0.0: a vector read at lane v * N of a
// row stays inside it whatever N is. Spare lanes hold weights 0.0 and activations 0.0
// (the sigmoids' outputs are masked), so that every change they feed is 0.0 and no
// spare lane ever reaches a lane in use; their sums are 0.0, on the exp's fast path.
//
// The weights between the hidden layers are kept twice for the epoch: by rows of hidden-1
// units (lanes over j) for the forward sums, and, built once an epoch (by N x N vector
// blocks on a fixed width, by scalar moves on SVE), by rows of hidden-2 units (lanes over
// i) for what layer 2 sends back. Both copies receive the same change, the same product
// (eta * sortie1[i]) * delta2[j], so they are equal whenever either is read: the rows of
// hidden-2 units take it as soon as the backward sums have read them, those of hidden-1
// units in the next step's forward pass, just before they are read (the last step adds
// it itself, for its trace and the record, or for the record alone).
//
// The values a step reads only as whole vectors (the sums and activations, what is sent
// back to layer 1) are arrays of vectors where their size is known to the compiler,
// rows on SVE; the weights are rows. The tricks of a width, each behind `if constexpr`
// on the lane count, where the per-call benchmark showed that they pay: units 9 and 10
// sent back in pairs along their rows of W where they sit alone in a vector
// (unites_par_WT), the tails of hidden layer 1 of several records in one vector for
// their sigmoids (sigmoides_couche1), broadcasts from rows where records go side by
// side (Valeurs); one record alone, whose step is one chain with little beside it,
// reads the exp's table by permutes for the first vector of each hidden layer
// (sigmoides_passe) and carries its hidden-1 sums from one step to the next in
// registers (pas). The weights go between the record and the rows once an epoch. The
// epoch of epoque_noyau writes the last step's trace into the record as well; that of
// epoques_noyau, which training runs, writes only the weights after the last step, and
// where the record is kept, those before it, still in the rows, into the weights noted:
// the trace, which training reads only from a kept record, is rebuilt from those. Into
// a record, by whole vectors and, for a row's last lanes, by masked stores, or on NEON
// through a row and a copy of the lanes in use: a whole vector there would write past a
// field's last element, into the next field or past the record's end.
#include "exp/exp_voies-inl.h"
#include "noyaux/noyau_cible.h"
#include "reseau/reseau.h"

#include <hwy/highway.h>

#include <math.h>
#include <stddef.h>
#include <string.h>

#include <type_traits>

HWY_BEFORE_NAMESPACE();
namespace cosinus {
namespace HWY_NAMESPACE {
namespace {

static_assert(NB_ENTREES == 1 && NB_SORTIES == 1, "the kernel has one input and one output");

// Doubles of a row: every unit of a layer and a whole vector's reach past its last one
// (at most 16 lanes; SVE's lengths need not be powers of two).
constexpr int P = HWY_HAVE_SCALABLE ? 32 : 16;
static_assert(NB_C1 <= 16 && NB_C2 <= 16, "a layer fits a row");

using Ligne = double[P];

// Lane n of v in every lane, by one shuffle of the register: a value a step has just
// computed reaches its next use without a store and a load.
template <class D> HWY_INLINE hn::Vec<D> partout(D d, hn::Vec<D> v, int n) {
  if constexpr (hn::MaxLanes(D()) == 1) {
    return v;
  } else if constexpr (hn::MaxLanes(D()) == 2) {
    return n == 0 ? hn::Broadcast<0>(v) : hn::Broadcast<1>(v);
  } else {
    const hn::RebindToSigned<D> di;
    return hn::TableLookupLanes(v, hn::IndicesFromVec(d, hn::Set(di, n)));
  }
}

// The values of a layer that a step reads only as whole vectors, lanes v to v + N - 1 at
// v = 0, N, 2N, ...: an array of vectors where their size is known to the compiler, which
// can then keep them in registers (a value stored and loaded again waits on the store);
// on SVE a row.
// The same values in a row of memory.
template <class D> struct Rangee {
  HWY_ALIGN Ligne ligne;
  HWY_INLINE hn::Vec<D> lire(D d, int v) const {
    return hn::Load(d, ligne + v);
  }
  HWY_INLINE void ecrire(D d, int v, hn::Vec<D> x) {
    hn::Store(x, d, ligne + v);
  }
  HWY_INLINE hn::Vec<D> diffuser(D d, int u) const {
    return hn::Set(d, ligne[u]);
  }
};
#if HWY_HAVE_SCALABLE
template <class D> using Couche = Rangee<D>;
#else
template <class D> struct Couche {
  static constexpr int N = static_cast<int>(hn::MaxLanes(D()));
  hn::Vec<D> x[(16 + N - 1) / N];
  // Written out, so that it is compiled for the target: GCC builds an implicit one
  // without the target's options, and then may not inline the vectors' own (NEON).
  HWY_INLINE Couche() {}
  HWY_INLINE hn::Vec<D> lire(D, int v) const {
    return x[v / N];
  }
  HWY_INLINE void ecrire(D, int v, hn::Vec<D> y) {
    x[v / N] = y;
  }
  HWY_INLINE hn::Vec<D> diffuser(D d, int u) const {
    return partout(d, x[u / N], u % N);
  }
};
#endif

template <class D> struct Poids {
  HWY_INLINE Poids() {}      // compiled for the target, as Couche's
  Rangee<D> M;               // lanes i - 1: input to hidden-1 unit i
  HWY_ALIGN Ligne W[NB_C1];  // W[i - 1][j - 1]: from hidden-1 unit i to hidden-2 unit j
  HWY_ALIGN Ligne WT[NB_C2]; // WT[j - 1][i - 1] = W[i - 1][j - 1]
  HWY_ALIGN Ligne Z;         // Z[j - 1]: hidden-2 unit j to the output
  // The change of the rows W that a step leaves for the next one's forward pass:
  // delta_W[i][j] = facteur1[i - 1] * delta2[j - 1], facteur1 = eta * sortie1.
  HWY_ALIGN Ligne facteur1;
  HWY_ALIGN Ligne delta2;
};

// The values of one record's step over the units of its layers that the step reads
// again, unit u in lane or element u - 1: rows for those read lane by lane. sortie1 and
// delta2 are broadcast unit by unit to every lane: alone (LIGNES false), from their
// registers by one shuffle each, the shortest path from a value to its use; with
// records side by side, from rows by a load each, so that the shuffles do not queue on
// the core's shuffle unit and the records' values hold no registers all step long
// (sortie2 too, read as whole vectors: three records' values outgrow the registers).
template <class D, bool LIGNES> struct Valeurs {
  using Diffusees = std::conditional_t<LIGNES, Rangee<D>, Couche<D>>;
  HWY_INLINE Valeurs() {} // compiled for the target, as Couche's
  Couche<D> somme1, somme2, somme_retour1;
  Diffusees sortie1, delta2, sortie2;
  HWY_ALIGN Ligne facteur1;
  HWY_ALIGN Ligne delta_Z; // the last step's, for its trace
};

// 1 / (exp(-s) + 1) in the first nb lanes of vector v (lanes v to v + N - 1) of the
// layer s, 0.0 in its spare lanes, into o: through the exp's fast path alone
// (RAPIDE: the lanes off it added to *lentes, the table read by permutes with
// PERMUTES), or through the whole exp.
template <bool RAPIDE, bool PERMUTES, class D, class O>
HWY_INLINE void sigmoide_vecteur(D d, const Couche<D> &s, O *o, int v, int nb,
                                 hn::Mask<D> *lentes) {
  const auto un = hn::Set(d, 1.0);
  const auto utiles = hn::FirstN(d, static_cast<size_t>(nb - v));
  hn::Vec<D> e;
  if constexpr (RAPIDE)
    e = exp_rapide<true, PERMUTES>(d, s.lire(d, v), lentes);
  else
    e = exp_signe<true>(d, s.lire(d, v), utiles);
  o->ecrire(d, v, hn::IfThenElseZero(utiles, hn::Div(un, hn::Add(e, un))));
}

// One pass of sigmoide_vecteur over K layers of NB units, s[0..K-1], then NP vectors of
// units shared by several records, s[K..K+NP-1], NB_PAQUET lanes each, the last
// NB_DERNIER. Every count is known to the compiler, so that the loops unroll and each
// layer's vectors stay in registers. One layer alone (one record) is the step's whole
// chain, with nothing beside it for the core to overlap: the exps of its first vector
// read their table by permutes, fewer cycles for more operations; the units of the
// vectors after it enter the next sums eight additions later, time enough for the
// loads. Several records keep the loads, fewer operations, which is what binds them.
template <bool RAPIDE, int K, int NB, int NP, int NB_PAQUET, int NB_DERNIER, class D, class O>
HWY_INLINE void sigmoides_passe(D d, Couche<D> *const s[], O *const o[], hn::Mask<D> *lentes) {
  constexpr bool SEULE = K + NP == 1;
  const int N = static_cast<int>(hn::Lanes(d));
  for (int a = 0; a < K; a++)
    for (int v = 0; v < NB; v += N)
      if (v == 0)
        sigmoide_vecteur<RAPIDE, SEULE>(d, *s[a], o[a], v, NB, lentes);
      else
        sigmoide_vecteur<RAPIDE, false>(d, *s[a], o[a], v, NB, lentes);
  for (int b = 0; b < NP; b++)
    sigmoide_vecteur<RAPIDE, SEULE>(d, *s[K + b], o[K + b], 0, b == NP - 1 ? NB_DERNIER : NB_PAQUET,
                                    lentes);
}

// 1 / (exp(-s) + 1) over the layers of sigmoides_passe, 0.0 in their spare lanes, into
// o: the fast paths of every vector's exp first, with no branch between them, then one
// test for all lanes off it; in that rare case each vector's exp is taken again whole,
// which gives the same bits in the lanes on the fast path. Each lane's exp and division
// are its own: which vector or record a unit sits in changes none of its bits.
template <int K, int NB, int NP = 0, int NB_PAQUET = 0, int NB_DERNIER = 0, class D, class O>
HWY_INLINE void sigmoides(D d, Couche<D> *const s[], O *const o[]) {
  auto lentes = hn::MaskFromVec(hn::Zero(d));
  sigmoides_passe<true, K, NB, NP, NB_PAQUET, NB_DERNIER>(d, s, o, &lentes);
  if (HWY_UNLIKELY(!hn::AllFalse(d, lentes)))
    sigmoides_passe<false, K, NB, NP, NB_PAQUET, NB_DERNIER>(d, s, o, &lentes);
}

// Lanes l of v moved to lanes l + n modulo N (N a power of two), by one shuffle.
template <class D> HWY_INLINE hn::Vec<D> tourner(D d, hn::Vec<D> v, int n) {
  const hn::RebindToSigned<D> di;
  const auto depuis = hn::And(hn::Sub(hn::Iota(di, 0), hn::Set(di, n)),
                              hn::Set(di, static_cast<int64_t>(hn::Lanes(d)) - 1));
  return hn::TableLookupLanes(v, hn::IndicesFromVec(d, depuis));
}

// The sigmoids of hidden layer 1 of the K records. On a target of a fixed width N whose
// last vector of the layer holds R = NB_C1 mod N units, N / R records share one vector
// for those: record a's lanes 0 to R - 1 go to lanes R * a' to R * a' + R - 1 (a' its
// place among those sharing), one exp and one division for all of them, and come back
// after. The other lanes of each record's last vector are 0.0 before and after.
template <int K, class D, class V> HWY_INLINE void sigmoides_couche1(D d, V c[]) {
  using O = typename V::Diffusees;
  Couche<D> *s[2 * K];
  O *o[2 * K];
#if HWY_HAVE_SCALABLE
  constexpr int R = 0;
#else
  constexpr int N = static_cast<int>(hn::MaxLanes(D()));
  constexpr int R = NB_C1 % N;
#endif
  if constexpr (K >= 2 && R > 0 && 2 * R <= static_cast<int>(hn::MaxLanes(D()))) {
    constexpr int G =
        static_cast<int>(hn::MaxLanes(D())) / (R > 0 ? R : 1); // records a vector shares
    constexpr int FIN = NB_C1 - R;                             // lane of the last vector
    constexpr int NP = (K + G - 1) / G;                        // vectors shared
    Couche<D> paquets[NP];
    O sorties[NP];
    for (int b = 0; b < NP; b++) {
      auto paquet = hn::Zero(d);
      for (int a = G * b; a < K && a < G * (b + 1); a++) {
        const int debut = R * (a - G * b);
        const auto place = hn::AndNot(hn::FirstN(d, static_cast<size_t>(debut)),
                                      hn::FirstN(d, static_cast<size_t>(debut + R)));
        paquet = hn::IfThenElse(place, tourner(d, c[a].somme1.lire(d, FIN), debut), paquet);
      }
      paquets[b].ecrire(d, 0, paquet);
      s[K + b] = &paquets[b];
      o[K + b] = &sorties[b];
    }
    for (int a = 0; a < K; a++) {
      s[a] = &c[a].somme1;
      o[a] = &c[a].sortie1;
    }
    sigmoides<K, FIN, NP, R * G, R *(K - G * (NP - 1))>(d, s, o);
    for (int a = 0; a < K; a++) {
      const int debut = R * (a % G);
      c[a].sortie1.ecrire(
          d, FIN,
          hn::IfThenElseZero(hn::FirstN(d, R), tourner(d, sorties[a / G].lire(d, 0), -debut)));
    }
  } else {
    for (int a = 0; a < K; a++) {
      s[a] = &c[a].somme1;
      o[a] = &c[a].sortie1;
    }
    sigmoides<K, NB_C1>(d, s, o);
  }
}

// 1 / (exp(-s) + 1) for one double, through the one-lane form of the same exp.
HWY_INLINE double sigmoide1(double s) {
  const hn::CappedTag<double, 1> d;
  const double e = hn::GetLane(exp_signe<true>(d, hn::Set(d, s), hn::FirstN(d, 1)));
  return 1.0 / (e + 1.0);
}

// (1 - y) * y in each lane.
template <class D> HWY_INLINE hn::Vec<D> derivee(D d, hn::Vec<D> y) {
  return hn::Mul(hn::Sub(hn::Set(d, 1.0), y), y);
}

// The first nb lanes of x (nb >= 1) into ligne[0..nb - 1], nothing past them written:
// a whole vector, or a masked store (one instruction on AVX2 and AVX-512, lane by lane
// on SSE4); NEON's is a load and a store of the whole vector, which would write past a
// field's last element (past the record's end for its last field): there through a row
// and a copy of the lanes in use.
template <class D> HWY_INLINE void ranger(D d, double *ligne, hn::Vec<D> x, int nb) {
  if (nb >= static_cast<int>(hn::Lanes(d))) {
    hn::StoreU(x, d, ligne);
    return;
  }
#if HWY_ARCH_ARM_A64 && !HWY_HAVE_SCALABLE
  HWY_ALIGN double lanes[hn::MaxLanes(d)];
  hn::Store(x, d, lanes);
  memcpy(ligne, lanes, sizeof(double) * static_cast<size_t>(nb));
#else
  hn::BlendedStore(x, hn::FirstN(d, static_cast<size_t>(nb)), d, ligne);
#endif
}

// A vector of ligne[0..nb - 1] (nb >= 0) in its first lanes, 0.0 in the others, nothing
// past them read: a whole vector, or a masked load where the target's reads only the
// lanes in use, from any address (AVX2, AVX-512, SVE). SSE4's and NEON's load the whole
// vector, SSE4's from an address it requires aligned, which a record's rows are not:
// there through a row of the lanes in use.
template <class D> HWY_INLINE hn::Vec<D> charger(D d, const double *ligne, int nb) {
  if (nb >= static_cast<int>(hn::Lanes(d)))
    return hn::LoadU(d, ligne);
#if HWY_TARGET == HWY_SSE4 || (HWY_ARCH_ARM_A64 && !HWY_HAVE_SCALABLE)
  HWY_ALIGN double lanes[hn::MaxLanes(d)] = {};
  memcpy(lanes, ligne, sizeof(double) * static_cast<size_t>(nb));
  return hn::Load(d, lanes);
#else
  return hn::MaskedLoad(hn::FirstN(d, static_cast<size_t>(nb)), d, ligne);
#endif
}

// Values of units 1 to nb into elements 1 to nb of a record row.
template <class D, class C>
HWY_INLINE void ranger_couche(D d, double *ligne, const C &valeurs, int nb) {
  const int N = static_cast<int>(hn::Lanes(d));
  for (int v = 0; v < nb; v += N)
    ranger(d, ligne + 1 + v, valeurs.lire(d, v), nb - v);
}

// Units of hidden layer 1 whose sums sent back run through WT: all of them, or, where
// the layer's last vector holds two units alone (NB_C1 mod N = 2, N >= 4 lanes of a fixed
// width: units 9 and 10 in AVX2's and AVX-512's), the units before those two, which are
// paired (paires_retour): through WT they would take as many vector operations as eight
// units for the two.
template <class D> constexpr int unites_par_WT() {
#if HWY_HAVE_SCALABLE
  return NB_C1;
#else
  constexpr int N = static_cast<int>(hn::MaxLanes(D()));
  return N >= 4 && NB_C1 % N == 2 ? NB_C1 - 2 : NB_C1;
#endif
}

// v, of the lanes of a narrower vector, in the first lanes of a vector of d, the others
// 0.0.
template <class D, class V> HWY_INLINE hn::Vec<D> etendre(D d, V v) {
  if constexpr (hn::MaxLanes(D()) == hn::MaxLanes(hn::DFromV<V>())) {
    return v;
  } else {
    const hn::Half<D> dh;
    return hn::ZeroExtendVector(d, etendre(dh, v));
  }
}

#if !HWY_HAVE_SCALABLE
// somme_retour1 of the paired units u = V1 + 1 and V1 + 2 (9 and 10) of the K records:
// retour2[j][u] = W[u][j] * delta2[j] along the rows W of the two, before this step's
// change, then the two sums j from 1 up as one vector of two lanes, the records' chains
// side by side. The products of the two rows are interleaved so that each j gives one
// pair (u, u + 1): InterleaveLower of a vector of j holds, block by block, the pairs of
// its even lanes, InterleaveUpper those of its odd ones. Writes the pairs into
// r[a]->retour2 where the step writes the trace (TRACE).
template <int K, bool TRACE, class D, class V>
HWY_INLINE void paires_retour(D d, const Poids<D> p[], V c[], Reseau *const r[]) {
  constexpr int N = static_cast<int>(hn::MaxLanes(D()));
  constexpr int V1 = unites_par_WT<D>();
  const hn::CappedTag<double, 2> d2;
  HWY_ALIGN double paires[K][2][P];
  hn::Vec<decltype(d2)> s[K];
  for (int a = 0; a < K; a++) {
    for (int v = 0; v < NB_C2; v += N) {
      const auto delta2 = c[a].delta2.lire(d, v);
      const auto r1 = hn::Mul(hn::Load(d, p[a].W[V1] + v), delta2);
      const auto r2 = hn::Mul(hn::Load(d, p[a].W[V1 + 1] + v), delta2);
      hn::Store(hn::InterleaveLower(d, r1, r2), d, paires[a][0] + v);
      hn::Store(hn::InterleaveUpper(d, r1, r2), d, paires[a][1] + v);
    }
    s[a] = hn::Zero(d2);
  }
  for (int j = 0; j < NB_C2; j++)
    for (int a = 0; a < K; a++) {
      const auto paire = hn::Load(d2, paires[a][j % 2] + (j / N) * N + 2 * ((j % N) / 2));
      s[a] = hn::Add(s[a], paire);
      if (TRACE)
        hn::StoreU(paire, d2, r[a]->retour2[j + 1] + 1 + V1);
    }
  for (int a = 0; a < K; a++)
    c[a].somme_retour1.ecrire(d, V1, etendre(d, s[a]));
}
#endif

// Which step of the epoch a step is: one before the last (milieu), whose weights' changes
// stay in the rows; the last, which writes the record's trace fields and its weights
// after the change (trace); or the last writing only the record's weights after the
// change, the rows keeping those before it (poids).
enum class Fin { milieu, trace, poids };

// Hidden layer 1's sums of record a on input x, (M * x) + 0.0, into somme1[a].
template <int K, class D>
HWY_INLINE void sommes_couche1(D d, const Poids<D> p[], double x, Couche<D> somme1[]) {
  const int N = static_cast<int>(hn::Lanes(d));
  const auto v_x = hn::Set(d, x);
  for (int a = 0; a < K; a++)
    for (int v = 0; v < NB_C1; v += N)
      somme1[a].ecrire(d, v, hn::Add(hn::Mul(p[a].M.lire(d, v), v_x), hn::Zero(d)));
}

// One online step on input x, target y of K records side by side, record a on the
// weights p[a] with rate eta[a], its hidden-1 sums somme1[a] formed (sommes_couche1):
// each block of the step is issued for record 0, then record 1, ..., so that the core
// overlaps their chains, and each record's operations keep their own order, those of
// the step of one record alone. Writes r[a] as FIN says; erreur_totale of record a in
// erreurs[a]. One record alone, whose chain is the step's, carries its sums from one
// step to the next: a step before the last (Fin::milieu) leaves in somme1[0] the next
// step's, on input x_suivant, from M just changed, in registers rather than through M's
// row. Records side by side form theirs from M's rows as a step starts, their chains
// overlapping.
// With ATTENTE, the previous step's change of the rows W is still to be added.
template <int K, Fin FIN, bool ATTENTE, class D>
HWY_INLINE void pas(D d, Poids<D> p[], const double eta[], double x, double y, double x_suivant,
                    Couche<D> somme1[], Reseau *const r[], double erreurs[]) {
  constexpr bool TRACE = FIN == Fin::trace;
  constexpr bool POIDS = FIN == Fin::poids;
  const int N = static_cast<int>(hn::Lanes(d));
  Valeurs<D, (K >= 2)> c[K]; // this step's values, dead once it ends
  using V = Valeurs<D, (K >= 2)>;
  const auto zero = hn::Zero(d);

  // Hidden layer 1: somme1 = (M * x) + 0.0 (carried, for one record), then its sigmoid.
  const auto v_x = hn::Set(d, x);
  for (int a = 0; a < K; a++)
    for (int v = 0; v < NB_C1; v += N)
      c[a].somme1.ecrire(
          d, v, K == 1 ? somme1[a].lire(d, v) : hn::Add(hn::Mul(p[a].M.lire(d, v), v_x), zero));
  sigmoides_couche1<K>(d, c);

  // somme2[j] for the vectors of j, i from 1 up: independent chains of ten additions,
  // each (W[i][j] * sortie1[i]) + s, sortie1[i] broadcast from its register; the
  // records' and the vectors' chains advance together, one i at a time, so that the core
  // overlaps them. The previous step's change of row W[i], the same
  // W + (eta * sortie1) * delta2 as the reference, goes in just before the row is read.
  Couche<D> *s2[K];
  typename V::Diffusees *o2[K];
  for (int a = 0; a < K; a++) {
    for (int v = 0; v < NB_C2; v += N)
      c[a].somme2.ecrire(d, v, zero);
    s2[a] = &c[a].somme2;
    o2[a] = &c[a].sortie2;
  }
  for (int i = 0; i < NB_C1; i++)
    for (int a = 0; a < K; a++) {
      Poids<D> &q = p[a];
      const auto b = c[a].sortie1.diffuser(d, i);
      for (int v = 0; v < NB_C2; v += N) {
        auto w = hn::Load(d, q.W[i] + v);
        if (ATTENTE) {
          w = hn::Add(w, hn::Mul(hn::Set(d, q.facteur1[i]), hn::Load(d, q.delta2 + v)));
          hn::Store(w, d, q.W[i] + v);
        }
        c[a].somme2.ecrire(d, v, hn::Add(hn::Mul(w, b), c[a].somme2.lire(d, v)));
      }
    }
  sigmoides<K, NB_C2>(d, s2, o2);

  // The output's sum is one sum: its products side by side, its additions in order,
  // j from 1 up.
  double somme3[K], sortie3[K], erreur[K], derivee3[K], delta3[K];
  HWY_ALIGN Ligne termes[K];
  for (int a = 0; a < K; a++) {
    for (int v = 0; v < NB_C2; v += N)
      hn::Store(hn::Mul(hn::Load(d, p[a].Z + v), c[a].sortie2.lire(d, v)), d, termes[a] + v);
    somme3[a] = 0.0;
  }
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

  // Output layer and hidden layer 2; Z sends back before it changes (POIDS: the new Z
  // into a row of its own, for the record).
  HWY_ALIGN Ligne z_apres[K];
  for (int a = 0; a < K; a++) {
    const auto v_eta = hn::Set(d, eta[a]);
    const auto v_delta3 = hn::Set(d, delta3[a]);
    V &t = c[a];
    for (int v = 0; v < NB_C2; v += N) {
      const auto z = hn::Load(d, p[a].Z + v);
      const auto o = t.sortie2.lire(d, v);
      const auto retour3 = hn::Mul(z, v_delta3);
      const auto delta_Z = hn::Mul(hn::Mul(v_eta, o), v_delta3);
      hn::Store(hn::Add(z, delta_Z), d, POIDS ? z_apres[a] + v : p[a].Z + v);
      const auto derivee2 = derivee(d, o);
      const auto somme_retour2 = hn::Add(zero, retour3);
      const auto delta2 = hn::Mul(derivee2, somme_retour2);
      t.delta2.ecrire(d, v, delta2);
      if (TRACE) {
        Reseau *e = r[a];
        ranger(d, e->retour3[1] + 1 + v, retour3, NB_C2 - v);
        hn::Store(delta_Z, d, t.delta_Z + v);
        ranger(d, e->derivee2 + 1 + v, derivee2, NB_C2 - v);
        ranger(d, e->somme_retour2 + 1 + v, somme_retour2, NB_C2 - v);
        ranger(d, e->delta2 + 1 + v, delta2, NB_C2 - v);
      }
    }
  }

  // somme_retour1[i] for the vectors of i, j from 1 up, the records' and the vectors'
  // chains side by side, through WT before this step's change, which goes in as soon as
  // the row has been read (the last step's does not: WT is not read again). Where units 9
  // and 10 are paired (PAIRES), WT serves units 1 to V1 alone.
  constexpr int V1 = unites_par_WT<D>();
  for (int a = 0; a < K; a++) {
    const auto v_eta = hn::Set(d, eta[a]);
    for (int v = 0; v < NB_C1; v += N) {
      hn::Store(hn::Mul(v_eta, c[a].sortie1.lire(d, v)), d, c[a].facteur1 + v);
      c[a].somme_retour1.ecrire(d, v, zero);
    }
  }
  for (int j = 0; j < NB_C2; j++)
    for (int a = 0; a < K; a++) {
      Poids<D> &q = p[a];
      V &t = c[a];
      const auto d2 = t.delta2.diffuser(d, j);
      for (int v = 0; v < V1; v += N) {
        const auto w = hn::Load(d, q.WT[j] + v);
        const auto retour2 = hn::Mul(w, d2);
        t.somme_retour1.ecrire(d, v, hn::Add(t.somme_retour1.lire(d, v), retour2));
        if (TRACE)
          ranger(d, r[a]->retour2[j + 1] + 1 + v, retour2, V1 - v);
        else if (!POIDS)
          hn::Store(hn::Add(w, hn::Mul(hn::Load(d, t.facteur1 + v), d2)), d, q.WT[j] + v);
      }
    }
#if !HWY_HAVE_SCALABLE
  if constexpr (V1 < NB_C1)
    paires_retour<K, TRACE>(d, p, c, r);
#endif

  // Hidden layer 1 and the input weights: the next step's forward pass waits on M
  // (POIDS: the new M straight into the record).
  const auto v_x_suivant = hn::Set(d, x_suivant);
  for (int a = 0; a < K; a++) {
    Poids<D> &q = p[a];
    V &t = c[a];
    const auto facteur_entree = hn::Set(d, eta[a] * x);
    for (int v = 0; v < NB_C1; v += N) {
      const auto derivee1 = derivee(d, t.sortie1.lire(d, v));
      const auto delta1 = hn::Mul(derivee1, t.somme_retour1.lire(d, v));
      const auto delta_M = hn::Mul(facteur_entree, delta1);
      const auto m = hn::Add(q.M.lire(d, v), delta_M);
      if (POIDS)
        ranger(d, r[a]->M[1] + 1 + v, m, NB_C1 - v);
      else
        q.M.ecrire(d, v, m);
      if (K == 1 && FIN == Fin::milieu)
        somme1[a].ecrire(d, v, hn::Add(hn::Mul(m, v_x_suivant), zero));
      if (TRACE) {
        Reseau *e = r[a];
        ranger(d, e->derivee1 + 1 + v, derivee1, NB_C1 - v);
        ranger(d, e->somme_retour1 + 1 + v, t.somme_retour1.lire(d, v), NB_C1 - v);
        ranger(d, e->delta1 + 1 + v, delta1, NB_C1 - v);
        ranger(d, e->delta_M[1] + 1 + v, delta_M, NB_C1 - v);
      }
    }

    // The change of the rows W, the product (eta * sortie1[i]) * delta2[j] that WT took
    // above: left to the next step's forward pass, or, in the last step, added here for
    // its trace and the record (TRACE), or for the record alone (POIDS: the rows keep W
    // before the change).
    if (TRACE || POIDS) {
      for (int i = 0; i < NB_C1; i++) {
        const auto f = hn::Set(d, t.facteur1[i]);
        for (int v = 0; v < NB_C2; v += N) {
          const auto delta_W = hn::Mul(f, t.delta2.lire(d, v));
          const auto w = hn::Add(hn::Load(d, q.W[i] + v), delta_W);
          if (POIDS) {
            ranger(d, r[a]->W[i + 1] + 1 + v, w, NB_C2 - v);
          } else {
            hn::Store(w, d, q.W[i] + v);
            ranger(d, r[a]->delta_W[i + 1] + 1 + v, delta_W, NB_C2 - v);
          }
        }
      }
      if (POIDS)
        for (int j = 1; j <= NB_C2; j++)
          r[a]->Z[j][1] = z_apres[a][j - 1];
    } else {
      for (int v = 0; v < NB_C1; v += N)
        hn::Store(hn::Load(d, t.facteur1 + v), d, q.facteur1 + v);
      for (int v = 0; v < NB_C2; v += N)
        hn::Store(t.delta2.lire(d, v), d, q.delta2 + v);
    }
  }

  if (TRACE)
    for (int a = 0; a < K; a++) {
      Reseau *t = r[a];
      const V &v = c[a];
      ranger_couche(d, t->somme1, v.somme1, NB_C1);
      ranger_couche(d, t->sortie1, v.sortie1, NB_C1);
      ranger_couche(d, t->somme2, v.somme2, NB_C2);
      ranger_couche(d, t->sortie2, v.sortie2, NB_C2);
      for (int j = 1; j <= NB_C2; j++)
        t->delta_Z[j][1] = v.delta_Z[j - 1];
      t->entree[1] = x;
      t->cible[1] = y;
      t->somme3[1] = somme3[a];
      t->sortie3[1] = sortie3[a];
      t->erreur[1] = erreur[a];
      t->erreur_totale = erreurs[a];
      t->derivee3[1] = derivee3[a];
      t->delta3[1] = delta3[a];
    }
}

// Elements nb to P - 1 of a row 0.0.
HWY_INLINE void finir(Ligne &ligne, int nb) {
  memset(ligne + nb, 0, sizeof(double) * static_cast<size_t>(P - nb));
}

// The N x N block of vectors l[0..N-1] transposed into t: lane m of t[n] = lane n of
// l[m], values only moved. N a power of two: log2(N) rounds, each putting the even lanes
// of a pair of vectors in one and their odd lanes in the other; the element at row i,
// column j has its index's bits (those of i, then those of j) turned by one place at
// each round, by N rounds' worth of bits in all.
template <class D> HWY_INLINE void transposer(D d, hn::Vec<D> l[], hn::Vec<D> t[]) {
  constexpr int N = static_cast<int>(hn::MaxLanes(D()));
  static_assert((N & (N - 1)) == 0, "a power of two lanes");
  for (int n = 0; n < N; n++)
    t[n] = l[n];
  for (int tour = 1; tour < N; tour *= 2) {
    hn::Vec<D> u[N];
    for (int k = 0; k < N / 2; k++) {
      u[k] = hn::ConcatEven(d, t[2 * k + 1], t[2 * k]);
      u[k + N / 2] = hn::ConcatOdd(d, t[2 * k + 1], t[2 * k]);
    }
    for (int n = 0; n < N; n++)
      t[n] = u[n];
  }
}

// The weights of r into rows, the spare elements 0.0. The rows of the change left to the
// next step are written before they are read. WT is the transpose of W: on a target of
// a fixed width, by blocks of N x N lanes of the rows W just made (rows past unit
// NB_C1 0.0, which are WT's spare lanes); on SVE, whose lane count need not be a power
// of two, by scalar moves.
template <class D> void charger_poids(D d, Poids<D> &p, const Reseau *r) {
  const int N = static_cast<int>(hn::Lanes(d));
  for (int v = 0; v < NB_C1; v += N)
    p.M.ecrire(d, v, charger(d, r->M[1] + 1 + v, NB_C1 - v));
  for (int i = 1; i <= NB_C1; i++)
    for (int v = 0; v < P; v += N)
      hn::Store(charger(d, r->W[i] + 1 + v, NB_C2 > v ? NB_C2 - v : 0), d, p.W[i - 1] + v);
#if HWY_HAVE_SCALABLE
  for (int j = 1; j <= NB_C2; j++) {
    for (int i = 1; i <= NB_C1; i++)
      p.WT[j - 1][i - 1] = r->W[i][j];
    finir(p.WT[j - 1], NB_C1);
  }
#else
  constexpr int L = static_cast<int>(hn::MaxLanes(D()));
  for (int u = 0; u < unites_par_WT<D>(); u += L)
    for (int v = 0; v < NB_C2; v += L) {
      hn::Vec<D> lignes[L], colonnes[L];
      for (int n = 0; n < L; n++)
        lignes[n] = u + n < NB_C1 ? hn::Load(d, p.W[u + n] + v) : hn::Zero(d);
      transposer(d, lignes, colonnes);
      for (int n = 0; n < L && v + n < NB_C2; n++)
        hn::Store(colonnes[n], d, p.WT[v + n] + u);
    }
#endif
  for (int j = 1; j <= NB_C2; j++)
    p.Z[j - 1] = r->Z[j][1];
  finir(p.Z, NB_C2);
}

// The reverse, for M, W and Z, into a record or the weights of one (R: Reseau or
// PoidsReseau, the same shapes).
template <class D, class R> void ranger_poids(D d, R *r, const Poids<D> &p) {
  ranger_couche(d, r->M[1], p.M, NB_C1);
  for (int i = 1; i <= NB_C1; i++)
    memcpy(r->W[i] + 1, p.W[i - 1], sizeof(double) * NB_C2);
  for (int j = 1; j <= NB_C2; j++)
    r->Z[j][1] = p.Z[j - 1];
}

// One epoch of the K records r[0..K-1], step by step side by side, in vectors of
// CappedTag<double, LARGEUR>, its sum in sommes[a]. nb_exemples >= 1. The first step has
// no change left by a previous one (ATTENTE false); the last (FIN):
// - Fin::trace: what the epoch of each alone does to the record, trace included;
// - Fin::poids: M, W and Z of the record after the epoch, nothing else of it, and where
//   record a's mean is below bornes[a], its weights before the last step into avant[a],
//   the rows' own then. Returns those records, bit a for record a.
template <int K, size_t LARGEUR, Fin FIN>
unsigned epoques_ensemble(Reseau *const r[], const double x[], const double y[], int nb_exemples,
                          const double bornes[], PoidsReseau *const avant[], double sommes[]) {
  const hn::CappedTag<double, LARGEUR> d;
  using D = hn::CappedTag<double, LARGEUR>;
  Poids<D> p[K];
  // The sums in locals: sommes may alias nothing the steps store, but the compiler
  // cannot know it.
  double eta[K], erreurs[K], somme[K];
  for (int a = 0; a < K; a++) {
    charger_poids(d, p[a], r[a]);
    eta[a] = r[a]->eta;
    somme[a] = 0.0;
  }
  Couche<D> somme1[K];
  sommes_couche1<K>(d, p, x[1], somme1);
  const int n = nb_exemples;
  if (n == 1)
    pas<K, FIN, false>(d, p, eta, x[1], y[1], 0.0, somme1, r, erreurs);
  else {
    pas<K, Fin::milieu, false>(d, p, eta, x[1], y[1], x[2], somme1, r, erreurs);
    for (int a = 0; a < K; a++)
      somme[a] = somme[a] + fabs(erreurs[a]);
    for (int s = 2; s < n; s++) {
      pas<K, Fin::milieu, true>(d, p, eta, x[s], y[s], x[s + 1], somme1, r, erreurs);
      for (int a = 0; a < K; a++)
        somme[a] = somme[a] + fabs(erreurs[a]);
    }
    pas<K, FIN, true>(d, p, eta, x[n], y[n], 0.0, somme1, r, erreurs);
  }
  unsigned gardees = 0;
  for (int a = 0; a < K; a++) {
    sommes[a] = somme[a] + fabs(erreurs[a]);
    if (FIN == Fin::trace) {
      ranger_poids(d, r[a], p[a]);
    } else if (sommes[a] / static_cast<double>(nb_exemples) < bornes[a]) {
      ranger_poids(d, avant[a], p[a]);
      gardees |= 1u << a;
    }
  }
  return gardees;
}

// The epoch of one record r, its sum returned; 0.0 and r untouched when nb_exemples < 1.
template <size_t LARGEUR>
double epoque_seule(Reseau *r, const double x[], const double y[], int nb_exemples) {
  double somme = 0.0;
  if (nb_exemples >= 1)
    epoques_ensemble<1, LARGEUR, Fin::trace>(&r, x, y, nb_exemples, nullptr, nullptr, &somme);
  return somme;
}

} // namespace

double epoque_une(Reseau *r, const double x[], const double y[], int nb_exemples) {
  return epoque_seule<16>(r, x, y, nb_exemples);
}

double epoque_deux_voies(Reseau *r, const double x[], const double y[], int nb_exemples) {
  return epoque_seule<2>(r, x, y, nb_exemples);
}

// G = cote_a_cote() records at a time, then those left together.
unsigned epoques(Reseau *const r[], int k, const double x[], const double y[], int nb_exemples,
                 const double bornes[], PoidsReseau *const avant[], double sommes[]) {
  const int g = cote_a_cote();
  unsigned gardees = 0;
  int a = 0;
  for (; k - a >= 3 && g >= 3; a += 3)
    gardees |= epoques_ensemble<3, 16, Fin::poids>(r + a, x, y, nb_exemples, bornes + a, avant + a,
                                                   sommes + a)
               << a;
  for (; k - a >= 2 && g >= 2; a += 2)
    gardees |= epoques_ensemble<2, 16, Fin::poids>(r + a, x, y, nb_exemples, bornes + a, avant + a,
                                                   sommes + a)
               << a;
  for (; a < k; a++)
    gardees |= epoques_ensemble<1, 16, Fin::poids>(r + a, x, y, nb_exemples, bornes + a, avant + a,
                                                   sommes + a)
               << a;
  return gardees;
}

int cote_a_cote() {
  const hn::CappedTag<double, 16> d;
  const size_t n = hn::Lanes(d);
  return n >= 8 ? 3 : n >= 4 ? 2 : 1;
}

} // namespace HWY_NAMESPACE
} // namespace cosinus
HWY_AFTER_NAMESPACE();
