// Runs a test on fewer CPUs: the calling thread's affinity mask, which the threads it
// starts inherit, cut down for the lifetime of an object.
#ifndef TESTS_CPU_LIMITES_H
#define TESTS_CPU_LIMITES_H

#include <sched.h>

// Limits the calling thread to the first n CPUs of its mask (all of them for n = 0);
// the mask is restored with the object.
class CpuLimites {
public:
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
  CpuLimites(const CpuLimites &) = delete;
  CpuLimites &operator=(const CpuLimites &) = delete;
  int nombre() const {
    return nombre_; // CPUs left in the mask
  }

private:
  cpu_set_t avant_;
  int nombre_ = 0;
};

#endif
