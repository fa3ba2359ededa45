/*
 * Sends the buffered bytes out through ecrire when the buffer fills or is synced, and keeps the
 * first error in erreur_, after which vider writes nothing more.
 */
#include "rapport/ecriture.h"

bool TamponDescripteur::vider() {
  if (erreur_ == 0) {
    erreur_ = ecrire(pbase(), pptr());
  }
  // Emptied after a failure too: the bytes held are dropped, not tried again.
  setp(pbase(), epptr());
  return erreur_ == 0;
}

int TamponDescripteur::ecrire(const char *debut, const char *fin) {
  return ecrire_tout(descripteur_, debut, fin);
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
