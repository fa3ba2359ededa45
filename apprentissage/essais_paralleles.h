// Training with the attempts run at the same time: every attempt's weights drawn
// first, the attempts trained by worker threads as a plan shares them out, and the
// calling thread printing their lines in attempt order as they come. The console
// text, the kept network and the result are those of the attempts run one after
// another, by construction: each attempt depends on its seed alone, and the
// printer forms every "best" and picks the kept attempt in the sequential order.
// No thread waits on another that the system does not run: an attempt whose thread has
// saved nothing for a while is taken on from its last save by a thread with nothing
// else to train, or by the relay's next round; the calling thread goes on once every
// attempt it prints has ended, and a thread left behind finds the shared state alive
// (the last thread out frees it) and stops at its next epoch.
// Where the memory for the attempts' records cannot be had, they run one after another
// on the calling thread instead, with the same lines and result.
#ifndef APPRENTISSAGE_ESSAIS_PARALLELES_H
#define APPRENTISSAGE_ESSAIS_PARALLELES_H

#include "apprentissage/plan_essais.h"
#include "rapport/lignes_essai.h"
#include "reseau/reseau.h"

#include <cstddef>
#include <pthread.h>

// What the training asks memory for: the attempts' records, the threads' shared work
// (their own records, the plan, the relay), or a group's lanes state.
enum class BesoinEssais { suivi, travail, voies };

// Where the training gets its memory and its threads. The program takes the system's
// (MOYENS_SYSTEME); a test may give others, that say no, to send the training down
// each of its ways without them.
struct MoyensEssais {
  // A block of taille bytes aligned to alignement, to be given back to
  // liberer_bloc_essais, or null where it cannot be had.
  void *(*allouer)(BesoinEssais besoin, std::size_t alignement, std::size_t taille);
  // pthread_create's contract; the threads are made detached.
  int (*lancer_fil)(pthread_t *fil, const pthread_attr_t *attributs, void *(*debut)(void *),
                    void *argument);
  // Null, or called by a thread where it is about to save attempt essai after epoque
  // epochs (a test holds a thread there).
  void (*avant_sauvegarde)(int essai, int epoque);
};

// The C library's aligned block (besoin unread), or null where it cannot be had.
void *bloc_essais(BesoinEssais besoin, std::size_t alignement, std::size_t taille);

// Gives back a block of bloc_essais.
void liberer_bloc_essais(void *place);

const MoyensEssais MOYENS_SYSTEME = {bloc_essais, pthread_create, nullptr};

// Training as apprentissage does it, an epoch mean at or below seuil ending it, on
// the CPUs this process may count on (cpu_disponibles), its lines on console. Reads all
// of Un_Reseau (index 0 of its arrays is carried into every attempt), writes best_reseau
// and Un_Reseau whole with the kept network; returns its mean.
double entrainer_essais(Reseau *Un_Reseau, Reseau *best_reseau, double seuil,
                        ConsoleEssais *console);

// The same with a given plan of groups and threads, memory and threads from moyens.
double entrainer_selon_plan(Reseau *Un_Reseau, Reseau *best_reseau, double seuil,
                            const PlanEssais &plan, ConsoleEssais *console,
                            const MoyensEssais &moyens = MOYENS_SYSTEME);

#endif
