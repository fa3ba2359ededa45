// The platform's exp behind a plain call, for code compiled for another instruction
// set that must not include the C++ math headers (their inline functions could be
// emitted there and chosen by the linker for every caller).
#ifndef EXP_EXP_SCALAIRE_H
#define EXP_EXP_SCALAIRE_H

// std::exp(x), computed in a portable translation unit.
double exp_scalaire(double x);

#endif
