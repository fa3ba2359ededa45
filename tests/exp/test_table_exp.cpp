// The fixed-point arithmetic against IEEE-754's correctly rounded operations, and the
// table of the lanes' exp against values known from elsewhere.
#include "bits.h"
#include "exp/table_exp.h"
#include "exp/virgule_fixe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

static double arrondi_sur(const Fixe &a) {
  double d = 0.0;
  EXPECT_TRUE(fixe_arrondi(a, 53, fixe_puissance_moins(200), &d));
  return d;
}

// IEEE-754 rounds the sum, difference, product and quotient of doubles correctly: the
// fixed-point operations, rounded, must give the same doubles.
TEST(VirguleFixe, ProduitsEtQuotientsCommeIeee) {
  std::mt19937_64 alea(2024);
  std::uniform_real_distribution<double> loi(0.001, 1000.0);
  for (int n = 1; n <= 2000; n++) {
    const double a = loi(alea);
    const double b = loi(alea);
    const Fixe fa = fixe_depuis_double(a);
    const Fixe fb = fixe_depuis_double(b);
    ASSERT_EQ(arrondi_sur(fixe_fois(fa, fb)), a * b) << a << " * " << b;
    ASSERT_EQ(arrondi_sur(fixe_divise(fa, fb)), a / b) << a << " / " << b;
    // A sum can fall exactly on a midpoint, which the rounding rightly refuses.
    double d;
    if (fixe_arrondi(fixe_plus(fa, fb), 53, fixe_puissance_moins(200), &d)) {
      ASSERT_EQ(d, a + b) << a << " + " << b;
    }
    if (fixe_arrondi(fixe_moins(a > b ? fa : fb, a > b ? fb : fa), 53, fixe_puissance_moins(200),
                     &d)) {
      ASSERT_EQ(d, std::fabs(a - b)) << a << " - " << b;
    }
  }
}

TEST(VirguleFixe, DivisionParUnEntierCommeIeee) {
  for (uint32_t d = 3; d <= 999; d += 2)
    ASSERT_EQ(arrondi_sur(fixe_divise_entier(fixe_entier(1), d)), 1.0 / d) << "1 / " << d;
}

// A value at or too near the midpoint of two doubles is refused, one clearly off it
// is rounded to the nearer.
TEST(VirguleFixe, ArrondiRefusePresDuMilieu) {
  const Fixe un = fixe_entier(1);
  const Fixe milieu = fixe_plus(un, fixe_puissance_moins(53)); // between 1 and 1 + 2^-52
  const Fixe au_dessus = fixe_plus(milieu, fixe_puissance_moins(150));
  const Fixe en_dessous = fixe_moins(milieu, fixe_puissance_moins(150));
  double d;
  EXPECT_FALSE(fixe_arrondi(milieu, 53, fixe_puissance_moins(200), &d));
  EXPECT_FALSE(fixe_arrondi(au_dessus, 53, fixe_puissance_moins(100), &d));
  ASSERT_TRUE(fixe_arrondi(au_dessus, 53, fixe_puissance_moins(200), &d));
  EXPECT_EQ(d, 1.0 + 0x1p-52);
  ASSERT_TRUE(fixe_arrondi(en_dessous, 53, fixe_puissance_moins(200), &d));
  EXPECT_EQ(d, 1.0);
  // 37 bits: the last kept bit weighs 2^-36.
  ASSERT_TRUE(
      fixe_arrondi(fixe_plus(un, fixe_puissance_moins(38)), 37, fixe_puissance_moins(200), &d));
  EXPECT_EQ(d, 1.0);
  ASSERT_TRUE(
      fixe_arrondi(fixe_plus(fixe_plus(un, fixe_puissance_moins(37)), fixe_puissance_moins(60)), 37,
                   fixe_puissance_moins(200), &d));
  EXPECT_EQ(d, 1.0 + 0x1p-36);
}

// The table every exp reads, as its owner builds it.
class TableExpTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    sure = table_exp_prete();
  }
  static inline const TableExp &t = table_exp;
  static inline bool sure;
};

TEST_F(TableExpTest, ConstruiteAvecCertitude) {
  EXPECT_TRUE(sure);
}

// The reduction constants as glibc's libm holds them, and the split of ln2/N: the high
// part leaves its low mantissa bits zero so that k times it is exact.
TEST_F(TableExpTest, ConstantesDeLaReduction) {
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
TEST_F(TableExpTest, EntreesConnues) {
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
    EXPECT_EQ(t.tab[c.indice], c.bits) << "tab[" << c.indice << "]";
}

// H[j] is 2^(j/N) rounded: x87's exp2l carries 11 bits more than a double, enough
// here to give every H[j]; T[j] is the relative rest, below half an ulp of 1.
TEST_F(TableExpTest, PuissancesEtQueues) {
  for (int j = 0; j < EXP_N; j++) {
    const double h = static_cast<double>(std::exp2(static_cast<long double>(j) / EXP_N));
    EXPECT_EQ(t.tab[2 * j + 1], bits_de(h) - (uint64_t(j) << 45)) << "H[" << j << "]";
    double queue;
    std::memcpy(&queue, &t.tab[2 * j], sizeof queue);
    EXPECT_LE(std::fabs(queue), 0x1p-53) << "T[" << j << "]";
    if (j > 0) {
      EXPECT_NE(queue, 0.0) << "T[" << j << "]";
    }
  }
}
