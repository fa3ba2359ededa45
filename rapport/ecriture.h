// The stream buffer that both the console and the trace file are made of, over a
// descriptor that the system's writes (systeme/ecriture.h) fill until all is written.
#ifndef RAPPORT_ECRITURE_H
#define RAPPORT_ECRITURE_H

#include "systeme/ecriture.h"

#include <streambuf>

// A stream buffer over a descriptor: the stream formats into the buffer that the
// derived class gives with setp, and vider() hands what it holds to the descriptor.
// The first failure is kept with the system's reason; what is given after it is
// dropped, as a failed stream would.
class TamponDescripteur : public std::streambuf {
public:
  // errno of the first failure, 0 while all has gone well.
  int erreur() const {
    return erreur_;
  }

  // Writes the buffered bytes now and empties the buffer; false once anything has failed.
  virtual bool vider();

protected:
  // Keeps the first failure.
  void noter(int erreur);

  // Writes [debut, fin) to the descriptor: ecrire_tout's answer.
  virtual int ecrire(const char *debut, const char *fin);

  // The buffer is full in the middle of a line: what it holds goes out first.
  int_type overflow(int_type c) override;
  // A flush of the stream: what the buffer holds goes out now.
  int sync() override;

  int descripteur_ = -1;

private:
  int erreur_ = 0;
};

#endif
