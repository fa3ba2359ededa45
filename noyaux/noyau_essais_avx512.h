// The epoch of the eight attempt lanes compiled for AVX-512, behind the choice of
// noyaux/noyau.cpp.
#ifndef NOYAUX_NOYAU_ESSAIS_AVX512_H
#define NOYAUX_NOYAU_ESSAIS_AVX512_H

#include "noyaux/noyau_essais8.h"

// epoque_essais8 in the eight lanes of one AVX-512 vector, with exp8_oppose for the
// sigmoids. Same fields read and written; call only where noyau_avx512_possible().
unsigned epoque_essais8_avx512(EssaisVoies8 *v, const double x[], const double y[], int nb_exemples,
                               const double bornes[], double sommes[]);

#endif
