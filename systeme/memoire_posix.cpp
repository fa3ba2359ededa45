/*
 * Wraps posix_memalign, which returns its error instead of setting errno; free takes its blocks.
 */
#include "systeme/memoire.h"

#include <cstdlib>

void *bloc_aligne(std::size_t alignement, std::size_t taille) {
  void *place = nullptr;
  return posix_memalign(&place, alignement, taille) == 0 ? place : nullptr;
}

void liberer_bloc_aligne(void *place) {
  std::free(place);
}
