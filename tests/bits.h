// The bits of a double, for tests that hold results to the last bit: one copy for every
// test and benchmark.
#ifndef TESTS_BITS_H
#define TESTS_BITS_H

#include <cmath>
#include <cstdint>
#include <cstring>

inline uint64_t bits_de(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

inline double depuis_bits(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// The same value to the bit; a NaN matches any NaN. On x86 an operation on two NaNs
// returns the one in its first register, and which operand the compiler puts there is
// its own choice (both operations commute): the sign and payload of such a NaN are not
// set by the source, so no two codings can be held to them.
inline bool meme_valeur(double a, double b) {
  return bits_de(a) == bits_de(b) || (std::isnan(a) && std::isnan(b));
}

#endif
