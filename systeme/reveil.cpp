/*
 * Wraps a semaphore whose count keeps posts made before any sleep; the object must outlive its
 * last poster and sleeper.
 */
#include "systeme/reveil.h"

#include <algorithm>
#include <ctime>

Reveil::Reveil() {
  sem_init(&semaphore_, 0, 0);
}

Reveil::~Reveil() {
  sem_destroy(&semaphore_);
}

void Reveil::poster() {
  sem_post(&semaphore_);
}

void Reveil::attendre() {
  sem_wait(&semaphore_);
}

bool Reveil::attendre_jusqu_a(std::chrono::steady_clock::time_point limite) {
  // sem_timedwait takes a time of the system clock: the steady clock's span from now.
  const auto reste = std::max(limite - std::chrono::steady_clock::now(),
                              std::chrono::steady_clock::duration::zero());
  // Computed once: setting the system clock during the sleep moves its real end.
  const auto fin = std::chrono::system_clock::now().time_since_epoch() +
                   std::chrono::duration_cast<std::chrono::system_clock::duration>(reste);
  const auto secondes = std::chrono::duration_cast<std::chrono::seconds>(fin);
  timespec quand{};
  quand.tv_sec = static_cast<time_t>(secondes.count());
  // The part below one second: 12.25 s gives tv_sec 12 and tv_nsec 250000000.
  quand.tv_nsec = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(fin - secondes).count());
  return sem_timedwait(&semaphore_, &quand) == 0;
}
