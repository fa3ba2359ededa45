#include "reseau/exemples.h"

#include <cmath>

double X[NB_EXEMPLES + 1];
double Y[NB_EXEMPLES + 1];

// Clustered, not evenly spaced, in increasing order; element 0 is unused.
static const double ENTREES[NB_EXEMPLES + 1] = {0.0, 0.1, 0.2, 0.3, 0.4, 1.4, 1.5, 2.8, 2.9,
                                                3.0, 4.6, 4.7, 6.4, 6.5, 7.4, 7.5, 7.9, 9.0};

void init_exemples() {
  for (int s = 1; s <= NB_EXEMPLES; s++) {
    X[s] = ENTREES[s];
    Y[s] = std::cos(X[s]);
    Y[s] = (Y[s] + 1.0) / 2.0;
  }
}
