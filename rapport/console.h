// The console line path. std::cout is pointed at one TamponConsole for the whole
// run: the stream formats into a small buffer, and every flush (each std::endl)
// hands the finished line to the system in one write. The first write that fails
// is remembered with the system's reason, so that the run can report it at the end.
#ifndef RAPPORT_CONSOLE_H
#define RAPPORT_CONSOLE_H

#include <streambuf>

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
