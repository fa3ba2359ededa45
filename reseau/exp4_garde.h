// The gate of the four-lane exp: whether exp4 (reseau/exp4_avx2.h) gives, lane for
// lane, the very bits of the platform's exp in this process. Portable header.
#ifndef RESEAU_EXP4_GARDE_H
#define RESEAU_EXP4_GARDE_H

// True when the CPU runs AVX2 and FMA and exp4 matches exp bit for bit; decided once
// per process. Must have returned true before exp4 is used.
bool exp4_exact();

#endif
