// The C library's own record of the CPU's features, which the choice of target reads.
// - x86-64: CPU_FEATURE_ACTIVE from <sys/platform/x86.h> (glibc 2.33 and later), what its
//   resolvers test, GLIBC_TUNABLES included. Where the header is missing,
//   CPU_FEATURE_ACTIVE stays undefined and the gates say no.
// - aarch64 Linux: the kernel's hardware capabilities in the auxiliary vector, getauxval
//   of <sys/auxv.h> (HWCAP_SVE, HWCAP2_SVE2), as glibc's resolvers read them.
#ifndef EXP_FONCTIONS_CPU_H
#define EXP_FONCTIONS_CPU_H

#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>)
// The header spells bool as C's _Bool, which g++ accepts and clang++ does not.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#endif

#if defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>
#endif

#endif
