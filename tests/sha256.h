// SHA-256 (FIPS 180-4) of bytes in memory, as sha256sum prints it: the digests of the
// full runs, computed the same way on every system the tests run on.
#ifndef TESTS_SHA256_H
#define TESTS_SHA256_H

#include <string>

// The 64 lower-case hexadecimal digits of the SHA-256 digest of octets.
std::string sha256(const std::string &octets);

#endif
