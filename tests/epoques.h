// Whole epochs of training, for the tests and the benchmarks alone: the 17 samples of
// reseau/exemples.h in order, then the rate rule and the mean of reseau/fin_epoque.h
// (fin_d_epoque), by the reference routines or by this machine's kernel. Training itself
// runs its epochs through its attempts (apprentissage/essai.h). Nothing of training is
// linked: the kernels' tests use it.
#ifndef TESTS_EPOQUES_H
#define TESTS_EPOQUES_H

#include "reseau/reseau.h"

// One epoch: the 17 samples in order, each stored in entree and cible, forward,
// error, backward (somme_epoque_reference); then eta lowered by 0.001 to the floor 0.1.
// Changes M, W, Z, eta and every trace field; returns the mean of the 17 absolute errors.
double epoque_apprentissage(Reseau *Un_Reseau);

// The same epoch, byte for byte in the record and the result, through the fused
// kernel epoque_noyau (noyaux/noyau.h) of this machine.
double epoque_par_noyau(Reseau *Un_Reseau);

#endif
