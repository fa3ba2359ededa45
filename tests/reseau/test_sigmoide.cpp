#include "reseau/propagation.h"
#include "reseau/retropropagation.h"

#include <gtest/gtest.h>

#include <cmath>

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

// Printed digits depend on the exact rounding of 1 / (exp(-x) + 1): any other
// algebraic form (tanh, exp(x) / (1 + exp(x))) differs in the last bit somewhere.
TEST(Sigmoide, ArrondiDeLaFormeExacte) {
  for (double x = -40.0; x <= 40.0; x += 0.013) {
    const double e = std::exp(-x);
    ASSERT_EQ(sigmoide(x), 1.0 / (e + 1.0)) << "x = " << x;
  }
}

TEST(Derivee, TableDeValeurs) {
  const Valeur cas[] = {
      {0.5, 0.25, 0.0}, {0.25, 0.1875, 0.0}, {0.75, 0.1875, 0.0}, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0},
  };
  for (const Valeur &c : cas)
    EXPECT_EQ(derivee(c.x), c.attendu) << "y = " << c.x;
}
