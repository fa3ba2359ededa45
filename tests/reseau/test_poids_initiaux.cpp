/*
 * Replays the rand() sequence from the same seed to check which draw tirer_poids gives to which
 * weight, how a draw becomes a weight, and that the record's other fields stay untouched.
 */
#include "fixtures.h"
#include "reseau/poids_initiaux.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(TirerPoids, DixValeursSansZeroDansLOrdreDesTirages) {
  Reseau r;
  std::memset(&r, 0, sizeof r);
  std::srand(12346);
  tirer_poids(&r);
  std::srand(12346);
  // The first draw goes to M[1][1], the 11th to W[1][1], the 161st to Z[1][1].
  int tirages[176];
  for (int n = 1; n <= 175; n++)
    tirages[n] = std::rand() % 10;
  // Digits 0 to 9 map evenly onto -1 to 1; 4 and 5 give about -0.111 and 0.111, so none gives
  // zero.
  auto valeur = [](int t) { return 2.0 * (t / 9.0) - 1.0; };
  EXPECT_EQ(r.M[1][1], valeur(tirages[1]));
  EXPECT_EQ(r.M[1][10], valeur(tirages[10]));
  EXPECT_EQ(r.W[1][1], valeur(tirages[11]));
  EXPECT_EQ(r.W[1][15], valeur(tirages[25]));
  EXPECT_EQ(r.W[2][1], valeur(tirages[26]));
  // W is filled row by row after M's 10 draws: 10 + 9 * 15 + 15 = 160.
  EXPECT_EQ(r.W[10][15], valeur(tirages[160]));
  EXPECT_EQ(r.Z[1][1], valeur(tirages[161]));
  EXPECT_EQ(r.Z[15][1], valeur(tirages[175]));
  for (int i = 1; i <= NB_C1; i++)
    for (int j = 1; j <= NB_C2; j++) {
      EXPECT_NE(r.W[i][j], 0.0);
      EXPECT_GE(r.W[i][j], -1.0);
      EXPECT_LE(r.W[i][j], 1.0);
    }
  // Nothing but the three weight matrices is written.
  Reseau vide;
  std::memset(&vide, 0, sizeof vide);
  std::memcpy(vide.M, r.M, sizeof r.M);
  std::memcpy(vide.W, r.W, sizeof r.W);
  std::memcpy(vide.Z, r.Z, sizeof r.Z);
  EXPECT_TRUE(memes_octets(vide, r));
}
