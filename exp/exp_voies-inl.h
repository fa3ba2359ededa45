// glibc's exp, bit for bit, in every lane of a Highway vector of doubles, whatever
// Lanes(d) the target has: the operation sequence of glibc's table-driven exp, on the
// table of exp/table_exp.h. Written once with Highway's MulAdd, it is the build of glibc
// whose products the target's MulAdd treats alike:
//
//   k   = round(x N/ln2)                   ki = k as an integer, kd = k as a double
//   r   = MulAdd(kd, -ln2lo/N, MulAdd(kd, -ln2hi/N, x))
//   tmp = MulAdd(r2 * r2, MulAdd(r, C5, C4), MulAdd(MulAdd(r, C3, C2), r2, tail + r))
//   exp = MulAdd(scale, tmp, scale)        r2 = r * r, scale = bits of tab[2j+1] + (k << 45)
//
// with j = k mod 128 and tail = tab[2j].
// - Targets whose MulAdd is one fused operation (HWY_NATIVE_FMA: AVX2, AVX-512, NEON, SVE):
//   the builds that fuse those products into their sums, x86-64's FMA build
//   (__ieee754_exp_fma) and aarch64's.
// - Targets without (SSE4): Highway's MulAdd(a, b, c) is a * b rounded, then + c rounded,
//   which is glibc's C source as its builds for CPUs without FMA compile it (SSE2, AVX):
//   r = x + kd (-ln2hi/N) + kd (-ln2lo/N) and tmp = tail + r + r2 (C2 + r C3) +
//   r2 r2 (C4 + r C5) evaluated left to right, kd = x N/ln2 + shift, scale + scale tmp.
// The gate (exp/exp_garde.h) lets a target run only where glibc's exp is its kind.
//
// Where x N/ln2 lies at or next to a midpoint between two integers, the builds find k
// differently:
// - x86-64: kd = MulAdd(x, N/ln2, shift), shift = 1.5 * 2^52, rounds the product (exact
//   where fused, rounded first without) to the nearest integer, ties to even, read from
//   kd's low bits, then kd - shift;
// - aarch64: z = x * N/ln2 rounded, then rounded to an integer with ties away from zero
//   (frinta, fcvtas): here Round (ties to even) and the ties moved away from zero.
//
// Every lane is computed, whatever it holds: its index's low bits keep its read inside
// the table. A mask says which lanes' results are wanted: only those are ever sent to
// the slow path, the others' results are unspecified. The table is read by 128-bit
// loads of a lane's tail and scale together, where the vectors have a length fixed at
// compile time, and by the target's gathers where it is known only at run time (SVE);
// a caller whose chain runs through its exps may ask for permutes of the table's
// entries apart instead (table_exp_separee), which AVX-512's vectors do in fewer cycles
// and more operations.
// Lanes off glibc's fast path at its upper end (|x| >= 512, infinities and NaN) are
// recomputed by exp_scalaire. At its lower end, |x| < 2^-54 (zero among them: every
// hidden-1 sum of the sample x = 0), glibc returns 1.0 + x, and the fast path's
// operations give that very sum: k = 0, so r = x exactly and the table's entry 0 (tail
// 0, scale 1); the polynomial's terms in r^2 stay below half an ulp of r, so tmp = r;
// exp = 1 * r + 1. exp(-x) folds the negation into the first operations on x
// (NegMulAdd, MulSub): the real values rounded are those of the negated lane, so the
// bits are those of exp(-x). Valid only once the gate has opened.
//
// Included by a Highway file per target (foreach_target), or, for the static target, by
// a file compiled with that target's flags. Every routine here has internal linkage, as
// Highway's own operations: the same instantiation compiled in two files, one with the
// target's flags and one under Highway's target attributes, may pass its vectors in
// different ways, and must never stand in for the other at link time.
#if defined(EXP_EXP_VOIES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef EXP_EXP_VOIES_INL_H_
#undef EXP_EXP_VOIES_INL_H_
#else
#define EXP_EXP_VOIES_INL_H_
#endif

#include "exp/exp_scalaire.h"
#include "exp/table_exp.h"

#include <hwy/highway.h>

#include <stddef.h>
#include <stdint.h>

