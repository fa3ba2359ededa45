#include "apprentissage/suivi_essais.h"

void publier_epoque(SuiviEssais *s, int essai, int epoque) {
  s->essais[essai].faites.store(epoque, std::memory_order_release);
  if (epoque % LOT_REVEIL == 0) {
    // Under the lock: either the printer has not yet tested the count and will see
    // this epoch, or it sleeps already and hears the signal.
    std::lock_guard<std::mutex> garde(s->verrou);
    if (s->attendu == essai) {
      s->reveil.notify_one();
    }
  }
}

void terminer_essai(SuiviEssais *s, int essai) {
  s->essais[essai].termine.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> garde(s->verrou);
  if (s->attendu == essai) {
    s->reveil.notify_one();
  }
}

void signaler_convergence(SuiviEssais *s, int essai) {
  int actuel = s->premier_converge.load(std::memory_order_relaxed);
  while (essai < actuel &&
         !s->premier_converge.compare_exchange_weak(actuel, essai, std::memory_order_relaxed)) {
  }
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
