/*
 * Computes a SHA-256 digest in one call, with no state kept between calls. The eight-word state h
 * starts from fixed values and goes through bloc once per 64-byte block, in order, since each
 * block starts from the state the previous one left. Whole blocks are read straight from the
 * caller's string; only the tail is copied, to be padded. The final state is then printed as
 * hexadecimal.
 */
#include "sha256.h"

#include <cstdint>
#include <cstdio>

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
const std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

std::uint32_t rotation(std::uint32_t x, int n) {
  // n must stay between 1 and 31: a shift by 32 bits is undefined.
  return x >> n | x << (32 - n);
}

// One 64-byte block into the state h.
void bloc(std::uint32_t h[8], const unsigned char *p) {
  std::uint32_t w[64];
  for (int t = 0; t < 16; t++)
    w[t] = std::uint32_t{p[4 * t]} << 24 | std::uint32_t{p[4 * t + 1]} << 16 |
           std::uint32_t{p[4 * t + 2]} << 8 | std::uint32_t{p[4 * t + 3]};
  for (int t = 16; t < 64; t++) {
    const std::uint32_t s0 = rotation(w[t - 15], 7) ^ rotation(w[t - 15], 18) ^ w[t - 15] >> 3;
    const std::uint32_t s1 = rotation(w[t - 2], 17) ^ rotation(w[t - 2], 19) ^ w[t - 2] >> 10;
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  std::uint32_t v[8];
  for (int i = 0; i < 8; i++)
    v[i] = h[i];
  for (int t = 0; t < 64; t++) {
    const std::uint32_t S1 = rotation(v[4], 6) ^ rotation(v[4], 11) ^ rotation(v[4], 25);
    const std::uint32_t choix = (v[4] & v[5]) ^ (~v[4] & v[6]);
    const std::uint32_t t1 = v[7] + S1 + choix + K[t] + w[t];
    const std::uint32_t S0 = rotation(v[0], 2) ^ rotation(v[0], 13) ^ rotation(v[0], 22);
    const std::uint32_t majorite = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    // Runs from the top down so that each word is read before it is overwritten. t1, S0 and
    // majorite are computed earlier because they need the words as they were before this shift.
    for (int i = 7; i > 0; i--)
      v[i] = v[i - 1];
    // After the shift v[4] holds the former v[3].
    v[4] += t1;
    v[0] = t1 + S0 + majorite;
  }
  for (int i = 0; i < 8; i++)
    h[i] += v[i];
}

} // namespace

std::string sha256(const std::string &octets) {
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  // Unsigned bytes, so that values from 0x80 up are not sign-extended when widened to 32 bits.
  const auto *p = reinterpret_cast<const unsigned char *>(octets.data());
  const std::size_t n = octets.size();
  std::size_t fait = 0;
  for (; fait + 64 <= n; fait += 64)
    bloc(h, p + fait);
  // The tail, a 1 bit, zeros, and the length in bits on the last 8 bytes.
  unsigned char fin[128] = {};
  const std::size_t reste = n - fait;
  for (std::size_t i = 0; i < reste; i++)
    fin[i] = p[fait + i];
  fin[reste] = 0x80;
  // The 0x80 byte and the 8 length bytes need 9 free bytes: a tail of 55 still fits in one block,
  // a tail of 56 takes two.
  const std::size_t taille = reste < 56 ? 64 : 128;
  const std::uint64_t bits = static_cast<std::uint64_t>(n) * 8;
  // Big-endian, lowest byte last: for "abc", 24 bits, fin[63] is 0x18.
  for (int i = 0; i < 8; i++)
    fin[taille - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  for (std::size_t b = 0; b < taille; b += 64)
    bloc(h, fin + b);
  // Each snprintf ends with a NUL that the next one overwrites; the last lands in hex[64].
  char hex[65];
  for (int i = 0; i < 8; i++)
    std::snprintf(hex + 8 * i, 9, "%08x", static_cast<unsigned>(h[i]));
  return std::string(hex, 64);
}
