#include "systeme/ordonnancement.h"

// Windows gives its threads' CPUs and priorities by handles, which the training does not
// keep: a thread left behind ends with the CPUs and priority it has.
long identifiant_fil() {
  return 0;
}

bool lire_ordonnancement(Ordonnancement *) {
  return false;
}

void donner_ordonnancement(const Ordonnancement &, long) {}
