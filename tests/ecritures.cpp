/*
 * Records what is written to one end of a socket pair. The constructor starts a thread running
 * lire, which adds each received message to messages_ and contenu_ under verrou_ and signals
 * arrivee_; the accessors return copies taken under the same lock. After fermer has joined that
 * thread, the record no longer changes.
 */
#include "ecritures.h"

#include <cerrno>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

EcrituresObservees::EcrituresObservees() {
  int paire[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, paire) != 0)
    throw std::runtime_error("socketpair failed");
  lecture_ = paire[0];
  ecriture_ = paire[1];
  // Started last, because lire uses lecture_ at once.
  lecteur_ = std::thread([this] { lire(); });
}

EcrituresObservees::~EcrituresObservees() {
  if (ecriture_ >= 0)
    close(ecriture_);
  // Ends the reader even if a copy of the writing end is still open somewhere.
  shutdown(lecture_, SHUT_RDWR);
  if (lecteur_.joinable())
    lecteur_.join();
  close(lecture_);
}

void EcrituresObservees::lire() {
  // Larger than any single write the console makes, so that no message is cut.
  std::vector<char> tampon(1 << 20);
  for (;;) {
    const ssize_t lus = recv(lecture_, tampon.data(), tampon.size(), 0);
    if (lus < 0 && errno == EINTR)
      continue;
    // Zero comes when every writing end is closed or the destructor has called shutdown.
    if (lus <= 0)
      break;
    std::lock_guard<std::mutex> garde(verrou_);
    messages_.emplace_back(tampon.data(), static_cast<size_t>(lus));
    contenu_.append(tampon.data(), static_cast<size_t>(lus));
    arrivee_.notify_all();
  }
}

void EcrituresObservees::fermer() {
  if (ecriture_ >= 0) {
    close(ecriture_);
    ecriture_ = -1;
  }
  if (lecteur_.joinable())
    lecteur_.join();
}

std::vector<std::string> EcrituresObservees::messages() {
  std::lock_guard<std::mutex> garde(verrou_);
  return messages_;
}

std::string EcrituresObservees::contenu() {
  std::lock_guard<std::mutex> garde(verrou_);
  return contenu_;
}

bool EcrituresObservees::attendre_contenu(const std::string &attendu,
                                          std::chrono::milliseconds delai) {
  std::unique_lock<std::mutex> garde(verrou_);
  // The predicate is tested before the first wait, so text that arrived earlier counts.
  return arrivee_.wait_for(garde, delai, [&] { return contenu_ == attendu; });
}
