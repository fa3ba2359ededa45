/*
 * Checks the training examples init_exemples puts in the shared arrays X and Y, first against a
 * table of inputs and cosine targets, then against the points listed in the plotting script.
 */
#include "reseau/exemples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

TEST(InitExemples, EntreesExactesEtCiblesDuCosinus) {
  // The marker lies outside the targets' range, so a write to index 0 shows in the last two
  // checks.
  X[0] = Y[0] = -123.0;
  init_exemples();
  struct Echantillon {
    double x, cible; // target rounded to six decimals
  };
  const Echantillon attendus[NB_EXEMPLES + 1] = {
      {0, 0},          {0.1, 0.997502}, {0.2, 0.990033}, {0.3, 0.977668}, {0.4, 0.960530},
      {1.4, 0.584984}, {1.5, 0.535369}, {2.8, 0.028889}, {2.9, 0.014521}, {3.0, 0.005004},
      {4.6, 0.443924}, {4.7, 0.493806}, {6.4, 0.996592}, {6.5, 0.988294}, {7.4, 0.719274},
      {7.5, 0.673318}, {7.9, 0.476999}, {9.0, 0.044435},
  };
  for (int s = 1; s <= NB_EXEMPLES; s++) {
    EXPECT_EQ(X[s], attendus[s].x) << "s = " << s;
    EXPECT_EQ(Y[s], (std::cos(X[s]) + 1.0) / 2.0) << "s = " << s;
    // Half a unit of the sixth decimal: x = 1.4 gives (0.169967 + 1) / 2 = 0.584984.
    EXPECT_NEAR(Y[s], attendus[s].cible, 5e-7) << "s = " << s;
    EXPECT_GT(Y[s], 0.0);
    EXPECT_LT(Y[s], 1.0);
  }
  EXPECT_EQ(X[0], -123.0);
  EXPECT_EQ(Y[0], -123.0);
}

// The picture of the fit marks the training points from its own list; it must be this one.
TEST(InitExemples, LesPointsDuGraphiqueSontCeuxDeLApprentissage) {
  init_exemples();
  std::ifstream script(SOURCE_DIR "/graphiques/ajustement.gp");
  ASSERT_TRUE(script.is_open());
  std::string ligne;
  // Without the marker line this stops at end of file, and the next read's assertion fails.
  while (std::getline(script, ligne) && ligne != "$exemples << EOD") {
  }
  for (int s = 1; s <= NB_EXEMPLES; s++) {
    ASSERT_TRUE(std::getline(script, ligne));
    EXPECT_EQ(std::stod(ligne), X[s]) << "s = " << s;
  }
  ASSERT_TRUE(std::getline(script, ligne));
  EXPECT_EQ(ligne, "EOD");
}
