// The built-in training set: 17 inputs x between 0.1 and 9.0 and their targets
// (cos x + 1) / 2, the cosine mapped from [-1, 1] onto [0, 1]. Filled once at start.
#ifndef RESEAU_EXEMPLES_H
#define RESEAU_EXEMPLES_H

constexpr int NB_EXEMPLES = 17; // training samples

extern double X[NB_EXEMPLES + 1]; // X[s]: input of sample s, s from 1
extern double Y[NB_EXEMPLES + 1]; // Y[s]: target of sample s, (cos X[s] + 1) / 2

// Writes X[1..17] and Y[1..17].
void init_exemples();

#endif
