#include "rapport/console.h"

#include "rapport/ecriture.h"

#include <charconv>

char *ecrire_entier(char *p, int n) {
  return std::to_chars(p, p + 12, n).ptr;
}

char *ecrire_reel(char *p, double v) {
  // to_chars with a precision converts as printf's "%.*f" does, which is what the
  // stream itself calls for a fixed-notation double.
  return std::to_chars(p, p + TAILLE_REEL_CONSOLE, v, std::chars_format::fixed, DECIMALES_CONSOLE)
      .ptr;
}

TamponConsole::TamponConsole(int descripteur) : descripteur_(descripteur) {
  setp(tampon_, tampon_ + sizeof tampon_);
}

TamponConsole::~TamponConsole() {
  vider();
}

bool TamponConsole::vider() {
  if (erreur_ == 0) {
    erreur_ = ecrire_tout(descripteur_, pbase(), pptr());
  }
  // After a failure the rest of the run's output is dropped, as a failed stream would.
  setp(tampon_, tampon_ + sizeof tampon_);
  return erreur_ == 0;
}

TamponConsole::int_type TamponConsole::overflow(int_type c) {
  // The buffer is full in the middle of a line: pass on what it holds.
  if (!vider()) {
    return traits_type::eof();
  }
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int TamponConsole::sync() {
  return vider() ? 0 : -1;
}
