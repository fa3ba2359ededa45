// The constant table of the lanes' exp against values known from elsewhere, and every
// entry recomputed with MPFR where the build has it.
#include "bits.h"
#include "exp/table_exp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(COSINUS_MPFR)
#include <mpfr.h>
#endif

// The reduction constants as glibc's libm holds them, and the split of ln2/N: the high
// part leaves its low mantissa bits zero so that k times it is exact.
TEST(TableExpTest, ConstantesDeLaReduction) {
  const TableExp &t = table_exp;
  EXPECT_EQ(bits_de(t.inv_ln2_n), 0x40671547652b82feu);
  EXPECT_EQ(bits_de(t.moins_ln2_hi_n), 0xbf762e42fefa0000u);
  EXPECT_EQ(bits_de(t.moins_ln2_lo_n), 0xbd0cf79abc9e3b3au);
  EXPECT_EQ(bits_de(t.decalage), 0x4338000000000000u);
  EXPECT_EQ(bits_de(t.moins_ln2_hi_n) & 0x1ffffu, 0u);
  EXPECT_EQ(t.moins_ln2_hi_n + t.moins_ln2_lo_n, -std::log(2.0) / EXP_N);
}

// Entries known independently: 2^0 and 2^(1/2) = sqrt 2 (correctly rounded by IEEE),
// and the three tails that binary128 arithmetic (113 bits) rounds the other way, as
// glibc's libm holds them.
TEST(TableExpTest, EntreesConnues) {
  const struct {
    int indice;
    uint64_t bits;
  } cas[] = {
      {0, 0},
      {1, 0x3ff0000000000000u},
      {2 * 64 + 1, bits_de(std::sqrt(2.0)) - (uint64_t(64) << 45)},
      {2 * 2, 0xbc7160139cd8dc5du},
      {2 * 29, 0xbc3d219b1a6fbffau},
      {2 * 44, 0x3c4363ed60c2ac11u},
  };
  for (const auto &c : cas)
    EXPECT_EQ(table_exp.tab[c.indice], c.bits) << "tab[" << c.indice << "]";
}

// H[j] is 2^(j/N) rounded: x87's exp2l carries 11 bits more than a double, enough
// here to give every H[j]; T[j] is the relative rest, below half an ulp of 1.
TEST(TableExpTest, PuissancesEtQueues) {
  for (int j = 0; j < EXP_N; j++) {
    const double h = static_cast<double>(std::exp2(static_cast<long double>(j) / EXP_N));
    EXPECT_EQ(table_exp.tab[2 * j + 1], bits_de(h) - (uint64_t(j) << 45)) << "H[" << j << "]";
    const double queue = depuis_bits(table_exp.tab[2 * j]);
    EXPECT_LE(std::fabs(queue), 0x1p-53) << "T[" << j << "]";
    if (j > 0) {
      EXPECT_NE(queue, 0.0) << "T[" << j << "]";
    }
  }
}

#if defined(COSINUS_MPFR)

namespace {

// Bits of every intermediate value. Each below is a correctly rounded ln 2 or 2^(j/N),
// followed by exact operations and at most one more rounding at this precision; the
// only cancellation (2^(j/N) - H[j], ln2/N - hi) loses under 70 bits, which leaves each
// value within 2^-ERREUR of its own size.
constexpr mpfr_prec_t PRECISION = 512;
constexpr mpfr_exp_t ERREUR = 400;

// One MPFR number of PRECISION bits, cleared when it goes.
struct Nombre {
  mpfr_t v;
  Nombre() {
    mpfr_init2(v, PRECISION);
  }
  ~Nombre() {
    mpfr_clear(v);
  }
  Nombre(const Nombre &) = delete;
  Nombre &operator=(const Nombre &) = delete;
};

// a rounded to nearest double; unless a is exact, fails the test when an error of
// 2^-ERREUR of a's size could change that rounding.
double arrondi(const Nombre &a, bool exact = false) {
  EXPECT_TRUE(exact || mpfr_can_round(a.v, ERREUR, MPFR_RNDN, MPFR_RNDZ, 53 + 1))
      << mpfr_get_d(a.v, MPFR_RNDN);
  return mpfr_get_d(a.v, MPFR_RNDN);
}

} // namespace

// Every constant of the table, recomputed: N/ln2 and ln2/N split into hi (37 bits,
// rounded to nearest) and the rest, then for each j H[j] = 2^(j/N) rounded and
// T[j] = (2^(j/N) - H[j]) / H[j] rounded, in glibc's layout. C2 to C5 are fixed
// published values, not recomputed.
TEST(TableExpTest, RecalculeeAvecMpfr) {
  Nombre ln2, v, d;
  mpfr_const_log2(ln2.v, MPFR_RNDN);

  mpfr_ui_div(v.v, EXP_N, ln2.v, MPFR_RNDN);
  EXPECT_EQ(bits_de(table_exp.inv_ln2_n), bits_de(arrondi(v))) << "N/ln2";

  // ln 2 correctly rounded to 37 bits, divided by N exactly.
  mpfr_t hi;
  mpfr_init2(hi, 37);
  mpfr_const_log2(hi, MPFR_RNDN);
  mpfr_div_2ui(hi, hi, EXP_BITS_TABLE, MPFR_RNDN);
  EXPECT_EQ(bits_de(table_exp.moins_ln2_hi_n), bits_de(-mpfr_get_d(hi, MPFR_RNDN))) << "hi";
  mpfr_div_2ui(v.v, ln2.v, EXP_BITS_TABLE, MPFR_RNDN);
  mpfr_sub(d.v, v.v, hi, MPFR_RNDN); // exact: both on the grid of v's last bit
  mpfr_clear(hi);
  EXPECT_EQ(bits_de(table_exp.moins_ln2_lo_n), bits_de(-arrondi(d))) << "lo";

  EXPECT_EQ(bits_de(table_exp.decalage), bits_de(std::ldexp(3.0, 51)));

  for (int j = 0; j < EXP_N; j++) {
    mpfr_set_si_2exp(v.v, j, -EXP_BITS_TABLE, MPFR_RNDN);   // j/N, exact
    const bool exact = mpfr_exp2(v.v, v.v, MPFR_RNDN) == 0; // 2^0 alone
    const double h = arrondi(v, exact);
    mpfr_sub_d(d.v, v.v, h, MPFR_RNDN); // exact: h lies on the grid of v's last bit
    mpfr_div_d(d.v, d.v, h, MPFR_RNDN);
    EXPECT_EQ(table_exp.tab[2 * j], bits_de(arrondi(d, exact))) << "T[" << j << "]";
    EXPECT_EQ(table_exp.tab[2 * j + 1], bits_de(h) - (uint64_t(j) << 45)) << "H[" << j << "]";
  }
}

#else

TEST(TableExpTest, RecalculeeAvecMpfr) {
  GTEST_SKIP() << "MPFR is not in this build: the table is not recomputed";
}

#endif
