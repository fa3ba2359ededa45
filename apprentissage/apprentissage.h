// The training phase: up to six seeded attempts of online back-propagation on the
// 17 samples, one progress line per epoch and one summary line per attempt on the
// console, and a whole-record snapshot of the best epoch of all attempts; its
// constants, and the routines of one attempt and its lines. The attempts themselves
// run at the same time (essais_paralleles.h), with the same lines and result.
#ifndef APPRENTISSAGE_APPRENTISSAGE_H
#define APPRENTISSAGE_APPRENTISSAGE_H

#include "reseau/reseau.h"

constexpr int NB_ESSAIS = 6;               // attempts at most
constexpr int GRAINE_BASE = 12346;         // attempt n is seeded GRAINE_BASE + 10 (n - 1)
constexpr int NB_EPOQUES = 100000;         // epochs per attempt at most
constexpr double ETA_DEPART = 0.9;         // rate at the start of each attempt
constexpr double BEST_DEPART = 99999.0;    // above any possible epoch mean
constexpr double SEUIL_CONVERGENCE = 0.01; // an epoch mean at or below it ends training

// Writes M, W, Z from 175 draws of rand, in this order: M row by row, W row by
// row, Z column by column; each draw r becomes 2 (r mod 10) / 9 - 1.
void tirer_poids(Reseau *r);

// The rate after an epoch: eta lowered by 0.001, raised back to the floor 0.1.
void baisser_taux(Reseau *r);

// The end of every epoch, whichever routine ran its steps: baisser_taux, then the
// mean of the epoch's absolute errors, somme / 17.0.
double fin_d_epoque(Reseau *r, double somme);

// The online steps of one epoch with the readable routines, the reference of the
// fused kernels: for s = 1 to nb_exemples, entree[1] = x[s], cible[1] = y[s],
// propagation, calcul_erreur, |erreur_totale| added to a sum from 0.0, retropropagation.
// Changes M, W, Z and every trace field, not eta; returns the sum.
double somme_epoque_reference(Reseau *r, const double x[], const double y[], int nb_exemples);

// One epoch: the 17 samples in order, each stored in entree and cible, forward,
// error, backward; then eta lowered by 0.001 to the floor 0.1. Changes M, W, Z, eta
// and every trace field; returns the mean of the 17 absolute errors.
double epoque_apprentissage(Reseau *Un_Reseau);

// The same epoch, byte for byte in the record and the result, through the fused
// kernel epoque_noyau (reseau/noyau.h) of this machine.
double epoque_par_noyau(Reseau *Un_Reseau);

// The progress line of an epoch on std::cout: "essai : epoque --->  mean best : best".
void affiche_progression(int essai, int epoque, double erreur_moyenne, double best_erreur);

// The summary line of an attempt on std::cout: "essai : best".
void affiche_bilan(int essai, double best_erreur);

// Trains Un_Reseau (sets M, W, Z, eta, entree, cible; the routines write the rest),
// snapshots the best epoch into best_reseau, copies it back into Un_Reseau and
// returns its mean absolute error; an epoch mean of SEUIL_CONVERGENCE or less ends
// it. Needs X and Y filled and the console in fixed, 4-decimal notation.
double apprentissage(Reseau *Un_Reseau, Reseau *best_reseau);

#endif
