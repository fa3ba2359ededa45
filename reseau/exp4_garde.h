// Whether the 4-lane exp of exp4_avx2.h may run in this process: it must give the
// platform's exp bit for bit in every lane, on this CPU, with this C library.
#ifndef RESEAU_EXP4_GARDE_H
#define RESEAU_EXP4_GARDE_H

// Reads nothing of the program; decided once per process. True only where exp4 may be used.
bool exp4_exact();

#endif
