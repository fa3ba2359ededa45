// Fixed-point reals with 256 fraction bits, enough to round 2^(k/128), its tail and
// ln 2 / 128 to double with certainty: every value a few operations away from exact
// arithmetic carries an error far below 2^-200, and a rounding is accepted only when
// the value stands further than that from the midpoint between two candidates.
//
// A Fixe is a non-negative number mots / 2^256, held in NB_MOTS 32-bit words, mots[1]
// the least significant (mots[0] unused): 64 bits of integer part, 256 of fraction.
#ifndef EXP_VIRGULE_FIXE_H
#define EXP_VIRGULE_FIXE_H

#include <cstdint>

constexpr int NB_MOTS = 10;        // 320 bits
constexpr int BITS_FRACTION = 256; // value = integer / 2^BITS_FRACTION
constexpr int MOTS_FRACTION = BITS_FRACTION / 32;

struct Fixe {
  uint32_t mots[NB_MOTS + 1];
};

// The integer n.
Fixe fixe_entier(uint32_t n);

// 2^-p, for 0 <= p <= BITS_FRACTION.
Fixe fixe_puissance_moins(int p);

// a + b (no overflow: both below 2^63).
Fixe fixe_plus(const Fixe &a, const Fixe &b);

// a - b, for a >= b.
Fixe fixe_moins(const Fixe &a, const Fixe &b);

// -1, 0, 1 as a < b, a == b, a > b.
int fixe_compare(const Fixe &a, const Fixe &b);

// a * b truncated to 2^-256 (error below 2^-256).
Fixe fixe_fois(const Fixe &a, const Fixe &b);

// a * n, exact when below 2^64.
Fixe fixe_fois_entier(const Fixe &a, uint32_t n);

// a / n truncated (error below 2^-256), n > 0.
Fixe fixe_divise_entier(const Fixe &a, uint32_t n);

// a / b truncated (error below 2^-256), b > 0, the quotient below 2^64.
Fixe fixe_divise(const Fixe &a, const Fixe &b);

// a rounded to nearest with nb_bits significant bits (1 to 53), as a double: a > 0 and
// at least 2^(nb_bits - 256). Stores the double in *resultat and returns true when a is
// more than marge away from the midpoint of its two neighbours, so that any value
// within marge of a rounds the same; returns false otherwise.
bool fixe_arrondi(const Fixe &a, int nb_bits, const Fixe &marge, double *resultat);

// The exact value of the finite double d >= 0 whose bits lie at 2^-256 or above.
Fixe fixe_depuis_double(double d);

#endif
