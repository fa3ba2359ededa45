// The lanes' exp over arrays, compiled once per Highway target (foreach_target).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "exp/exp_voies.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "exp/exp_voies-inl.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace cosinus {
namespace HWY_NAMESPACE {

// Groups of Lanes(d) with every lane in use, then the last group under a mask: its spare
// lanes hold NaN, which only the mask keeps off the slow path.
template <bool OPPOSE> void lot(const double *HWY_RESTRICT x, double *HWY_RESTRICT y, int n) {
#if HWY_NATIVE_FMA
  const hn::ScalableTag<double> d;
  const int l = static_cast<int>(hn::Lanes(d));
  int i = 0;
  for (; i + l <= n; i += l)
    hn::StoreU(exp_signe<OPPOSE>(d, hn::LoadU(d, x + i), hn::FirstN(d, l)), d, y + i);
  if (i < n) {
    const auto utiles = hn::FirstN(d, static_cast<size_t>(n - i));
    constexpr size_t MAX = hn::MaxLanes(hn::ScalableTag<double>());
    HWY_ALIGN double vx[MAX];
    HWY_ALIGN double vy[MAX];
    for (int v = 0; v < l; v++)
      vx[v] = i + v < n ? x[i + v] : __builtin_nan("");
    hn::Store(exp_signe<OPPOSE>(d, hn::Load(d, vx), utiles), d, vy);
    for (int v = 0; i + v < n; v++)
      y[i + v] = vy[v];
  }
#else
  for (int i = 0; i < n; i++)
    y[i] = exp_scalaire(OPPOSE ? -x[i] : x[i]);
#endif
}

void exp_lot(const double *HWY_RESTRICT x, double *HWY_RESTRICT y, int n) {
  lot<false>(x, y, n);
}

void exp_oppose_lot(const double *HWY_RESTRICT x, double *HWY_RESTRICT y, int n) {
  lot<true>(x, y, n);
}

int64_t cible() {
  return HWY_NATIVE_FMA ? HWY_TARGET : 0;
}

int largeur() {
  return static_cast<int>(hn::Lanes(hn::ScalableTag<double>()));
}

} // namespace HWY_NAMESPACE
} // namespace cosinus
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "exp/exp_voies.h"

namespace cosinus {
HWY_EXPORT(exp_lot);
HWY_EXPORT(exp_oppose_lot);
HWY_EXPORT(cible);
HWY_EXPORT(largeur);
} // namespace cosinus

void exp_voies_lot(const double x[], double y[], int n) {
  HWY_DYNAMIC_DISPATCH(cosinus::exp_lot)(x, y, n);
}

void exp_voies_oppose_lot(const double x[], double y[], int n) {
  HWY_DYNAMIC_DISPATCH(cosinus::exp_oppose_lot)(x, y, n);
}

int64_t cible_exp_voies() {
  return HWY_DYNAMIC_DISPATCH(cosinus::cible)();
}

int largeur_exp_voies() {
  return HWY_DYNAMIC_DISPATCH(cosinus::largeur)();
}
#endif
