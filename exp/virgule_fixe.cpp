/*
 * Does multi-word integer arithmetic on 320-bit numbers and converts them to and from double. Sums
 * and products carry from word 1 upwards through 64-bit intermediates, while comparison and
 * division start at the top word. The long division is built on the addition, comparison and
 * subtraction defined here, and rounding works bit by bit. A carry out of the top word is dropped,
 * so operands must keep results in range.
 */
#include "exp/virgule_fixe.h"

#include <cmath>

Fixe fixe_entier(uint32_t n) {
  Fixe a = {};
  a.mots[MOTS_FRACTION + 1] = n;
  return a;
}

Fixe fixe_puissance_moins(int p) {
  Fixe a = {};
  const int bit = BITS_FRACTION - p; // position counted from the least significant bit
  // For p = 200, bit is 56: word 2, bit 24.
  a.mots[bit / 32 + 1] = uint32_t(1) << (bit % 32);
  return a;
}

Fixe fixe_plus(const Fixe &a, const Fixe &b) {
  Fixe s = {};
  uint64_t retenue = 0;
  for (int n = 1; n <= NB_MOTS; n++) {
    const uint64_t t = uint64_t(a.mots[n]) + b.mots[n] + retenue;
    s.mots[n] = uint32_t(t);
    retenue = t >> 32;
  }
  return s;
}

Fixe fixe_moins(const Fixe &a, const Fixe &b) {
  Fixe d = {};
  uint64_t emprunt = 0;
  for (int n = 1; n <= NB_MOTS; n++) {
    const uint64_t t = uint64_t(a.mots[n]) - b.mots[n] - emprunt;
    d.mots[n] = uint32_t(t);
    // A negative difference wraps modulo 2^64 and sets the whole upper half, so bit 32 is the
    // borrow.
    emprunt = (t >> 32) & 1;
  }
  return d;
}

int fixe_compare(const Fixe &a, const Fixe &b) {
  for (int n = NB_MOTS; n >= 1; n--) {
    if (a.mots[n] != b.mots[n])
      return a.mots[n] < b.mots[n] ? -1 : 1;
  }
  return 0;
}

Fixe fixe_fois(const Fixe &a, const Fixe &b) {
  // Full 640-bit product, word by word, then the words from 2^256 up.
  uint32_t produit[2 * NB_MOTS + 1] = {};
  for (int i = 1; i <= NB_MOTS; i++) {
    uint64_t retenue = 0;
    for (int j = 1; j <= NB_MOTS; j++) {
      // Cannot overflow: (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1.
      const uint64_t t = uint64_t(a.mots[i]) * b.mots[j] + produit[i + j - 1] + retenue;
      produit[i + j - 1] = uint32_t(t);
      retenue = t >> 32;
    }
    // Earlier rows stopped one word lower, so this word is still zero and can be assigned.
    produit[i + NB_MOTS] = uint32_t(retenue);
  }
  Fixe p = {};
  for (int n = 1; n <= NB_MOTS; n++)
    p.mots[n] = produit[n + MOTS_FRACTION];
  return p;
}

Fixe fixe_fois_entier(const Fixe &a, uint32_t n) {
  Fixe p = {};
  uint64_t retenue = 0;
  for (int i = 1; i <= NB_MOTS; i++) {
    const uint64_t t = uint64_t(a.mots[i]) * n + retenue;
    p.mots[i] = uint32_t(t);
    retenue = t >> 32;
  }
  return p;
}

Fixe fixe_divise_entier(const Fixe &a, uint32_t n) {
  Fixe q = {};
  uint64_t reste = 0;
  for (int i = NB_MOTS; i >= 1; i--) {
    const uint64_t t = (reste << 32) | a.mots[i];
    // The quotient fits 32 bits because reste < n.
    q.mots[i] = uint32_t(t / n);
    reste = t % n;
  }
  return q;
}

namespace {

bool bit_de(const Fixe &a, int position) {
  return (a.mots[position / 32 + 1] >> (position % 32)) & 1;
}

void mettre_bit(Fixe *a, int position) {
  a->mots[position / 32 + 1] |= uint32_t(1) << (position % 32);
}

// The highest set bit of a > 0, counted from the least significant bit.
int bit_de_tete(const Fixe &a) {
  for (int position = 32 * NB_MOTS - 1;; position--)
    if (bit_de(a, position))
      return position;
}

} // namespace

Fixe fixe_divise(const Fixe &a, const Fixe &b) {
  // Restoring division of the integer a * 2^256 by b, one quotient bit at a time; the
  // remainder stays below 2b < 2^320 since b < 2^319.
  Fixe q = {};
  Fixe reste = {};
  // The first 320 steps bring down the bits of a, the last 256 bring down zeros for the fraction.
  for (int position = 32 * NB_MOTS + BITS_FRACTION - 1; position >= 0; position--) {
    reste = fixe_plus(reste, reste);
    if (position >= BITS_FRACTION && bit_de(a, position - BITS_FRACTION))
      reste.mots[1] |= 1;
    if (fixe_compare(reste, b) >= 0) {
      reste = fixe_moins(reste, b);
      // Quotient bits from 2^64 up have no room in q and are dropped.
      if (position < 32 * NB_MOTS)
        mettre_bit(&q, position);
    }
  }
  return q;
}

bool fixe_arrondi(const Fixe &a, int nb_bits, const Fixe &marge, double *resultat) {
  const int tete = bit_de_tete(a);
  // For a = 1 and 53 bits, tete is 256 and dernier 204, a weight of 2^-52.
  const int dernier = tete - nb_bits + 1; // weight of the last kept bit
  uint64_t mantisse = 0;
  for (int position = tete; position >= dernier; position--)
    mantisse = (mantisse << 1) | uint64_t(bit_de(a, position));
  // The dropped bits, against half a unit of the last kept bit.
  Fixe reste = {};
  for (int position = dernier - 1; position >= 0; position--)
    if (bit_de(a, position))
      mettre_bit(&reste, position);
  Fixe demi = {};
  // Needs dernier >= 1, hence the lower limit on a.
  mettre_bit(&demi, dernier - 1);
  const bool au_dessus = fixe_compare(reste, demi) > 0;
  const Fixe ecart = au_dessus ? fixe_moins(reste, demi) : fixe_moins(demi, reste);
  // An all-ones mantissa carries to 2^nb_bits, still exact in a double. A tie stays down, but its
  // zero ecart makes the function return false.
  if (au_dessus)
    mantisse = mantisse + 1;
  *resultat = std::ldexp(double(mantisse), dernier - BITS_FRACTION);
  return fixe_compare(ecart, marge) > 0;
}

Fixe fixe_depuis_double(double d) {
  int exposant;
  const double m = std::frexp(d, &exposant); // d = m * 2^exposant, m in [0.5, 1)
  const uint64_t mantisse = uint64_t(std::ldexp(m, 53));
  Fixe a = {};
  // For d = 1, m is 0.5 and exposant 1, so bit 52 lands at position 256; zero sets no bit.
  for (int bit = 0; bit < 53; bit++)
    if ((mantisse >> bit) & 1)
      mettre_bit(&a, bit + exposant - 53 + BITS_FRACTION);
  return a;
}
