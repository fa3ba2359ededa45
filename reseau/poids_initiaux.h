// The draw of the first weights from the C library's rand, the start of every attempt
// of training and of every test and benchmark that trains as it does.
#ifndef RESEAU_POIDS_INITIAUX_H
#define RESEAU_POIDS_INITIAUX_H

#include "reseau/reseau.h"

// Writes M, W, Z from 175 draws of rand, in this order: M row by row, W row by
// row, Z column by column; each draw r becomes 2 (r mod 10) / 9 - 1.
void tirer_poids(Reseau *r);

#endif
