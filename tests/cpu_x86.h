// What an x86-64 CPU offers the targets of the table, as the tests expect the gate to see
// it: each feature as the compiler reads it (CPUID, blind to glibc's tunables), unless
// GLIBC_TUNABLES masks it (glibc's name of it). One copy for the tests of the lanes' exp
// and of the kernels.
#ifndef TESTS_CPU_X86_H
#define TESTS_CPU_X86_H

#if defined(__x86_64__)
#include <cstdlib>
#include <string>

// Whether a feature the CPU has (cpu) is left by the tunables this run was given: "-AVX"
// is not read in "-AVX512F", a name ending at a comma, a colon or the end.
inline bool laisse(bool cpu, const char *glibc) {
  const char *reglages = std::getenv("GLIBC_TUNABLES");
  const std::string masques = reglages != nullptr ? reglages : "";
  const std::string masque = std::string("-") + glibc;
  for (size_t n = masques.find(masque); n != std::string::npos; n = masques.find(masque, n + 1)) {
    const size_t fin = n + masque.size();
    if (fin == masques.size() || masques[fin] == ',' || masques[fin] == ':')
      return false;
  }
  return cpu;
}

// Highway's SSE4 target's instructions.
inline bool cpu_sse4() {
  return laisse(__builtin_cpu_supports("ssse3"), "SSSE3") &&
         laisse(__builtin_cpu_supports("sse4.1"), "SSE4_1") &&
         laisse(__builtin_cpu_supports("sse4.2"), "SSE4_2") &&
         laisse(__builtin_cpu_supports("aes"), "AES") &&
         laisse(__builtin_cpu_supports("pclmul"), "PCLMULQDQ");
}

// AVX2 and FMA: where glibc takes its FMA build of exp.
inline bool cpu_avx2_fma() {
  return laisse(__builtin_cpu_supports("avx2"), "AVX2") &&
         laisse(__builtin_cpu_supports("fma"), "FMA");
}

// FMA4: where, without AVX2 and FMA, glibc takes its FMA4 build of exp.
inline bool cpu_fma4() {
  return laisse(__builtin_cpu_supports("fma4"), "FMA4");
}

// Highway's AVX2 target's instructions.
inline bool cpu_avx2() {
  return cpu_sse4() && cpu_avx2_fma() && laisse(__builtin_cpu_supports("avx"), "AVX") &&
         laisse(__builtin_cpu_supports("bmi"), "BMI1") &&
         laisse(__builtin_cpu_supports("bmi2"), "BMI2");
}

// What Highway's AVX-512 target asks beyond its AVX2 target's.
inline bool cpu_avx512() {
  return laisse(__builtin_cpu_supports("avx512f"), "AVX512F") &&
         laisse(__builtin_cpu_supports("avx512dq"), "AVX512DQ") &&
         laisse(__builtin_cpu_supports("avx512vl"), "AVX512VL") &&
         laisse(__builtin_cpu_supports("avx512bw"), "AVX512BW");
}
#endif

#endif
