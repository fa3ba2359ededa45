#include "exp/table_exp.h"

#include "exp/virgule_fixe.h"

#include <cmath>
#include <cstring>

TableExp table_exp;

namespace {

uint64_t bits_de(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// ln 2 = 2 atanh(1/3) = 2 sum over i >= 0 of 3^-(2i+1) / (2i+1). Each power is the
// previous one divided by 9 (error under 1.2 units of 2^-256), each term adds one more
// unit; the 120 terms leave a remainder below 9^-120 < 2^-380.
Fixe ln2() {
  Fixe puissance = fixe_divise_entier(fixe_entier(1), 3);
  Fixe somme = {};
  for (int i = 1; i <= 120; i++) {
    somme = fixe_plus(somme, fixe_divise_entier(puissance, uint32_t(2 * i - 1)));
    puissance = fixe_divise_entier(puissance, 9);
  }
  return fixe_plus(somme, somme);
}

// exp(y) for 0 <= y < 1 by its Taylor series: term n is term n-1 times y / n, each
// with an error under 3 units of 2^-256 (the errors shrink by y/n from term to term);
// after 80 terms the remainder is below 1/80! < 2^-390.
Fixe exponentielle(const Fixe &y) {
  Fixe terme = fixe_entier(1);
  Fixe somme = terme;
  for (int n = 1; n <= 80; n++) {
    terme = fixe_divise_entier(fixe_fois(terme, y), uint32_t(n));
    somme = fixe_plus(somme, terme);
  }
  return somme;
}

// |a - b| <= e.
bool proches(const Fixe &a, const Fixe &b, const Fixe &e) {
  const Fixe d = fixe_compare(a, b) >= 0 ? fixe_moins(a, b) : fixe_moins(b, a);
  return fixe_compare(d, e) <= 0;
}

} // namespace

bool construire_table_exp(TableExp *t) {
  // Every value below is computed with an error under 2^-230; a rounding is accepted
  // only more than 2^-200 away from a midpoint.
  const Fixe marge = fixe_puissance_moins(200);
  const Fixe erreur_controle = fixe_puissance_moins(225);
  bool sur = true;
  const Fixe l = ln2(); // error under 2^-245

  // N/ln2: the error of ln2 grows by N/ln2^2 < 2^9.
  sur = fixe_arrondi(fixe_divise(fixe_entier(EXP_N), l), 53, marge, &t->inv_ln2_n) && sur;

  // ln2/N split in two: hi keeps 37 bits, so its 16 low mantissa bits are zero (in fact
  // 17: its 37th bit is 0) and kd * hi is exact for every |kd| < 2^17 that the fast
  // path meets; lo is the rounded remainder.
  const Fixe l_n = fixe_divise_entier(l, EXP_N);
  double hi, lo;
  sur = fixe_arrondi(l_n, 37, marge, &hi) && sur;
  const Fixe fixe_hi = fixe_depuis_double(hi);
  const bool hi_en_dessous = fixe_compare(l_n, fixe_hi) >= 0;
  const Fixe reste = hi_en_dessous ? fixe_moins(l_n, fixe_hi) : fixe_moins(fixe_hi, l_n);
  sur = fixe_arrondi(reste, 53, marge, &lo) && sur;
  t->moins_ln2_hi_n = -hi;
  t->moins_ln2_lo_n = hi_en_dessous ? -lo : lo;

  // The published coefficients of the algorithm (EXP_POLY_ORDER 5): a minimax fit of
  // exp(r) - 1 - r on |r| <= ln2/256, absolute error 1.555 * 2^-66.
  t->c2 = 0x1.ffffffffffdbdp-2;
  t->c3 = 0x1.555555555543cp-3;
  t->c4 = 0x1.55555cf172b91p-5;
  t->c5 = 0x1.1111167a4d017p-7;
  t->decalage = std::ldexp(3.0, 51);

  // 2^(j/N) = exp(j ln2/N), with j ln2/N in [0, ln2).
  Fixe puissances[EXP_N + 1];
  for (int j = 0; j < EXP_N; j++)
    puissances[j] = exponentielle(fixe_fois_entier(l_n, uint32_t(j)));
  puissances[EXP_N] = fixe_entier(2);

  for (int j = 0; j < EXP_N; j++) {
    // 2^(j/N) 2^((N-j)/N) = 2 checks ln2 and the series together.
    sur =
        proches(fixe_fois(puissances[j], puissances[EXP_N - j]), fixe_entier(2), erreur_controle) &&
        sur;
    double h;
    sur = fixe_arrondi(puissances[j], 53, marge, &h) && sur;
    // T[j] = (2^(j/N) - H[j]) / H[j], signed; 0 for j = 0 where H is exact.
    const Fixe fixe_h = fixe_depuis_double(h);
    const bool au_dessus = fixe_compare(puissances[j], fixe_h) >= 0;
    const Fixe ecart =
        au_dessus ? fixe_moins(puissances[j], fixe_h) : fixe_moins(fixe_h, puissances[j]);
    double queue = 0.0;
    if (fixe_compare(ecart, marge) > 0)
      sur = fixe_arrondi(fixe_divise(ecart, fixe_h), 53, marge, &queue) && sur;
    else
      sur = (j == 0) && sur;
    t->tab[2 * j] = bits_de(au_dessus ? queue : -queue);
    t->tab[2 * j + 1] = bits_de(h) - (uint64_t(j) << (52 - EXP_BITS_TABLE));
  }
  return sur;
}

bool table_exp_prete() {
  // A function-local static: C++ builds it once, other threads waiting until it is done.
  static const bool prete = construire_table_exp(&table_exp);
  return prete;
}
