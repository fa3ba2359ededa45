// The table of the exact exp in vector lanes, as constant data in the program, read by
// every exp that takes it (the lanes' exp of exp/exp_voies-inl.h, and the gate of
// exp/exp_garde.h that checks it), and the same entries apart, formed from it when the
// program is built, for the lanes' reads by permutes.
//
// The constants of glibc's table-driven exp (the algorithm of ARM's optimized-routines
// with 2^7 = 128 subintervals):
//
//   x = k ln2/N + r, |r| <= ln2/2N,   exp(x) = 2^(k/N) exp(r),
//   2^(j/N) = H[j] (1 + T[j]) for j = k mod N, H[j] = 2^(j/N) rounded, T[j] its
//   relative tail rounded, and exp(r) - 1 ~ r + C2 r^2 + C3 r^3 + C4 r^4 + C5 r^5.
//
// The layout is glibc's: tab[2j] holds the bits of T[j] and tab[2j + 1] the bits of
// H[j] minus j << 45, so that adding k << 45 to it puts floor(k/N) into the exponent.
#ifndef EXP_TABLE_EXP_H
#define EXP_TABLE_EXP_H

#include <cstdint>

constexpr int EXP_BITS_TABLE = 7;
constexpr int EXP_N = 1 << EXP_BITS_TABLE; // subintervals of one octave

struct alignas(64) TableExp {
  double inv_ln2_n;      // N / ln2
  double moins_ln2_hi_n; // -ln2/N rounded to 37 bits: k times it is exact for |k| < 2^17
  double moins_ln2_lo_n; // -(ln2/N - hi) rounded
  double c2, c3, c4, c5; // polynomial of exp(r) - 1 - r on |r| <= ln2/2N
  double decalage;       // 1.5 * 2^52: adding it rounds to an integer kept in the low bits
  uint64_t tab[2 * EXP_N];
};

// The table every exp reads, initialised before any code of the program runs.
extern const TableExp table_exp;

// The same entries apart, for reads by permutes of whole vectors: queues[j] = tab[2j]
// and echelles[j] = tab[2j + 1], each 128 entries in rows of up to 16 lanes.
struct alignas(64) TableExpSeparee {
  uint64_t queues[EXP_N];
  uint64_t echelles[EXP_N];
};

extern const TableExpSeparee table_exp_separee;

#endif
