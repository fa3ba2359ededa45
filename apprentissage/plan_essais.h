// How the six attempts of training share the CPUs: the attempts cut into groups of
// consecutive attempts, each group trained by one thread (several attempts either in
// vector lanes, blocks of at most `largeur` lanes, or side by side through the
// one-attempt epoch), and the number of threads that take the groups one after
// another, in attempt order; or the attempts in relay among the threads, side by side.
#ifndef APPRENTISSAGE_PLAN_ESSAIS_H
#define APPRENTISSAGE_PLAN_ESSAIS_H

#include "apprentissage/essai.h"

// Attempts of a group at most where the lanes are narrower than the six attempts, or
// where several CPUs share them.
constexpr int NB_PAR_GROUPE = 4;

struct PlanEssais {
  int nb_fils;                // worker threads, 1 to nb_groupes
  int nb_groupes;             // groups of attempts, 1 to NB_ESSAIS
  int premier[NB_ESSAIS + 1]; // premier[g]: first attempt of group g, g from 1
  int nombre[NB_ESSAIS + 1];  // nombre[g]: its attempts, 1 to NB_PAR_GROUPE (NB_ESSAIS
                              // when largeur is NB_VOIES)
  int largeur; // lanes of a block at most in a group of several attempts: NB_PAR_GROUPE,
               // or NB_VOIES for the six attempts in one group
  bool cote_a_cote[NB_ESSAIS + 1]; // cote_a_cote[g]: group g's attempts side by side
                                   // through epoques_noyau, not in lanes
  // 0, or the attempts in relay: the groups above are not used, and the nb_fils threads
  // train the attempts side by side in rounds of relais_us microseconds, the attempts
  // shared out anew at each round, the least advanced alone or in the smallest groups.
  int relais_us;
  // In relay, 0, or the attempts of a round's first group, the most advanced, in lanes
  // (blocks of at most largeur), where more attempts than that are left; the others
  // shared evenly, side by side.
  int relais_voies;
  int nb_epoques; // epochs per attempt at most, 1 to NB_EPOQUES: NB_EPOQUES in the program;
                  // a test may ask fewer, its whole trainings then cheaper
};

// A round of the relay: long beside its cost (the threads meet, the groups are formed),
// short beside a run.
constexpr int RELAIS_US = 2000;

// The plan for nb_cpu CPUs, attempt lanes whose blocks hold at most largeur lanes at
// their widest (largeur_essais(): 1 without lanes, 2, 4, 8), and a one-attempt epoch
// that best takes cote records side by side (epoques_cote_a_cote(): 1, 2, 3), attempts of
// NB_EPOQUES epochs.
PlanEssais plan_essais(int nb_cpu, int largeur, int cote);

#endif
