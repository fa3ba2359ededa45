// The console line path. std::cout is pointed at one TamponConsole for the whole
// run: the stream formats into its buffer and every flush (each std::endl) marks the
// end of a line. On a terminal each line goes to the system in one write the moment
// it ends. Anywhere else (a file, a pipe) the lines gather into large writes: the
// buffer goes out when it is full, at the first line end 50 ms or more after the last
// write, and whenever vider() is called; a non-blocking output that is full is
// waited for. The first write that fails is
// remembered with the system's reason, so that the run can report it at the end.
// The console's integers and real numbers, 1.2 million of them in the progress lines,
// are formatted here instead of by the stream, into the same bytes.
#ifndef RAPPORT_CONSOLE_H
#define RAPPORT_CONSOLE_H

#include "rapport/ecriture.h"

// Every real number on the console: fixed notation with this many decimals.
constexpr int DECIMALES_CONSOLE = 4;

// Room for any double in the console's format: sign, 309 integer digits, point, decimals.
constexpr int TAILLE_REEL_CONSOLE = 1 + 309 + 1 + DECIMALES_CONSOLE;

// In block mode, a line that ends this long or longer after the last write goes out
// with everything before it: while lines keep coming, none waits much longer.
constexpr int PERIODE_CONSOLE_MS = 50;

// Bytes the console holds at most before it writes them, in either mode.
constexpr int TAILLE_TAMPON_CONSOLE = 64 * 1024;

// Writes n as a plain integer at p; returns the end of what it wrote.
char *ecrire_entier(char *p, int n);

// Writes v at p exactly as std::cout in std::fixed with DECIMALES_CONSOLE digits
// prints it (correctly rounded, ties to even, "-0.0000", "nan" and "inf" alike);
// needs TAILLE_REEL_CONSOLE bytes of room and returns the end of what it wrote.
char *ecrire_reel(char *p, double v);

class TamponConsole : public TamponDescripteur {
public:
  // Lines are written one by one when descripteur is a terminal, in blocks otherwise.
  explicit TamponConsole(int descripteur);
  TamponConsole(const TamponConsole &) = delete;
  TamponConsole &operator=(const TamponConsole &) = delete;
  ~TamponConsole() override;

  // Writes the buffered bytes now and notes the time; false once any write has failed.
  bool vider() override;

  // True where lines go out one by one (a terminal).
  bool par_ligne() const {
    return par_ligne_;
  }

protected:
  int sync() override;

private:
  bool par_ligne_;
  // Time of the last write, in nanoseconds of the monotonic clock (block mode only).
  long long dernier_envoi_ = 0;
  char tampon_[TAILLE_TAMPON_CONSOLE];
};

#endif
