// Handing bytes to a descriptor until all of them are written, in a file per system
// (ecriture_posix.cpp, ecriture_windows.cpp). A descriptor opened or inherited
// non-blocking (a pipe whose other process set O_NONBLOCK) refuses a write while it is
// full: the writing then waits until it takes bytes again, so that only a real failure of
// the file, device or pipe ends it.
#ifndef SYSTEME_ECRITURE_H
#define SYSTEME_ECRITURE_H

// Writes the bytes [debut, fin) to descripteur, retrying after signals and waiting
// while it is full. Returns 0, or the errno of the write that failed.
int ecrire_tout(int descripteur, const char *debut, const char *fin);

// The same where a reader of a fifo or socket that has gone is a failure (EPIPE), not the
// end of the run: POSIX holds SIGPIPE for the calling thread while it writes, and takes
// back the one that its own write raised; Windows has no SIGPIPE.
int ecrire_tout_sans_sigpipe(int descripteur, const char *debut, const char *fin);

#endif
