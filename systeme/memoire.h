// Aligned blocks from the C library, in a file per system (memoire_posix.cpp,
// memoire_windows.cpp): POSIX's posix_memalign and free, or Windows' _aligned_malloc and
// _aligned_free, its C library having no posix_memalign.
#ifndef SYSTEME_MEMOIRE_H
#define SYSTEME_MEMOIRE_H

#include <cstddef>

// A block of taille bytes aligned to alignement (a power of two, a multiple of
// sizeof(void *)), or null where it cannot be had. Nothing is thrown.
void *bloc_aligne(std::size_t alignement, std::size_t taille);

// Gives back a block of bloc_aligne (null: nothing).
void liberer_bloc_aligne(void *place);

#endif
