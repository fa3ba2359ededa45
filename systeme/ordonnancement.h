// The scheduling of threads, in a file per system (ordonnancement_posix.cpp,
// ordonnancement_windows.cpp): a thread's id, and the calling thread's CPUs, policy,
// priority and niceness read and given to another thread. Linux alone gives them; on
// other systems nothing is read and nothing given.
#ifndef SYSTEME_ORDONNANCEMENT_H
#define SYSTEME_ORDONNANCEMENT_H

#if defined(__linux__)
#include <sched.h>
#endif

// What lire_ordonnancement read of the calling thread.
struct Ordonnancement {
#if defined(__linux__) && defined(CPU_COUNT)
  cpu_set_t masque;
  int politique;
  sched_param parametres;
  int gentillesse;
  bool gentillesse_lue; // a niceness of -1 is one, not a failure
#endif
};

// The system's id of the calling thread, that donner_ordonnancement takes (Linux: its
// thread id), never 0; 0 elsewhere.
long identifiant_fil();

// Reads the calling thread's CPUs, policy and priority into o, and its niceness where it
// can. False where they cannot be read, and where the system gives none (not Linux).
bool lire_ordonnancement(Ordonnancement *o);

// Gives the thread fil (identifiant_fil's) the scheduling o; errors leave it as it is.
void donner_ordonnancement(const Ordonnancement &o, long fil);

#endif
