// Runs a test on fewer CPUs: the calling thread's affinity mask, which the threads it
// starts inherit, cut down for the lifetime of an object. On Windows the process's mask,
// which the program reads and a started process inherits.
#ifndef TESTS_CPU_LIMITES_H
#define TESTS_CPU_LIMITES_H

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

// Limits the calling thread to the first n CPUs of its mask (all of them for n = 0);
// the mask is restored with the object.
class CpuLimites {
public:
#if defined(_WIN32)
  explicit CpuLimites(int n) {
    DWORD_PTR systeme = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &avant_, &systeme);
    DWORD_PTR masque = 0;
    for (unsigned c = 0; c < 8 * sizeof avant_ && (n == 0 || nombre_ < n); c++)
      if ((avant_ >> c & 1) != 0) {
        masque |= DWORD_PTR{1} << c;
        nombre_++;
      }
    SetProcessAffinityMask(GetCurrentProcess(), masque);
  }
  ~CpuLimites() {
    SetProcessAffinityMask(GetCurrentProcess(), avant_);
  }
#else
  explicit CpuLimites(int n) {
    CPU_ZERO(&avant_);
    sched_getaffinity(0, sizeof avant_, &avant_);
    cpu_set_t masque;
    CPU_ZERO(&masque);
    for (int c = 0; c < CPU_SETSIZE && (n == 0 || nombre_ < n); c++)
      if (CPU_ISSET(c, &avant_)) {
        CPU_SET(c, &masque);
        nombre_++;
      }
    sched_setaffinity(0, sizeof masque, &masque);
  }
  ~CpuLimites() {
    sched_setaffinity(0, sizeof avant_, &avant_);
  }
#endif
  CpuLimites(const CpuLimites &) = delete;
  CpuLimites &operator=(const CpuLimites &) = delete;
  int nombre() const {
    return nombre_; // CPUs left in the mask
  }

private:
#if defined(_WIN32)
  DWORD_PTR avant_ = 0;
#else
  cpu_set_t avant_;
#endif
  int nombre_ = 0;
};

#endif
