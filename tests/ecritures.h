// A descriptor whose writes can be counted: one end of a SOCK_SEQPACKET socket pair,
// on which every write(2) arrives at the other end as one message of its own. A
// thread reads the messages as they come, so a writer never waits for the test.
#ifndef TESTS_ECRITURES_H
#define TESTS_ECRITURES_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class EcrituresObservees {
public:
  EcrituresObservees();
  ~EcrituresObservees();
  EcrituresObservees(const EcrituresObservees &) = delete;
  EcrituresObservees &operator=(const EcrituresObservees &) = delete;

  // The end to write to; closed on exec, so that only a child given it as one of its
  // standard streams keeps it.
  int descripteur() const {
    return ecriture_;
  }
  // Closes the writing end, then waits until every other holder has closed it too
  // and every message is read.
  void fermer();
  // The messages read so far, one per write, and their concatenation.
  std::vector<std::string> messages();
  std::string contenu();
  // True as soon as the concatenation equals attendu; false if it does not within delai.
  bool attendre_contenu(const std::string &attendu, std::chrono::milliseconds delai);

private:
  void lire();

  int ecriture_ = -1;
  int lecture_ = -1;
  std::mutex verrou_;
  std::condition_variable arrivee_;
  std::vector<std::string> messages_;
  std::string contenu_;
  std::thread lecteur_;
};

#endif
