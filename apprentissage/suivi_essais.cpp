#include "apprentissage/suivi_essais.h"

#include <cstring>

// Wakes the printer where it sleeps on attempt essai. The lock taken and let go first:
// either the printer has not yet tested the count and will see what is published, or it
// sleeps already and hears the signal. The signal after it, a call to the system that a
// thread the system stops there would otherwise hold the lock through.
static void reveiller(SuiviEssais *s, int essai) {
  bool attendu = false;
  {
    std::lock_guard<std::mutex> garde(s->verrou);
    attendu = s->attendu == essai;
  }
  if (attendu) {
    s->reveil.notify_one();
  }
}

void publier_epoque(SuiviEssais *s, int essai, int epoque) {
  // The count only grows: a thread that trains epochs another has published already
  // leaves it, so the printer never sees it fall back after an attempt's end.
  std::atomic<int> &faites = s->essais[essai].faites;
  int actuel = faites.load(std::memory_order_relaxed);
  while (epoque > actuel && !faites.compare_exchange_weak(actuel, epoque, std::memory_order_release,
                                                          std::memory_order_relaxed)) {
  }
  if (epoque % LOT_REVEIL == 0) {
    reveiller(s, essai);
  }
}

void terminer_essai(SuiviEssais *s, int essai, bool converge, const Reseau &garde) {
  SuiviEssai &e = s->essais[essai];
  {
    std::lock_guard<std::mutex> garde_essai(e.verrou);
    if (e.termine.load(std::memory_order_relaxed)) {
      return;
    }
    std::memcpy(&e.instantane, &garde, sizeof(Reseau));
    e.converge = converge;
    e.termine.store(true, std::memory_order_release);
  }
  reveiller(s, essai);
}

void signaler_convergence(SuiviEssais *s, int essai) {
  int actuel = s->premier_converge.load(std::memory_order_relaxed);
  while (essai < actuel &&
         !s->premier_converge.compare_exchange_weak(actuel, essai, std::memory_order_relaxed)) {
  }
}

bool essai_fini(const SuiviEssais *s, int essai) {
  return s->essais[essai].termine.load(std::memory_order_acquire) ||
         essai > s->premier_converge.load(std::memory_order_relaxed) ||
         s->clos.load(std::memory_order_relaxed);
}

bool attendre_epoques(SuiviEssais *s, int essai, int imprimees, std::chrono::milliseconds delai) {
  const SuiviEssai &e = s->essais[essai];
  std::unique_lock<std::mutex> garde(s->verrou);
  s->attendu = essai;
  const bool pret = s->reveil.wait_for(garde, delai, [&e, imprimees] {
    return e.termine.load(std::memory_order_acquire) ||
           e.faites.load(std::memory_order_acquire) > imprimees;
  });
  s->attendu = 0;
  return pret;
}
