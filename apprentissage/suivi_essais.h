// What the training threads hand to the printing thread: for each attempt, the mean
// of every epoch run so far, how many are published, whether the attempt has ended
// and how, and its own snapshot at the first epoch of its lowest mean. A thread
// stores an epoch's mean, then publishes the count (release); the printer reads the
// count (acquire) before the means below it, which are then complete. The printer
// sleeps on a condition variable while it waits; a training thread wakes it every
// LOT_REVEIL epochs of the attempt it waits for, and at the end of every attempt.
#ifndef APPRENTISSAGE_SUIVI_ESSAIS_H
#define APPRENTISSAGE_SUIVI_ESSAIS_H

#include "apprentissage/essai.h"
#include "reseau/reseau.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Epochs between two wake-ups of a waiting printer: few enough that its lines still come
// out live to the eye, enough that the wake-ups cost nothing beside the epochs.
constexpr int LOT_REVEIL = 256;

struct SuiviEssai {
  // Counters each on a cache line of their own: the threads of the other attempts
  // write theirs at every epoch.
  alignas(64) std::atomic<int> faites{0}; // epochs whose means are published, 0 to NB_EPOQUES
  std::atomic<bool> termine{false};       // no epoch follows the published ones
  bool converge = false;           // its last epoch reached the threshold (set before termine)
  double meilleure = BEST_DEPART;  // lowest mean of its epochs so far
  double moyennes[NB_EPOQUES + 1]; // moyennes[e]: mean of epoch e, e from 1
  Reseau reseau;     // the attempt's working network (in attempt lanes, only its rate)
  Reseau instantane; // whole record after its first epoch of mean `meilleure` (in attempt
                     // lanes, rebuilt once its training thread has run its last epoch)
};

struct SuiviEssais {
  SuiviEssai essais[NB_ESSAIS + 1]; // essais[n]: attempt n, n from 1
  // Lowest attempt number that has converged, NB_ESSAIS + 1 while none has: the
  // attempts after it are neither trained further nor printed.
  alignas(64) std::atomic<int> premier_converge{NB_ESSAIS + 1};
  std::mutex verrou;
  std::condition_variable reveil;
  int attendu = 0; // attempt the printer sleeps on, 0 while it does not (under verrou)
};

// Makes epoch `epoque` of attempt `essai` visible; its mean is already stored.
void publier_epoque(SuiviEssais *s, int essai, int epoque);

// Marks attempt `essai` ended after its published epochs and wakes the printer.
void terminer_essai(SuiviEssais *s, int essai);

// Lowers premier_converge to `essai` if it is above.
void signaler_convergence(SuiviEssais *s, int essai);

// Sleeps until attempt `essai` has more than `imprimees` epochs published or has ended,
// or for `delai` at most; false when the time ran out first.
bool attendre_epoques(SuiviEssais *s, int essai, int imprimees, std::chrono::milliseconds delai);

#endif
