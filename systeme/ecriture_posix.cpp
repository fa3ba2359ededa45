#include "systeme/ecriture.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

int ecrire_tout(int descripteur, const char *debut, const char *fin) {
  while (debut < fin) {
    const ssize_t ecrits = ::write(descripteur, debut, static_cast<size_t>(fin - debut));
    if (ecrits >= 0) {
      debut += ecrits;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Full for now: sleep until it is writable. A hang-up or error of the other end
      // wakes the poll too, and the next write then gives its reason.
      pollfd attente = {descripteur, POLLOUT, 0};
      if (poll(&attente, 1, -1) < 0 && errno != EINTR) {
        return errno;
      }
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int ecrire_tout_sans_sigpipe(int descripteur, const char *debut, const char *fin) {
  // A SIGPIPE already pending was raised by something else: it is let through as it is.
  sigset_t tube, masque_d_avant, en_attente;
  sigemptyset(&tube);
  sigaddset(&tube, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &tube, &masque_d_avant);
  const bool deja_la = sigpending(&en_attente) == 0 && sigismember(&en_attente, SIGPIPE) == 1;
  const int erreur = ecrire_tout(descripteur, debut, fin);
  if (erreur == EPIPE && !deja_la) {
    const timespec aucune_attente = {0, 0};
    sigtimedwait(&tube, nullptr, &aucune_attente);
  }
  pthread_sigmask(SIG_SETMASK, &masque_d_avant, nullptr);
  return erreur;
}
