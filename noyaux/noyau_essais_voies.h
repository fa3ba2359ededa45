// The epoch of the attempt lanes in Highway's best target, behind the choice of
// noyaux/noyau.cpp. Built only with Highway (COSINUS_HWY).
#ifndef NOYAUX_NOYAU_ESSAIS_VOIES_H
#define NOYAUX_NOYAU_ESSAIS_VOIES_H

#include "noyaux/noyau_essais.h"

// epoque_essais in blocks of Lanes(d) lanes, d the target's vector of doubles capped at
// v->largeur lanes, with the lanes' exp for the sigmoids. Same fields read and written;
// call only where exp_voies_exact().
unsigned epoque_essais_voies(EssaisVoies *v, const double x[], const double y[], int nb_exemples,
                             const double bornes[], double sommes[]);

// Lanes of a block at the widest (v->largeur = NB_VOIES) on the dispatched target.
int largeur_essais_voies();

#endif
