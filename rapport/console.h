// The console line path. std::cout is pointed at one TamponConsole for the whole
// run: the stream formats into a small buffer, and every flush (each std::endl)
// hands the finished line to the system in one write, waiting while an output left
// non-blocking is full. The first write that fails is remembered with the system's
// reason, so that the run can report it at the end.
// The epoch's progress line, printed 600 thousand times, is formatted here instead
// of by the stream, into the same bytes.
#ifndef RAPPORT_CONSOLE_H
#define RAPPORT_CONSOLE_H

#include <streambuf>

// Every real number on the console: fixed notation with this many decimals.
constexpr int DECIMALES_CONSOLE = 4;

// Room for any double in the console's format: sign, 309 integer digits, point, decimals.
constexpr int TAILLE_REEL_CONSOLE = 1 + 309 + 1 + DECIMALES_CONSOLE;

// Writes n as a plain integer at p; returns the end of what it wrote.
char *ecrire_entier(char *p, int n);

// Writes v at p exactly as std::cout in std::fixed with DECIMALES_CONSOLE digits
// prints it (correctly rounded, ties to even, "nan" and "inf" alike); needs
// TAILLE_REEL_CONSOLE bytes of room and returns the end of what it wrote.
char *ecrire_reel(char *p, double v);

class TamponConsole : public std::streambuf {
public:
  explicit TamponConsole(int descripteur);
  TamponConsole(const TamponConsole &) = delete;
  TamponConsole &operator=(const TamponConsole &) = delete;
  ~TamponConsole() override;

  // errno of the first failed write, 0 while every write has succeeded.
  int erreur() const {
    return erreur_;
  }

protected:
  int_type overflow(int_type c) override;
  int sync() override;

private:
  // Writes the buffered bytes; false once any write has failed.
  bool vider();

  int descripteur_;
  int erreur_ = 0;
  char tampon_[512];
};

#endif
