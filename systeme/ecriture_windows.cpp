#include "systeme/ecriture.h"

#include <cerrno>
#include <climits>
#include <io.h>
#include <windows.h>

// The errors of a write to a pipe that no process reads any more.
static bool lecteur_parti(DWORD erreur) {
  return erreur == ERROR_BROKEN_PIPE || erreur == ERROR_NO_DATA ||
         erreur == ERROR_PIPE_NOT_CONNECTED;
}

// Windows has no non-blocking descriptors: a write to a full pipe waits by itself, so
// only a short write or an interruption is taken again.
int ecrire_tout(int descripteur, const char *debut, const char *fin) {
  while (debut < fin) {
    const long long reste = fin - debut;
    const unsigned int morceau = reste > INT_MAX ? INT_MAX : static_cast<unsigned int>(reste);
    const int ecrits = _write(descripteur, debut, morceau);
    if (ecrits >= 0) {
      debut += ecrits;
    } else if (errno == EINVAL && lecteur_parti(GetLastError())) {
      // A pipe whose reader has gone, which msvcrt calls an invalid argument.
      return EPIPE;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// Windows has no SIGPIPE: a reader that has gone is already a failed write (EPIPE).
int ecrire_tout_sans_sigpipe(int descripteur, const char *debut, const char *fin) {
  return ecrire_tout(descripteur, debut, fin);
}
