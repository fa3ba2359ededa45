// glibc's own record of the CPU's features, CPU_FEATURE_ACTIVE from <sys/platform/x86.h>
// (glibc 2.33 and later on x86): what its resolvers test, GLIBC_TUNABLES included. Where
// the header is missing, CPU_FEATURE_ACTIVE stays undefined and the gates say no.
#ifndef EXP_FONCTIONS_CPU_H
#define EXP_FONCTIONS_CPU_H

#if __has_include(<sys/platform/x86.h>)
// The header spells bool as C's _Bool, which g++ accepts and clang++ does not.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#endif

#endif
