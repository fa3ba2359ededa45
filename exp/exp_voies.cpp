// One target's lanes' exp over arrays and its record (exp/exp_voies.h), compiled once per
// target of CMakeLists.txt's table, with its flags: Highway's static target is that
// target (COSINUS_CIBLE_HWY), the record exp_voies_<name> (COSINUS_CIBLE).
#include "exp/exp_voies.h"

#include "exp/exp_voies-inl.h"

#include <hwy/highway.h>

static_assert(HWY_STATIC_TARGET == COSINUS_CIBLE_HWY,
              "the flags of this target in CMakeLists.txt's table make it Highway's static one");

HWY_BEFORE_NAMESPACE();
namespace cosinus {
namespace HWY_NAMESPACE {
namespace {

// Groups of Lanes(d) with every lane in use, then the last group under a mask: its spare
// lanes hold NaN, which only the mask keeps off the slow path.
template <bool OPPOSE> void lot(const double *HWY_RESTRICT x, double *HWY_RESTRICT y, int n) {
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
}

void exp_lot(const double x[], double y[], int n) {
  lot<false>(x, y, n);
}

void exp_oppose_lot(const double x[], double y[], int n) {
  lot<true>(x, y, n);
}

int largeur() {
  return static_cast<int>(hn::Lanes(hn::ScalableTag<double>()));
}

} // namespace
} // namespace HWY_NAMESPACE
} // namespace cosinus
HWY_AFTER_NAMESPACE();

extern const ExpVoiesCible NOM_CIBLE(exp_voies_, COSINUS_CIBLE);
const ExpVoiesCible NOM_CIBLE(exp_voies_, COSINUS_CIBLE) = {
    HWY_STATIC_TARGET, HWY_NATIVE_FMA != 0, cosinus::HWY_NAMESPACE::exp_lot,
    cosinus::HWY_NAMESPACE::exp_oppose_lot, cosinus::HWY_NAMESPACE::largeur};
