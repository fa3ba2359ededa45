// The epoch of the attempt lanes (noyaux/noyau_essais.h), written once with Highway and
// compiled once per target of CMakeLists.txt's table, with its flags (Highway's static
// target is that target, whose namespace holds it): the lanes in blocks of Lanes(d),
// each block one vector, in place on their state. Lane n holds attempt n's value of
// every scalar of one online step, so one vector operation does the same scalar
// operation for the attempts of a block at once.
//
// Why each lane gets exactly the bits of one attempt trained alone: every lane rounds
// as the scalar operation does, no product is fused into a sum (-ffp-contract=off, and
// no MulAdd here), the lanes' exp gives the platform's exp of the negated sum, every sum
// starts at 0.0 and takes its terms in the reference's order, every product of three
// factors is formed left to right. The lanes without an attempt copy lane 0 at the
// start and so compute what it computes; what they compute is never read.
//
// The step's loops over units stay loops, one unit a turn (the sigmoids, the output's
// sum, the rows of W forward and back), their values through rows of lanes in memory:
// the core overlaps the turns, and the step's code is a fraction of what the units
// unrolled make (the exps of its 26 units alone were most of that). Over the hidden-2
// units the loops are unrolled, so that their sums and delta2 stay in registers (Unites:
// an array of vectors, rows on SVE, whose vectors have no size known to the compiler).
#include "exp/exp_voies-inl.h"
#include "noyaux/noyau_cible.h"
#include "noyaux/noyau_essais.h"
#include "reseau/reseau.h"

#include <hwy/highway.h>

#include <stddef.h>
#include <stdint.h>

