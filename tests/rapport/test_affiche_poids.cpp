/*
 * Fills a weight record with known values, captures the text affiche_poids prints for it, and
 * compares the whole text for layout, then only its end for rounding.
 */
#include "fixtures.h"
#include "rapport/affiche_poids.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

// What affiche_poids prints, with the console's fixed, 4-decimal format.
static std::string vidage(const Reseau &r) {
  return console_capturee([&] { affiche_poids(&r); });
}

static std::string repete(const std::string &motif, int fois) {
  std::string s;
  for (int n = 0; n < fois; n++)
    s += motif;
  return s;
}

TEST(AffichePoids, DeuxMatricesSousLeursEtiquettes) {
  Reseau r = reseau_poids_constants(0.0);
  for (int i = 1; i <= NB_C1; i++)
    for (int j = 1; j <= NB_C2; j++)
      r.W[i][j] = 0.5;
  for (int j = 1; j <= NB_C2; j++)
    r.Z[j][1] = -1.0;
  // Neither M nor row 0 and column 0 of W and Z may show.
  for (int i = 1; i <= NB_C1; i++)
    r.M[1][i] = 7.0;
  remplir_indices_zero(r, 9.0);

  // Every value keeps a trailing space, even the last of its row; Z has one value per row, hence
  // its lines of "-1.0000 ".
  const std::string attendu = "W= \n" + repete(repete("0.5000 ", NB_C2) + "\n", NB_C1) + "Z= \n" +
                              repete("-1.0000 \n", NB_C2);
  EXPECT_EQ(vidage(r), attendu);
}

TEST(AffichePoids, ArrondiALaQuatriemeDecimale) {
  struct Cas {
    double poids;
    const char *texte;
  };
  // 1.00004 rounds down and 0.99996 carries into the units, so both print 1.0000.
  for (Cas c : {Cas{-0.123456, "-0.1235 "}, Cas{12.34567, "12.3457 "}, Cas{1.00004, "1.0000 "},
                Cas{0.99996, "1.0000 "}}) {
    Reseau r = reseau_poids_constants(0.0);
    // This weight is printed last, so its text ends the dump.
    r.Z[NB_C2][1] = c.poids;
    const auto dernieres = vidage(r);
    // The extra 1 counts the final newline: "-0.1235 " compares the last 9 characters.
    EXPECT_EQ(dernieres.substr(dernieres.size() - std::string(c.texte).size() - 1),
              std::string(c.texte) + "\n");
  }
}
