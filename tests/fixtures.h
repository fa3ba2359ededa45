// Records with known weights for the network tests, helpers that reach every element
// of a record that the routines never use (index 0 of each dimension), and the one
// comparison of two records, which says where they part.
#ifndef TESTS_FIXTURES_H
#define TESTS_FIXTURES_H

#include "bits.h"
#include "reseau/reseau.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

// A record with every byte zero, then every weight set to w.
inline Reseau reseau_poids_constants(double w) {
  Reseau r;
  std::memset(&r, 0, sizeof r);
  for (int e = 1; e <= NB_ENTREES; e++)
    for (int i = 1; i <= NB_C1; i++)
      r.M[e][i] = w;
  for (int i = 1; i <= NB_C1; i++)
    for (int j = 1; j <= NB_C2; j++)
      r.W[i][j] = w;
  for (int j = 1; j <= NB_C2; j++)
    for (int k = 1; k <= NB_SORTIES; k++)
      r.Z[j][k] = w;
  return r;
}

// Fixed, varied weights in (-1, 1) with no symmetry between units, input 0.7,
// target 0.2 and rate 0.5: a record where every gradient is different.
inline Reseau reseau_varie() {
  Reseau r = reseau_poids_constants(0.0);
  for (int e = 1; e <= NB_ENTREES; e++)
    for (int i = 1; i <= NB_C1; i++)
      r.M[e][i] = std::sin(1.3 * i + 0.7 * e) * 1.5;
  for (int i = 1; i <= NB_C1; i++)
    for (int j = 1; j <= NB_C2; j++)
      r.W[i][j] = std::sin(0.37 * i * j + 0.11 * i + 0.5 * j);
  for (int j = 1; j <= NB_C2; j++)
    for (int k = 1; k <= NB_SORTIES; k++)
      r.Z[j][k] = std::cos(0.9 * j + 0.3 * k);
  r.entree[1] = 0.7;
  r.cible[1] = 0.2;
  r.eta = 0.5;
  return r;
}

template <int N> void remplir_indice_zero(double (&v)[N], double x) {
  v[0] = x;
}
template <int A, int B> void remplir_indice_zero(double (&m)[A][B], double x) {
  for (int a = 0; a < A; a++)
    m[a][0] = x;
  for (int b = 0; b < B; b++)
    m[0][b] = x;
}

template <int N> bool indice_zero_nan(const double (&v)[N]) {
  return std::isnan(v[0]);
}
template <int A, int B> bool indice_zero_nan(const double (&m)[A][B]) {
  for (int a = 0; a < A; a++)
    if (!std::isnan(m[a][0]))
      return false;
  for (int b = 0; b < B; b++)
    if (!std::isnan(m[0][b]))
      return false;
  return true;
}

// Applies f to every array field of the record (the two single values have no index 0).
template <typename F> void pour_chaque_tableau(Reseau &r, F f) {
  f(r.entree), f(r.cible), f(r.M), f(r.W), f(r.Z), f(r.somme1), f(r.sortie1), f(r.somme2);
  f(r.sortie2), f(r.somme3), f(r.sortie3), f(r.erreur), f(r.derivee3), f(r.delta3);
  f(r.retour3), f(r.retour2), f(r.delta_Z), f(r.delta_W), f(r.delta_M), f(r.derivee2);
  f(r.somme_retour2), f(r.delta2), f(r.derivee1), f(r.somme_retour1), f(r.delta1);
}

// Writes x into row 0 and column 0 of every matrix and element 0 of every vector.
inline void remplir_indices_zero(Reseau &r, double x) {
  pour_chaque_tableau(r, [x](auto &t) { remplir_indice_zero(t, x); });
}

// The fields of the record, by name, first byte and size.
struct Champ {
  const char *nom;
  size_t debut, taille;
};
#define CHAMP(c)                                                                                   \
  Champ {                                                                                          \
#c, offsetof(Reseau, c), sizeof(Reseau::c)                                                     \
  }
inline const Champ CHAMPS[] = {
    CHAMP(entree),
    CHAMP(cible),
    CHAMP(M),
    CHAMP(W),
    CHAMP(Z),
    CHAMP(somme1),
    CHAMP(sortie1),
    CHAMP(somme2),
    CHAMP(sortie2),
    CHAMP(somme3),
    CHAMP(sortie3),
    CHAMP(erreur),
    CHAMP(derivee3),
    CHAMP(delta3),
    CHAMP(erreur_totale),
    CHAMP(retour3),
    CHAMP(retour2),
    CHAMP(eta),
    CHAMP(delta_Z),
    CHAMP(delta_W),
    CHAMP(delta_M),
    CHAMP(derivee2),
    CHAMP(somme_retour2),
    CHAMP(delta2),
    CHAMP(derivee1),
    CHAMP(somme_retour1),
    CHAMP(delta1),
};
#undef CHAMP

inline std::string en_hexa(double v) {
  char texte[24];
  std::snprintf(texte, sizeof texte, "%016llx", static_cast<unsigned long long>(bits_de(v)));
  return texte;
}

// The field and element where two records first differ, with both values' bits, or ""
// if they hold the same values: the record is doubles only, compared by meme_valeur, so
// every byte decides except a NaN's sign and payload.
inline std::string premiere_difference(const Reseau &obtenu, const Reseau &attendu) {
  static_assert(sizeof(Reseau) % sizeof(double) == 0, "a record of doubles");
  for (size_t n = 0; n < sizeof(Reseau) / sizeof(double); n++) {
    double a, b;
    std::memcpy(&a, reinterpret_cast<const unsigned char *>(&obtenu) + n * sizeof a, sizeof a);
    std::memcpy(&b, reinterpret_cast<const unsigned char *>(&attendu) + n * sizeof b, sizeof b);
    if (meme_valeur(a, b))
      continue;
    for (const Champ &c : CHAMPS)
      if (n * sizeof(double) >= c.debut && n * sizeof(double) < c.debut + c.taille)
        return std::string(c.nom) + " element " + std::to_string(n - c.debut / sizeof(double)) +
               ": " + en_hexa(a) + " instead of " + en_hexa(b);
    return "element " + std::to_string(n);
  }
  return "";
}

// The same values in the whole record, as an assertion that says where they differ.
inline ::testing::AssertionResult memes_octets(const Reseau &obtenu, const Reseau &attendu) {
  const std::string ecart = premiere_difference(obtenu, attendu);
  if (ecart.empty())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ecart;
}

// What f writes to std::cout, with the console set to fixed notation and 4 decimals
// as the program sets it; std::cout is restored afterwards.
template <typename F> std::string console_capturee(F f) {
  std::ostringstream capture;
  std::streambuf *console = std::cout.rdbuf(capture.rdbuf());
  const std::ios::fmtflags drapeaux = std::cout.flags();
  const std::streamsize precision = std::cout.precision();
  std::cout << std::fixed << std::setprecision(4);
  f();
  std::cout.flags(drapeaux);
  std::cout.precision(precision);
  std::cout.rdbuf(console);
  return capture.str();
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

#endif
