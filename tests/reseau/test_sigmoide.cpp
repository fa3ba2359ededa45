#include "bits.h"
#include "reseau/propagation.h"
#include "reseau/retropropagation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ios>

struct Valeur {
  double x;
  double attendu;
  double tolerance; // 0.0: the result must be exactly the expected double
};

TEST(Sigmoide, TableDeValeurs) {
  const Valeur cas[] = {
      {0.0, 0.5, 0.0},
      {1.0, 0.7310585786, 5e-11},
      {-1.0, 0.2689414214, 5e-11},
      {2.0, 0.8807970780, 5e-11},
      {40.0, 1.0, 0.0},
      {-710.0, 0.0, 0.0},
  };
  for (const Valeur &c : cas) {
    if (c.tolerance == 0.0)
      EXPECT_EQ(sigmoide(c.x), c.attendu) << "x = " << c.x;
    else
      EXPECT_NEAR(sigmoide(c.x), c.attendu, c.tolerance) << "x = " << c.x;
  }
}

// Printed digits depend on the exact rounding of 1 / (exp(-x) + 1): other algebraic
// forms differ in the last bit. The bits below were worked out apart from this program,
// from exp(-x) to 80 decimal digits rounded to a double, then the sum and the quotient in
// doubles, at inputs where that exp lies within a quarter of an ulp of a double, so that
// any exp within half an ulp gives it; exp(x) / (exp(x) + 1) gives the neighbour bits.
TEST(Sigmoide, BitsConnusDeLaFormeExacte) {
  const struct {
    double x;
    uint64_t bits;
  } cas[] = {
      {-0x1.f1b166dc3da64p+4, 0x3d216f021a97b4eeu}, {-0x1.843c99d055e58p+4, 0x3dbfda0bcf5e0006u},
      {-0x1.365444e261902p+3, 0x3f10198667b4823au}, {-0x1.6f237f7c0f920p+2, 0x3f6a5775ceeae57du},
      {0x1.c894bdac63c40p+4, 0x3feffffffffff1c6u},  {0x1.10350060b3968p+5, 0x3feffffffffffff0u},
  };
  for (const auto &c : cas)
    EXPECT_EQ(bits_de(sigmoide(c.x)), c.bits) << "x = " << std::hexfloat << c.x;
}

TEST(Derivee, TableDeValeurs) {
  const Valeur cas[] = {
      {0.5, 0.25, 0.0}, {0.25, 0.1875, 0.0}, {0.75, 0.1875, 0.0}, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0},
  };
  for (const Valeur &c : cas)
    EXPECT_EQ(derivee(c.x), c.attendu) << "y = " << c.x;
}