HWY_BEFORE_NAMESPACE();
namespace cosinus {
namespace HWY_NAMESPACE {

static_assert(NB_ENTREES == 1 && NB_SORTIES == 1, "a sample is one input and one target");

using Ligne = double[NB_VOIES]; // one value of every lane of a block (Lanes(d) used)

// One value of every lane of a block for units 1 to N - 1 (index 0 unused), in registers
// where the loops over them are unrolled.
#if HWY_HAVE_SCALABLE
template <class D, int N> struct Unites {
  HWY_ALIGN Ligne ligne[N];
  HWY_INLINE hn::Vec<D> lire(D d, int a) const {
    return hn::Load(d, ligne[a]);
  }
  HWY_INLINE void ecrire(D d, int a, hn::Vec<D> v) {
    hn::Store(v, d, ligne[a]);
  }
};
#else
template <class D, int N> struct Unites {
  hn::Vec<D> v[N];
  // Written out, so that it is compiled for the target: GCC builds an implicit one
  // without the target's options, and then may not inline the vectors' own (NEON).
  HWY_INLINE Unites() {}
  HWY_INLINE hn::Vec<D> lire(D, int a) const {
    return v[a];
  }
  HWY_INLINE void ecrire(D, int a, hn::Vec<D> x) {
    v[a] = x;
  }
};
#endif

// (1.0 - y) * y, the difference first.
template <class D> static HWY_INLINE hn::Vec<D> derivee(D d, hn::Vec<D> y) {
  return hn::Mul(hn::Sub(hn::Set(d, 1.0), y), y);
}

// sigmoide from e = exp(-somme): 1.0 / (e + 1.0).
template <class D> static HWY_INLINE hn::Vec<D> sigmoide_de(D d, hn::Vec<D> e) {
  const auto un = hn::Set(d, 1.0);
  return hn::Div(un, hn::Add(e, un));
}

// sortie[a] = 1.0 / (exp(-somme[a]) + 1.0) in each lane, for a = 1..N-1, rows of lanes:
// every unit through the exp's fast path, then one test for the lanes in use off it; in
// that rare case the units with such a lane are taken again through the whole exp,
// which gives the same bits in the lanes on the fast path.
template <class D, int N>
static HWY_INLINE void sigmoides(D d, const Ligne somme[], Ligne sortie[], hn::Mask<D> utiles) {
  auto lentes = hn::MaskFromVec(hn::Zero(d));
#pragma GCC unroll 1
  for (int a = 1; a < N; a++)
    hn::Store(sigmoide_de(d, exp_rapide<true>(d, hn::Load(d, somme[a]), &lentes)), d, sortie[a]);
  if (HWY_UNLIKELY(!hn::AllFalse(d, lentes))) {
    for (int a = 1; a < N; a++) {
      const auto s = hn::Load(d, somme[a]);
      if (!hn::AllFalse(d, exp_lentes(d, s, utiles)))
        hn::Store(sigmoide_de(d, exp_signe<true>(d, s, utiles)), d, sortie[a]);
    }
  }
}

// Hidden-2 units in the first of the two passes of sommes_couche2.
constexpr int MOITIE = (NB_C2 + 1) / 2;

// somme2[j] for the hidden-2 units J0 to J1: the sums of a pass advance side by side
// along the rows of W, each (W[i][j] * sortie1[i]) + s from 0.0 in ascending i. Half of
// the units a pass, so that their sums stay in registers on targets of 16 vector registers
// too.
template <int J0, int J1, class D>
static HWY_INLINE void sommes_couche2(D d, const PoidsVoies &p, size_t o, const Ligne sortie1[],
                                      Ligne somme2[]) {
  using V = hn::Vec<D>;
  Unites<D, NB_C2 + 1> sommes;
#pragma GCC unroll 16
  for (int j = J0; j <= J1; j++)
    sommes.ecrire(d, j, hn::Zero(d));
#pragma GCC unroll 1
  for (int i = 1; i <= NB_C1; i++) {
    const V s1 = hn::Load(d, sortie1[i]);
#pragma GCC unroll 16
    for (int j = J0; j <= J1; j++)
      sommes.ecrire(d, j, hn::Add(hn::Mul(hn::Load(d, p.W[i][j] + o), s1), sommes.lire(d, j)));
  }
#pragma GCC unroll 16
  for (int j = J0; j <= J1; j++)
    hn::Store(sommes.lire(d, j), d, somme2[j]);
}

// What a step of one block needs beside its weights.
struct Bloc {
  size_t premiere; // the block's first lane
  double x, y;     // the sample
  double nb_exemples;
};

// One online step of the block's attempts on the sample (x, y), with the weights of the
// state changed in place: propagation, calcul_erreur, then retropropagation; fabs of
// each lane's erreur_totale added to *somme. With DERNIER (the epoch's last step), the
// mean of the epoch, *somme / nb_exemples, is known once the error is: the lanes where it
// is below bornes get their weights before this step's change stored into gardes, read
// as the change reads them, and the rate into eta_gardes; *garder receives those lanes.
template <bool DERNIER, class D>
static HWY_INLINE void pas(D d, EssaisVoies *v, const Bloc &b, hn::Vec<D> eta, hn::Mask<D> utiles,
                           hn::Vec<D> *somme, hn::Vec<D> bornes, hn::Mask<D> *garder) {
  using V = hn::Vec<D>;
  const size_t o = b.premiere;
  PoidsVoies &p = v->poids;
  PoidsVoies &g = v->gardes;
  const V zero = hn::Zero(d);
  const V entree = hn::Set(d, b.x);
  const V cible = hn::Set(d, b.y);
  HWY_ALIGN Ligne somme1[NB_C1 + 1], sortie1[NB_C1 + 1];
  HWY_ALIGN Ligne somme2[NB_C2 + 1], sortie2[NB_C2 + 1];

  // propagation, hidden layer 1: somme1[i] = (M[1][i] * entree[1]) + 0.0, then
  // sortie1[i] = sigmoide(somme1[i]).
#pragma GCC unroll 1
  for (int i = 1; i <= NB_C1; i++)
    hn::Store(hn::Add(hn::Mul(hn::Load(d, p.M[1][i] + o), entree), zero), d, somme1[i]);
  sigmoides<D, NB_C1 + 1>(d, somme1, sortie1, utiles);

  // propagation, hidden layer 2: somme2[j] = sum over i ascending of
  // (W[i][j] * sortie1[i]) + s from 0.0; the fifteen sums advance side by side along the
  // rows of W, each still in ascending i.
  sommes_couche2<1, MOITIE>(d, p, o, sortie1, somme2);
  sommes_couche2<MOITIE + 1, NB_C2>(d, p, o, sortie1, somme2);
  sigmoides<D, NB_C2 + 1>(d, somme2, sortie2, utiles);

  // propagation, output: somme3 = sum over j ascending of (Z[j][1] * sortie2[j]) + s,
  // then sortie3 = sigmoide(somme3).
  V s3 = zero;
#pragma GCC unroll 1
  for (int j = 1; j <= NB_C2; j++)
    s3 = hn::Add(hn::Mul(hn::Load(d, p.Z[j][1] + o), hn::Load(d, sortie2[j])), s3);
  const V o3 = sigmoide_de(d, exp_signe<true>(d, s3, utiles));

  // calcul_erreur: erreur = cible - sortie3; erreur_totale = 0.0 + erreur. The epoch's
  // sum takes its fabs, sample after sample.
  const V erreur = hn::Sub(cible, o3);
  const V erreur_totale = hn::Add(zero, erreur);
  *somme = hn::Add(*somme, hn::Abs(erreur_totale)); // fabs: the sign bit cleared

  // The epoch's last step: the mean as the end of an epoch forms it, somme / 17.0,
  // compared with < as the best rule does.
  auto garde = hn::MaskFromVec(zero);
  if constexpr (DERNIER) {
    const V moyenne = hn::Div(*somme, hn::Set(d, b.nb_exemples));
    garde = hn::And(utiles, hn::Lt(moyenne, bornes));
    *garder = garde;
    hn::BlendedStore(eta, garde, d, v->eta_gardes + o);
  }

  // retropropagation steps 1-2: delta3 = ((1 - sortie3) * sortie3) * erreur.
  const V delta3 = hn::Mul(derivee(d, o3), erreur);

  // Steps 3-8, for each hidden-2 unit j: retour3 = Z[j][1] * delta3 from Z before its
  // change; Z[j][1] = Z[j][1] + (eta * sortie2[j]) * delta3; somme_retour2 = 0.0 +
  // retour3; delta2[j] = derivee2[j] * somme_retour2.
  Unites<D, NB_C2 + 1> delta2;
#pragma GCC unroll 16
  for (int j = 1; j <= NB_C2; j++) {
    const V z = hn::Load(d, p.Z[j][1] + o);
    if constexpr (DERNIER)
      hn::BlendedStore(z, garde, d, g.Z[j][1] + o);
    const V s2 = hn::Load(d, sortie2[j]);
    const V retour3 = hn::Mul(z, delta3);
    hn::Store(hn::Add(z, hn::Mul(hn::Mul(eta, s2), delta3)), d, p.Z[j][1] + o);
    const V somme_retour2 = hn::Add(zero, retour3);
    delta2.ecrire(d, j, hn::Mul(derivee(d, s2), somme_retour2));
  }

  // Steps 9-16 in one pass over W, row i after row i: retour2[j][i] = W[i][j] * delta2[j]
  // from W before its change, summed from 0.0 in ascending j into somme_retour1[i], and
  // the change W[i][j] = W[i][j] + (eta * sortie1[i]) * delta2[j], which nothing in this
  // step reads again; then delta1[i] = derivee1[i] * somme_retour1[i] and M[1][i] =
  // M[1][i] + (eta * entree[1]) * delta1[i]. Unit i reads only its own row of W, its own
  // output and the finished delta2.
  const V eta_entree = hn::Mul(eta, entree);
#pragma GCC unroll 1
  for (int i = 1; i <= NB_C1; i++) {
    const V s1 = hn::Load(d, sortie1[i]);
    const V eta_sortie1 = hn::Mul(eta, s1);
    V somme_retour1 = zero;
#pragma GCC unroll 16
    for (int j = 1; j <= NB_C2; j++) {
      const V w = hn::Load(d, p.W[i][j] + o);
      if constexpr (DERNIER)
        hn::BlendedStore(w, garde, d, g.W[i][j] + o);
      somme_retour1 = hn::Add(somme_retour1, hn::Mul(w, delta2.lire(d, j)));
      hn::Store(hn::Add(w, hn::Mul(eta_sortie1, delta2.lire(d, j))), d, p.W[i][j] + o);
    }
    const V delta1 = hn::Mul(derivee(d, s1), somme_retour1);
    const V m = hn::Load(d, p.M[1][i] + o);
    if constexpr (DERNIER)
      hn::BlendedStore(m, garde, d, g.M[1][i] + o);
    hn::Store(hn::Add(m, hn::Mul(eta_entree, delta1)), d, p.M[1][i] + o);
  }
}

// The epoch of the block of lanes premiere .. premiere + Lanes(d) - 1 (those from v->nb
// spare); its kept lanes as bits from bit 0.
template <class D>
static HWY_INLINE unsigned epoque_bloc(D d, EssaisVoies *v, size_t premiere, const double x[],
                                       const double y[], int nb_exemples, const double bornes[],
                                       double sommes[]) {
  using V = hn::Vec<D>;
  const size_t nb = static_cast<size_t>(v->nb) - premiere;
  const auto utiles = hn::FirstN(d, nb);
  // The spare lanes' rate is lane 0's, as their weights were at the start; their bound
  // 0.0, never kept.
  const V eta = hn::IfThenElse(utiles, hn::Load(d, v->eta + premiere), hn::Set(d, v->eta[0]));
  HWY_ALIGN Ligne limites = {};
  for (size_t n = 0; n < nb && n < hn::Lanes(d); n++)
    limites[n] = bornes[premiere + n];
  const V bornes_bloc = hn::Load(d, limites);

  // somme = somme + fabs(erreur_totale) from 0.0, sample by sample.
  V somme = hn::Zero(d);
  auto garder = hn::MaskFromVec(somme);
  Bloc b = {premiere, 0.0, 0.0, static_cast<double>(nb_exemples)};
  for (int s = 1; s < nb_exemples; s++) {
    b.x = x[s];
    b.y = y[s];
    pas<false>(d, v, b, eta, utiles, &somme, bornes_bloc, &garder);
  }
  b.x = x[nb_exemples];
  b.y = y[nb_exemples];
  pas<true>(d, v, b, eta, utiles, &somme, bornes_bloc, &garder);

  HWY_ALIGN Ligne ligne;
  hn::Store(somme, d, ligne);
  for (size_t n = 0; n < nb && n < hn::Lanes(d); n++)
    sommes[premiere + n] = ligne[n];
  uint8_t bits[8] = {};
  hn::StoreMaskBits(d, garder, bits);
  return bits[0];
}

template <class D>
static HWY_INLINE unsigned epoque_blocs(D d, EssaisVoies *v, const double x[], const double y[],
                                        int nb_exemples, const double bornes[], double sommes[]) {
  unsigned gardees = 0;
  for (size_t premiere = 0; premiere < static_cast<size_t>(v->nb); premiere += hn::Lanes(d))
    gardees |= epoque_bloc(d, v, premiere, x, y, nb_exemples, bornes, sommes) << premiere;
  return gardees;
}

unsigned epoque_voies(EssaisVoies *v, const double *x, const double *y, int nb_exemples,
                      const double *bornes, double *sommes) {
  switch (v->largeur) {
  case 2:
    return epoque_blocs(hn::CappedTag<double, 2>(), v, x, y, nb_exemples, bornes, sommes);
  case 4:
    return epoque_blocs(hn::CappedTag<double, 4>(), v, x, y, nb_exemples, bornes, sommes);
  default:
    return epoque_blocs(hn::CappedTag<double, NB_VOIES>(), v, x, y, nb_exemples, bornes, sommes);
  }
}

int largeur_voies() {
  return static_cast<int>(hn::Lanes(hn::CappedTag<double, NB_VOIES>()));
}

} // namespace HWY_NAMESPACE
} // namespace cosinus
HWY_AFTER_NAMESPACE();
