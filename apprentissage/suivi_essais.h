// What the training threads hand to the printing thread, and to each other: for each
// attempt, the mean of every epoch run so far, how many are published, whether the
// attempt has ended and how, its kept record at the end, and the state it last saved at
// an epoch's boundary, from which another thread can take it on. Each attempt depends on
// its seed alone, so two threads that train the same epochs of it compute the same bits:
// a mean stored twice is the same value, the count only grows, and the first thread to
// end an attempt writes its kept record. A thread stores an epoch's mean, then raises the
// count (release); the printer reads the count (acquire) before the means below it,
// which are then complete. The printer sleeps on a condition variable while it waits; a
// training thread wakes it every LOT_REVEIL epochs of the attempt it waits for, and at
// the end of every attempt.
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

// Epochs a training thread publishes at once (and wherever it saves, pauses or ends an
// attempt): the cache line of the count, which the printer reads, then changes hands
// once a lot, not at every epoch.
constexpr int LOT_PUBLICATION = 16;
static_assert(LOT_REVEIL % LOT_PUBLICATION == 0, "a wake-up falls on a lot's end");

// An attempt's state after some epochs, whole: what a thread takes it on from.
struct SauvegardeEssai {
  int faites = 0;                 // epochs it has trained
  double meilleure = BEST_DEPART; // lowest mean of those epochs
  Reseau reseau;                  // the working record (M, W, Z and eta carry on)
  Reseau garde;                   // the kept record, whole, where faites >= 1
};

// Who trains an attempt and its last save (under verrou). A save is written outside the
// lock into a place of its own, then published here under it: a thread the system stops
// in the middle of a save holds no lock the others need.
struct PointEssai {
  int porteur = -1; // the thread that trains it (its place in the work), -1: none yet
  const SauvegardeEssai *sauvegarde = nullptr; // the last published: the attempt's start,
                                               // or a save nobody writes while it is here
};

struct SuiviEssai {
  // Counters each on a cache line of their own: the threads of the other attempts
  // write theirs at every epoch.
  alignas(64) std::atomic<int> faites{0}; // epochs whose means are published, 0 to NB_EPOQUES
  std::atomic<bool> termine{false};       // no epoch follows the published ones
  // Changes at every lot of epochs a thread publishes of it and wherever a thread takes
  // it: a thread that sees it still for long knows that nobody trains it.
  std::atomic<unsigned> pouls{0};
  bool converge = false; // its last epoch reached the threshold (under verrou, before termine)
  std::atomic<double> moyennes[NB_EPOQUES + 1]; // moyennes[e]: mean of epoch e, e from 1
  std::mutex verrou;
  PointEssai point;
  SauvegardeEssai depart; // its first weights, written before any thread starts
  Reseau instantane;      // whole record after its first epoch of its lowest mean, written
                          // under verrou by the thread that ends it, before termine
};

struct SuiviEssais {
  SuiviEssai essais[NB_ESSAIS + 1]; // essais[n]: attempt n, n from 1
  // Lowest attempt number that has converged, NB_ESSAIS + 1 while none has: the
  // attempts after it are neither trained further nor printed.
  alignas(64) std::atomic<int> premier_converge{NB_ESSAIS + 1};
  std::atomic<bool> clos{false}; // the printer is done: nothing more is to be trained
  std::mutex verrou;
  std::condition_variable reveil; // the printer's
  int attendu = 0; // attempt the printer sleeps on, 0 while it does not (under verrou)
};

// Makes epochs up to `epoque` of attempt `essai` visible; their means are already
// stored. Where another thread published further, nothing changes.
void publier_epoque(SuiviEssais *s, int essai, int epoque);

// Marks attempt `essai` ended after its published epochs (converge: at the threshold),
// its kept record garde, unless another thread ended it first; wakes the printer.
void terminer_essai(SuiviEssais *s, int essai, bool converge, const Reseau &garde);

// Lowers premier_converge to `essai` if it is above.
void signaler_convergence(SuiviEssais *s, int essai);

// True where attempt `essai` needs no more training: it has ended, follows one that
// converged, or the printer is done.
bool essai_fini(const SuiviEssais *s, int essai);

// Sleeps until attempt `essai` has more than `imprimees` epochs published or has ended,
// or for `delai` at most; false when the time ran out first.
bool attendre_epoques(SuiviEssais *s, int essai, int imprimees, std::chrono::milliseconds delai);

#endif
