/*
 * Reseeds std::rand before the weights are drawn: attempt 3 gets 12366.
 */
#include "apprentissage/essai.h"

#include "reseau/poids_initiaux.h"

#include <cstdlib>

void debuter_essai(Reseau *r, int essai) {
  std::srand((essai - 1) * 10 + GRAINE_BASE);
  tirer_poids(r);
  r->eta = ETA_DEPART;
}
