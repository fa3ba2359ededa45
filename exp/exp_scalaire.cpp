/*
 * Compiles the std::exp call here, sparing callers the <cmath> include.
 */
#include "exp/exp_scalaire.h"

#include <cmath>

double exp_scalaire(double x) {
  return std::exp(x);
}
