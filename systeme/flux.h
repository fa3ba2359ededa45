// The run's standard streams as its system gives them, in a file per system
// (flux_posix.cpp, flux_windows.cpp, chosen by the build): their descriptors, made ready
// for the run's bytes, the test of a terminal, and the words of the final prompt, which
// name the key that ends input there.
#ifndef SYSTEME_FLUX_H
#define SYSTEME_FLUX_H

// The descriptors of standard input, output and error, the same on both systems.
constexpr int ENTREE_STANDARD = 0;
constexpr int SORTIE_STANDARD = 1;
constexpr int ERREUR_STANDARD = 2;

// Makes standard output and standard error take the run's bytes as they are, and a
// file-size limit fail a write instead of ending the run. POSIX: SIGXFSZ ignored, so
// that such a write fails with EFBIG. Windows: both streams in binary mode, so that a
// line ends with LF alone, the same bytes as elsewhere, not CR LF.
void preparer_sorties();

// True where descripteur is a terminal (POSIX) or a console (Windows, asked of the
// console itself: the C library's _isatty also says yes for the NUL device).
bool est_un_terminal(int descripteur);

// Shown on standard error before the final read, only where standard input is a
// terminal: what ends the wait.
extern const char INVITE_FINALE[];

#endif
