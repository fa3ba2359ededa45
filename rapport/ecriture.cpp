#include "rapport/ecriture.h"

#include <cerrno>
#include <poll.h>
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
