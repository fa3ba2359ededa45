// What ends every epoch of training, whichever routine ran its 17 steps: the rate
// lowered, and the mean of the epoch's absolute errors. Training, the kernels' tests and
// the benchmarks end their epochs alike.
#ifndef RESEAU_FIN_EPOQUE_H
#define RESEAU_FIN_EPOQUE_H

#include "reseau/reseau.h"

// The rate after an epoch: eta lowered by 0.001, raised back to the floor 0.1.
void baisser_taux(Reseau *r);

// The end of every epoch, whichever routine ran its steps: baisser_taux, then the
// mean of the epoch's absolute errors, somme / 17.0.
double fin_d_epoque(Reseau *r, double somme);

#endif
