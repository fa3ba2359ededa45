// The attempt-lanes epoch compiled for AVX2, behind the choice of noyaux/noyau.cpp.
#ifndef NOYAUX_NOYAU_ESSAIS_AVX2_H
#define NOYAUX_NOYAU_ESSAIS_AVX2_H

#include "reseau/reseau.h"

// epoque_essais in the four lanes of one AVX2 vector, with exp4 for the sigmoids.
// Same fields read and written; call only where noyau_essais_disponible() is true.
void epoque_essais_avx2(Reseau *r[], int nb, const double x[], const double y[], int nb_exemples,
                        double sommes[]);

#endif
