// How the six attempts of training share the CPUs: the attempts cut into groups of
// consecutive attempts, each group trained by one thread (in the lanes of one vector
// when it holds more than one attempt: four AVX2 lanes, or eight AVX-512 lanes), and
// the number of threads that take the groups one after another, in attempt order.
#ifndef APPRENTISSAGE_PLAN_ESSAIS_H
#define APPRENTISSAGE_PLAN_ESSAIS_H

#include "apprentissage/essai.h"

struct PlanEssais {
  int nb_fils;                // worker threads, 1 to nb_groupes
  int nb_groupes;             // groups of attempts, 1 to NB_ESSAIS
  int premier[NB_ESSAIS + 1]; // premier[g]: first attempt of group g, g from 1
  int nombre[NB_ESSAIS + 1];  // nombre[g]: its attempts, 1 to NB_VOIES (NB_VOIES8 with voies8)
  bool voies8;                // groups of several attempts in the AVX-512 lanes
};

// CPUs this process may run on: its affinity mask where the system keeps one (Linux,
// Windows), not the machine's CPUs; elsewhere the CPUs the system reports; 1 if unknown.
int cpu_disponibles();

// The plan for nb_cpu CPUs, with (voies true) or without the attempt-lanes kernel of
// AVX2, and with (voies8 true) or without the eight AVX-512 lanes.
PlanEssais plan_essais(int nb_cpu, bool voies, bool voies8);

#endif
