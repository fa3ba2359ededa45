/*
 * Copies one thread's scheduling to another through Linux calls: lire_ordonnancement fills the
 * record from its caller, and donner_ordonnancement applies it to the thread whose id
 * identifiant_fil gave.
 */
#include "systeme/ordonnancement.h"

#if defined(__linux__)
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

long identifiant_fil() {
#if defined(__linux__)
  return static_cast<long>(syscall(SYS_gettid));
#else
  return 0;
#endif
}

bool lire_ordonnancement(Ordonnancement *o) {
#if defined(__linux__) && defined(CPU_COUNT)
  CPU_ZERO(&o->masque);
  o->parametres = sched_param{};
  o->politique = sched_getscheduler(0);
  // Cleared first, because getpriority leaves errno alone on success and only errno tells a
  // failure.
  errno = 0;
  o->gentillesse = getpriority(PRIO_PROCESS, 0);
  o->gentillesse_lue = errno == 0;
  // A failed niceness read does not count here: the rest can still be given.
  return sched_getaffinity(0, sizeof o->masque, &o->masque) == 0 && o->politique >= 0 &&
         sched_getparam(0, &o->parametres) == 0;
#else
  (void)o;
  return false;
#endif
}

void donner_ordonnancement(const Ordonnancement &o, long fil) {
#if defined(__linux__) && defined(CPU_COUNT)
  const pid_t id = static_cast<pid_t>(fil);
  sched_setaffinity(id, sizeof o.masque, &o.masque);
  sched_setscheduler(id, o.politique, &o.parametres);
  if (o.gentillesse_lue) {
    setpriority(PRIO_PROCESS, static_cast<id_t>(id), o.gentillesse);
  }
#else
  (void)o;
  (void)fil;
#endif
}
