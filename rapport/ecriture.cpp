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

bool TamponDescripteur::vider() {
  if (erreur_ == 0) {
    erreur_ = ecrire_tout(descripteur_, pbase(), pptr());
  }
  setp(pbase(), epptr());
  return erreur_ == 0;
}

void TamponDescripteur::noter(int erreur) {
  if (erreur_ == 0) {
    erreur_ = erreur;
  }
}

TamponDescripteur::int_type TamponDescripteur::overflow(int_type c) {
  if (!vider()) {
    return traits_type::eof();
  }
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int TamponDescripteur::sync() {
  return vider() ? 0 : -1;
}
