/*
 * Pairs _aligned_malloc with _aligned_free, since plain free cannot take its blocks.
 */
#include "systeme/memoire.h"

#include <malloc.h>

void *bloc_aligne(std::size_t alignement, std::size_t taille) {
  return _aligned_malloc(taille, alignement);
}

void liberer_bloc_aligne(void *place) {
  _aligned_free(place);
}
