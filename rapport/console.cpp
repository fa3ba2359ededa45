#include "rapport/console.h"

#include "rapport/ecriture.h"
#include "systeme/flux.h"
#include "systeme/horloge.h"

#include <charconv>
#include <cstdint>
#include <cstring>

char *ecrire_entier(char *p, int n) {
  return std::to_chars(p, p + 12, n).ptr;
}

// 10^4 = 2^4 x 625: the decimal scale of the console's 4 digits, split so that the
// odd factor times a 53-bit significand stays below 2^63.
static_assert(DECIMALES_CONSOLE == 4, "the scale below is 10^4");
constexpr std::uint64_t FACTEUR_IMPAIR = 625;
constexpr int FACTEUR_DEUX = 4;
constexpr std::uint64_t ECHELLE = 10000;

// Binary exponent of the smallest double the integer path leaves to to_chars: below
// 2^50, |v| x 10^4 < 2^64 and fits an unsigned 64-bit integer.
constexpr int EXPOSANT_LIMITE = 50;

char *ecrire_reel(char *p, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int champ_exposant = static_cast<int>(bits >> 52 & 0x7ff);
  if (champ_exposant >= 1023 + EXPOSANT_LIMITE) {
    // Large values, infinities and nan: to_chars with a precision converts as printf's
    // "%.*f" does, which is what the stream itself calls for a fixed-notation double.
    return std::to_chars(p, p + TAILLE_REEL_CONSOLE, v, std::chars_format::fixed, DECIMALES_CONSOLE)
        .ptr;
  }
  // |v| = m 2^e exactly, m an integer below 2^53 (subnormals have no hidden bit).
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = champ_exposant != 0 ? fraction | std::uint64_t{1} << 52 : fraction;
  const int e = (champ_exposant != 0 ? champ_exposant : 1) - 1075;
  // |v| 10^4 = (625 m) 2^(e + 4), with 625 m < 2^63; n is its exact value rounded to the
  // nearest integer, an exact half going to the even neighbour, as printf rounds.
  const std::uint64_t produit = FACTEUR_IMPAIR * m;
  const int decalage = e + FACTEUR_DEUX;
  std::uint64_t n;
  if (decalage >= 0) {
    n = produit << decalage;
  } else if (decalage > -64) {
    const int q = -decalage;
    n = produit >> q;
    const std::uint64_t reste = produit & ((std::uint64_t{1} << q) - 1);
    const std::uint64_t moitie = std::uint64_t{1} << (q - 1);
    if (reste > moitie || (reste == moitie && (n & 1) != 0))
      n++;
  } else {
    n = 0; // 625 m < 2^63 <= 2^(q - 1): less than one half
  }
  // The sign as printf writes it: also for -0.0 and for negatives that round to zero.
  if (bits >> 63 != 0)
    *p++ = '-';
  // Below 1 (every mean of training): the integer part is "0".
  if (n < ECHELLE)
    *p++ = '0';
  else
    p = std::to_chars(p, p + 20, n / ECHELLE).ptr;
  *p++ = '.';
  const unsigned decimales = static_cast<unsigned>(n % ECHELLE);
  p[0] = static_cast<char>('0' + decimales / 1000);
  p[1] = static_cast<char>('0' + decimales / 100 % 10);
  p[2] = static_cast<char>('0' + decimales / 10 % 10);
  p[3] = static_cast<char>('0' + decimales % 10);
  return p + DECIMALES_CONSOLE;
}

// Block mode is timed by the system's coarse clock (systeme/horloge.h): precise to a few
// milliseconds, far finer than the period.
constexpr long long PERIODE_NS = static_cast<long long>(PERIODE_CONSOLE_MS) * 1000000;

TamponConsole::TamponConsole(int descripteur) : par_ligne_(est_un_terminal(descripteur)) {
  descripteur_ = descripteur;
  setp(tampon_, tampon_ + sizeof tampon_);
  if (!par_ligne_)
    dernier_envoi_ = nanosecondes();
}

TamponConsole::~TamponConsole() {
  vider();
}

bool TamponConsole::vider() {
  // After a failure the rest of the run's output is dropped, as a failed stream would.
  const bool reussi = TamponDescripteur::vider();
  if (!par_ligne_)
    dernier_envoi_ = nanosecondes();
  return reussi;
}

int TamponConsole::sync() {
  // A line has ended. In block mode it waits in the buffer unless the last write is
  // a period old; a failure already met is reported at once either way.
  if (!par_ligne_ && erreur() == 0 && nanosecondes() - dernier_envoi_ < PERIODE_NS)
    return 0;
  return vider() ? 0 : -1;
}