HWY_BEFORE_NAMESPACE();
namespace cosinus {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The lanes where x is off the fast path: |x| >= 512, infinities and NaN, that is the
// bits of |x| above those of the largest double below 512 (a biased exponent above 0x407;
// the bits of infinities and NaN are above every finite one's).
template <class D> static HWY_INLINE hn::Mask<D> exp_hors(D d, hn::Vec<D> x) {
  const hn::RebindToUnsigned<D> du;
  return hn::RebindMask(d, hn::Gt(hn::BitCast(du, hn::Abs(x)), hn::Set(du, 0x407fffffffffffffull)));
}

// The lanes of utiles where x is off the fast path.
template <class D> static HWY_INLINE hn::Mask<D> exp_lentes(D d, hn::Vec<D> x, hn::Mask<D> utiles) {
  return hn::And(utiles, exp_hors(d, x));
}

// The lanes of x flagged in lentes recomputed by the platform's exp (of -x with
// OPPOSE); the others kept from y. Out of line: it runs only for inputs the training
// never sees.
template <bool OPPOSE, class D>
static HWY_NOINLINE hn::Vec<D> exp_voies_lentes(D d, hn::Vec<D> x, hn::Vec<D> y,
                                                hn::Mask<D> lentes) {
  constexpr size_t MAX = hn::MaxLanes(D());
  HWY_ALIGN double vx[MAX];
  HWY_ALIGN double vy[MAX];
  HWY_ALIGN uint8_t drapeaux[(MAX + 7) / 8 + 8] = {};
  hn::Store(x, d, vx);
  hn::Store(y, d, vy);
  hn::StoreMaskBits(d, lentes, drapeaux);
  for (size_t v = 0; v < hn::Lanes(d); v++)
    if ((drapeaux[v / 8] >> (v % 8)) & 1)
      vy[v] = exp_scalaire(OPPOSE ? -vx[v] : vx[v]);
  return hn::Load(d, vy);
}

// Entry j of the table for each lane, j from ix (ix[v] = 2j for lane v, the index of
// j's pair tail, scale in t.tab), without gathers: the pairs are 16 bytes apart, so one
// 128-bit load takes a lane's tail and scale at once. a holds the pairs of the even
// lanes and b those of the odd ones, block by block (block m: lane 2m of a, lane 2m + 1
// of b); then each block of InterleaveLower(a, b) is the tails of lanes 2m and 2m + 1,
// and of InterleaveUpper their scales: the gather's lanes, in order, with a load and a
// shuffle where a gather issues a load per lane. This part builds a or b: the pairs of
// lanes ix[0], ix[2], ... into the blocks of a vector of d.
template <class D>
static HWY_INLINE hn::Vec<D> paires_table(D d, const int64_t *tab, const int64_t *ix) {
  if constexpr (hn::MaxLanes(d) == 2) {
    return hn::LoadU(d, tab + ix[0]);
  } else {
    const hn::Half<D> dh;
    return hn::Combine(d, paires_table(dh, tab, ix + hn::MaxLanes(d) / 2),
                       paires_table(dh, tab, ix));
  }
}

// Lanes of the two vectors a (lanes 0 to N - 1) and b (N to 2N - 1) chosen by the low
// bits of each lane of indices: one permute (vpermt2q), Highway's TwoTablesLookupLanes
// of its later versions, which this one lacks; on the targets where table_par_permutes
// holds.
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
template <class D>
static HWY_INLINE hn::Vec<D> deux_tables(D, hn::Vec<D> a, hn::Vec<D> b, hn::Vec<D> indices) {
  return hn::Vec<D>{_mm512_permutex2var_epi64(a.raw, indices.raw, b.raw)};
}
#endif

// Whether a vector of d reads the table by permutes (permutes_table): AVX-512's
// vectors of 8 lanes, 128 entries in 8 permutes of two vectors each.
template <class D> constexpr bool table_par_permutes() {
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
  return hn::MaxLanes(D()) == 8;
#else
  return false;
#endif
}

// Entry ki mod 128 of t[0..127] for each lane, by permutes of whole vectors, where the
// loads of paires_table take a store, a load per lane and inserts: a few cycles from ki
// to the entry, for a caller whose chain runs through its exps. With N lanes, each pair
// of vectors of the table, 2N entries, is read by one permute on the low bits of ki,
// and the higher bits choose among the 128 / 2N results, a bit a round.
template <class DI>
static HWY_INLINE hn::Vec<DI> permutes_table(DI di, const uint64_t *t, hn::Vec<DI> ki) {
  constexpr int N = static_cast<int>(hn::MaxLanes(di));
  constexpr int G = EXP_N / (2 * N); // results to choose from
  const auto *table = reinterpret_cast<const int64_t *>(t);
  hn::Vec<DI> g[G];
  for (int m = 0; m < G; m++)
    g[m] =
        deux_tables(di, hn::Load(di, table + 2 * N * m), hn::Load(di, table + 2 * N * m + N), ki);
  for (int n = G / 2, bit = 2 * N; n >= 1; n /= 2, bit *= 2) {
    const auto haut = hn::TestBit(ki, hn::Set(di, bit));
    for (int m = 0; m < n; m++)
      g[m] = hn::IfThenElse(haut, g[2 * m + 1], g[2 * m]);
  }
  return g[0];
}

// The fast path alone: exp of each lane of x (of -x with OPPOSE) that is on it; the lanes
// off it, in use or not, are added to *lentes, their results unspecified until
// exp_voies_lentes recomputes them. A caller of many exps can so test once for all, and
// take its lanes in use among those flagged (exp_lentes) in that rare case. PERMUTES
// reads the table by permutes where table_par_permutes says the width can: more
// operations, fewer cycles from x to the result.
template <bool OPPOSE, bool PERMUTES = false, class D>
static HWY_INLINE hn::Vec<D> exp_rapide(D d, hn::Vec<D> x, hn::Mask<D> *lentes) {
  using V = hn::Vec<D>;
  const hn::RebindToSigned<D> di;
  const TableExp &t = table_exp;
  *lentes = hn::Or(*lentes, exp_hors(d, x));

  // x = k ln2/N + r.
  const V inv_ln2_n = hn::Set(d, t.inv_ln2_n);
#if HWY_ARCH_ARM_A64
  // aarch64: z = x N/ln2 rounded, k its nearest integer, ties away from zero. z - Round(z)
  // is exact; at a tie z is a half-integer and z + 0.5 sgn(z) the integer beyond.
  const V z = hn::Mul(OPPOSE ? hn::Neg(x) : x, inv_ln2_n);
  V kd = hn::Round(z);
  const auto egalite = hn::Eq(hn::Abs(hn::Sub(z, kd)), hn::Set(d, 0.5));
  kd = hn::IfThenElse(egalite, hn::Add(z, hn::CopySign(hn::Set(d, 0.5), z)), kd);
  const auto ki = hn::ConvertTo(di, kd);
#else
  // x86-64: k = round(x N/ln2) read from the low bits of kd.
  const V decalage = hn::Set(d, t.decalage);
  V kd = OPPOSE ? hn::NegMulAdd(x, inv_ln2_n, decalage) : hn::MulAdd(x, inv_ln2_n, decalage);
  const auto ki = hn::BitCast(di, kd);
  kd = hn::Sub(kd, decalage);
#endif
  const V moins_hi = hn::Set(d, t.moins_ln2_hi_n);
  V r = OPPOSE ? hn::MulSub(kd, moins_hi, x) : hn::MulAdd(kd, moins_hi, x);
  r = hn::MulAdd(kd, hn::Set(d, t.moins_ln2_lo_n), r);

  // 2^(k/N) = scale (1 + tail), entry j = ki mod N.
  hn::Vec<decltype(di)> bits_queue, bits_echelle;
  if constexpr (PERMUTES && table_par_permutes<D>()) {
    bits_queue = permutes_table(di, table_exp_separee.queues, ki);
    bits_echelle = permutes_table(di, table_exp_separee.echelles, ki);
  } else {
    const auto indice = hn::ShiftLeft<1>(hn::And(ki, hn::Set(di, EXP_N - 1)));
    const int64_t *tab = reinterpret_cast<const int64_t *>(t.tab);
#if HWY_HAVE_SCALABLE
    // Vectors of a length known only at run time: the target's gathers.
    bits_queue = hn::GatherIndex(di, tab, indice);
    bits_echelle = hn::GatherIndex(di, tab + 1, indice);
#else
    if constexpr (hn::MaxLanes(d) == 1) {
      const int64_t i = hn::GetLane(indice);
      bits_queue = hn::Set(di, tab[i]);
      bits_echelle = hn::Set(di, tab[i + 1]);
    } else {
      HWY_ALIGN int64_t ix[hn::MaxLanes(d)];
      hn::Store(indice, di, ix);
      const auto a = paires_table(di, tab, ix);
      const auto b = paires_table(di, tab, ix + 1);
      bits_queue = hn::InterleaveLower(di, a, b);
      bits_echelle = hn::InterleaveUpper(di, a, b);
    }
#endif
  }
  const V queue = hn::BitCast(d, bits_queue);
  const auto haut = hn::ShiftLeft<52 - EXP_BITS_TABLE>(ki);
  const V echelle = hn::BitCast(d, hn::Add(bits_echelle, haut));

  // exp(x) = scale + scale (tail + exp(r) - 1).
  const V r2 = hn::Mul(r, r);
  const V p23 = hn::MulAdd(r, hn::Set(d, t.c3), hn::Set(d, t.c2));
  const V p45 = hn::MulAdd(r, hn::Set(d, t.c5), hn::Set(d, t.c4));
  V tmp = hn::MulAdd(p23, r2, hn::Add(queue, r));
  tmp = hn::MulAdd(hn::Mul(r2, r2), p45, tmp);
  return hn::MulAdd(echelle, tmp, echelle);
}

// exp of each lane of x (of -x with OPPOSE) in the lanes of utiles, as the platform's
// exp gives it.
template <bool OPPOSE, class D>
static HWY_INLINE hn::Vec<D> exp_signe(D d, hn::Vec<D> x, hn::Mask<D> utiles) {
  auto lentes = hn::MaskFromVec(hn::Zero(d));
  const hn::Vec<D> y = exp_rapide<OPPOSE>(d, x, &lentes);
  lentes = hn::And(utiles, lentes);
  if (HWY_UNLIKELY(!hn::AllFalse(d, lentes)))
    return exp_voies_lentes<OPPOSE>(d, x, y, lentes);
  return y;
}

} // namespace HWY_NAMESPACE
} // namespace cosinus
HWY_AFTER_NAMESPACE();

#endif
