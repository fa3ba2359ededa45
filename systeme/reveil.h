// A wake-up that one thread posts and another sleeps on: a counting semaphore (POSIX's
// sem_t, which MinGW-w64's threads give on Windows too). Posting one never waits, where a
// condition variable's notify may wait for a woken waiter that the system does not run.
#ifndef SYSTEME_REVEIL_H
#define SYSTEME_REVEIL_H

#include <chrono>
#include <semaphore.h>

class Reveil {
public:
  Reveil();
  ~Reveil();
  Reveil(const Reveil &) = delete;
  Reveil &operator=(const Reveil &) = delete;

  // Wakes one sleep, now or the next one to come.
  void poster();

  // Sleeps until posted; a signal ends it early too.
  void attendre();

  // Sleeps until posted or until limite at most; a signal ends it early too. True where a
  // post woke it (one already there, even with limite past).
  bool attendre_jusqu_a(std::chrono::steady_clock::time_point limite);

private:
  sem_t semaphore_;
};

#endif
