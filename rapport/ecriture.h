// Handing bytes to a descriptor until all of them are written. A descriptor opened
// or inherited non-blocking (a pipe whose other process set O_NONBLOCK) refuses a
// write while it is full: the routine then waits until it takes bytes again, so that
// only a real failure of the file, device or pipe ends the writing.
#ifndef RAPPORT_ECRITURE_H
#define RAPPORT_ECRITURE_H

// Writes the bytes [debut, fin) to descripteur, retrying after signals and waiting
// while it is full. Returns 0, or the errno of the write that failed.
int ecrire_tout(int descripteur, const char *debut, const char *fin);

#endif
