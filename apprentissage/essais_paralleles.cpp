#include "apprentissage/essais_paralleles.h"

#include "apprentissage/essai.h"
#include "apprentissage/groupe_essais.h"
#include "apprentissage/impression_essais.h"
#include "apprentissage/lignes_essai.h"
#include "apprentissage/suivi_essais.h"
#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "rapport/console.h"
#include "rapport/plateforme.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#if defined(_WIN32)
#include <malloc.h>
#endif
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>

namespace {

// A round of the relay: the groups of attempts it trains, formed by the last thread to
// arrive at its start, the next group to take, and when its groups pause.
struct Relais {
  std::mutex verrou;
  std::condition_variable debut;
  int participants = 0; // threads that take part, known once all are started
  int arrives = 0;      // threads waiting for the next round
  unsigned tour = 0;    // rounds formed
  bool fini = false;    // every attempt has ended
  int nb_groupes = 0;
  int essais[NB_ESSAIS][NB_ESSAIS] = {}; // essais[g][n]: attempt n of group g
  int nombres[NB_ESSAIS] = {};           // nombres[g]: its attempts
  std::atomic<int> prochain{0};
  std::chrono::steady_clock::time_point echeance;
};

// What the worker threads share: the attempts, the plan, and the next group to take.
struct Travail {
  SuiviEssais *suivi;
  const PlanEssais *plan;
  double seuil;
  const MoyensEssais *moyens;
  std::atomic<int> prochain{1};
  Relais relais;
};

template <typename T> struct Liberer {
  void operator()(T *p) const {
    p->~T();
    liberer_bloc_essais(p);
  }
};

template <typename T> using Bloc = std::unique_ptr<T, Liberer<T>>;

// A new T, or null where the memory cannot be had.
template <typename T> Bloc<T> allouer(const MoyensEssais *moyens, BesoinEssais besoin) {
  void *place = moyens->allouer(besoin, std::max(alignof(T), sizeof(void *)), sizeof(T));
  if (place == nullptr) {
    return nullptr;
  }
  return Bloc<T>(new (place) T);
}

} // namespace

// Storage for the attempts' state from the C library, which says no with a null
// pointer. libstdc++'s nothrow new of an over-aligned type (SuiviEssais, EssaisVoies)
// throws and catches inside, and where no exception object can be had either (memory
// short from the start) it ends the run in std::terminate. Windows' C library has no
// posix_memalign: its aligned blocks come from _aligned_malloc and go to _aligned_free.
void *bloc_essais(BesoinEssais, std::size_t alignement, std::size_t taille) {
#if defined(_WIN32)
  return _aligned_malloc(taille, alignement);
#else
  void *place = nullptr;
  return posix_memalign(&place, alignement, taille) == 0 ? place : nullptr;
#endif
}

void liberer_bloc_essais(void *place) {
#if defined(_WIN32)
  _aligned_free(place);
#else
  std::free(place);
#endif
}

// A worker's stack. Its calls need a few KiB; left to itself, glibc would give each thread
// the stack limit's size: 8 MiB of address space by default, which a memory limit may not
// allow six times, and only what `ulimit -s` says where that is small.
constexpr std::size_t PILE_FIL = 256 * 1024;

// The attempts as the worker threads train them: each in its entry of the shared
// record, its lowest mean its own, each epoch's mean published for the printer.
class TemoinSuivi final : public TemoinEssais {
public:
  explicit TemoinSuivi(SuiviEssais *s) : s_(s) {}
  PlaceEssai place(int essai) override {
    SuiviEssai &e = s_->essais[essai];
    return {&e.reseau, &e.instantane, &e.meilleure};
  }
  bool abandonne(int essai) override {
    return essai > s_->premier_converge.load(std::memory_order_relaxed);
  }
  void publier(int essai, int epoque, double moyenne, bool converge) override {
    SuiviEssai &e = s_->essais[essai];
    e.moyennes[epoque] = moyenne;
    if (converge) {
      e.converge = true;
      signaler_convergence(s_, essai);
    }
    publier_epoque(s_, essai, epoque);
  }
  void terminer(int essai) override {
    terminer_essai(s_, essai);
  }

private:
  SuiviEssais *s_;
};

// Trains group g of the plan: in the attempt lanes where it holds several attempts, the
// plan does not put them side by side, and the lanes' state can be had; else each
// attempt's record through the one-attempt epoch, the records side by side.
static void entrainer_groupe_du_plan(Travail *t, int g) {
  const int nombre = t->plan->nombre[g];
  Bloc<EssaisVoies> voies;
  if (nombre > 1 && !t->plan->cote_a_cote[g]) {
    voies = allouer<EssaisVoies>(t->moyens, BesoinEssais::voies);
  }
  TemoinSuivi temoin(t->suivi);
  entrainer_groupe(&temoin, t->plan->premier[g], nombre, voies.get(), t->plan->largeur, t->seuil);
}

// A worker: takes the groups one after another in attempt order until none is left.
static void travailler(Travail *t) {
  for (;;) {
    const int g = t->prochain.fetch_add(1, std::memory_order_relaxed);
    if (g > t->plan->nb_groupes) {
      return;
    }
    entrainer_groupe_du_plan(t, g);
  }
}

// The next round of the relay, under its lock: the attempts not ended, the most advanced
// first, cut into as many groups as threads (fewer where fewer attempts are left), the
// larger groups first, so that the least advanced train alone or in the smallest groups
// and catch up. fini where none is left. Wakes the threads.
static void former_tour(Travail *t) {
  Relais &r = t->relais;
  int restants[NB_ESSAIS] = {};
  int faites[NB_ESSAIS + 1] = {};
  int n = 0;
  for (int essai = 1; essai <= NB_ESSAIS; essai++) {
    const SuiviEssai &e = t->suivi->essais[essai];
    if (!e.termine.load(std::memory_order_acquire)) {
      faites[essai] = e.faites.load(std::memory_order_acquire);
      restants[n++] = essai;
    }
  }
  std::stable_sort(restants, restants + n,
                   [&faites](int a, int b) { return faites[a] > faites[b]; });
  r.fini = n == 0;
  r.nb_groupes = std::min(r.participants, n);
  int k = 0;
  for (int g = 0; g < r.nb_groupes; g++) {
    r.nombres[g] = n / r.nb_groupes + (g < n % r.nb_groupes ? 1 : 0);
    for (int m = 0; m < r.nombres[g]; m++) {
      r.essais[g][m] = restants[k++];
    }
  }
  r.prochain.store(0, std::memory_order_relaxed);
  r.echeance = std::chrono::steady_clock::now() + std::chrono::microseconds(t->plan->relais_us);
  r.arrives = 0;
  r.tour++;
  r.debut.notify_all();
}

// A thread of the relay: at each round, once every thread has arrived, takes groups of
// the round until none is left, each trained side by side until the round's end or one
// of its attempts ends; until every attempt has ended.
static void relayer(Travail *t) {
  Relais &r = t->relais;
  for (;;) {
    {
      std::unique_lock<std::mutex> garde(r.verrou);
      const unsigned tour = r.tour;
      if (++r.arrives == r.participants) {
        former_tour(t);
      } else {
        r.debut.wait(garde, [&r, tour] { return r.tour != tour; });
      }
      if (r.fini) {
        return;
      }
    }
    TemoinSuivi temoin(t->suivi);
    for (int g = r.prochain.fetch_add(1, std::memory_order_relaxed); g < r.nb_groupes;
         g = r.prochain.fetch_add(1, std::memory_order_relaxed)) {
      int faites[NB_ESSAIS] = {};
      for (int m = 0; m < r.nombres[g]; m++) {
        faites[m] = t->suivi->essais[r.essais[g][m]].faites.load(std::memory_order_relaxed);
      }
      reprendre_essais(&temoin, r.essais[g], r.nombres[g], faites, t->seuil, r.echeance);
    }
  }
}

static void *fil_de_travail(void *travail) {
  Travail *t = static_cast<Travail *>(travail);
  if (t->plan->relais_us > 0) {
    relayer(t);
  } else {
    travailler(t);
  }
  return nullptr;
}

// The attempts one after another on the calling thread, each line printed as its epoch
// ends: one lowest mean for the whole run, which every attempt's epochs must go below,
// and one kept record, Un_Reseau and best_reseau their records. The rule the printer
// follows, so the same lines and the same network.
class TemoinConsole final : public TemoinEssais {
public:
  TemoinConsole(Reseau *Un_Reseau, Reseau *best_reseau)
      : Un_Reseau_(Un_Reseau), best_reseau_(best_reseau) {}
  PlaceEssai place(int) override {
    return {Un_Reseau_, best_reseau_, &best_erreur};
  }
  bool abandonne(int) override {
    return false;
  }
  void publier(int essai, int epoque, double moyenne, bool) override {
    affiche_progression(essai, epoque, moyenne, best_erreur);
  }
  void terminer(int essai) override {
    affiche_bilan(essai, best_erreur);
    vider_console();
  }
  double best_erreur = BEST_DEPART;

private:
  Reseau *Un_Reseau_;
  Reseau *best_reseau_;
};

// Where the attempts' records cannot be had: the attempts one after another, ending
// with the first that converges.
static double entrainer_a_la_suite(Reseau *Un_Reseau, Reseau *best_reseau, double seuil) {
  TemoinConsole temoin(Un_Reseau, best_reseau);
  for (int essai = 1; essai <= NB_ESSAIS; essai++) {
    debuter_essai(Un_Reseau, essai);
    if (entrainer_groupe(&temoin, essai, 1, nullptr, 1, seuil)) {
      break;
    }
  }
  std::memcpy(Un_Reseau, best_reseau, sizeof(Reseau));
  return temoin.best_erreur;
}

double entrainer_selon_plan(Reseau *Un_Reseau, Reseau *best_reseau, double seuil,
                            const PlanEssais &plan, const MoyensEssais &moyens) {
  // About 5 MB, mostly the means of 6 x 100000 epochs: on the heap, once per run.
  const Bloc<SuiviEssais> suivi = allouer<SuiviEssais>(&moyens, BesoinEssais::suivi);
  if (!suivi) {
    return entrainer_a_la_suite(Un_Reseau, best_reseau, seuil);
  }

  // Every attempt's weights first, in attempt order, each drawn right after its own
  // seed: the same weights as when each attempt is drawn just before it trains.
  // Each attempt starts from the caller's record, whose index-0 elements the
  // network routines never touch, so every copy of the kept network carries them.
  for (int essai = 0; essai < NB_ESSAIS; essai++) {
    Reseau *r = &suivi->essais[essai + 1].reseau;
    std::memcpy(r, Un_Reseau, sizeof(Reseau));
    debuter_essai(r, essai + 1);
  }

  // Threads made with the C library alone, so that nothing is allocated for them here:
  // where one cannot be made (no memory, a limit of processes), the threads already
  // started take every group, and fewer only take longer.
  Travail travail{suivi.get(), &plan, seuil, &moyens, {1}, {}};
  pthread_t fils[NB_ESSAIS];
  int nb_fils = 0;
  pthread_attr_t attributs;
  if (pthread_attr_init(&attributs) == 0) {
    if (pthread_attr_setstacksize(&attributs, PILE_FIL) == 0) {
      while (nb_fils < plan.nb_fils && nb_fils < NB_ESSAIS &&
             moyens.lancer_fil(&fils[nb_fils], &attributs, fil_de_travail, &travail) == 0) {
        nb_fils++;
      }
    }
    pthread_attr_destroy(&attributs);
  }
  if (plan.relais_us > 0) {
    // The relay's rounds start once the threads that could be started are known; with
    // none, this thread trains them all, round after round, then prints.
    std::unique_lock<std::mutex> garde(travail.relais.verrou);
    travail.relais.participants = std::max(nb_fils, 1);
    if (nb_fils > 0 && travail.relais.arrives == nb_fils) {
      former_tour(&travail);
    }
  }
  if (nb_fils == 0) {
    // No thread at all: train here first, then print; the lines are the same.
    fil_de_travail(&travail);
  }

  int retenu = 0;
  const double best_erreur = imprimer_essais(suivi.get(), &retenu);
  for (int f = 0; f < nb_fils; f++) {
    pthread_join(fils[f], nullptr);
  }
  std::memcpy(best_reseau, &suivi->essais[retenu].instantane, sizeof(Reseau));
  std::memcpy(Un_Reseau, best_reseau, sizeof(Reseau));
  return best_erreur;
}

double entrainer_essais(Reseau *Un_Reseau, Reseau *best_reseau, double seuil) {
  return entrainer_selon_plan(
      Un_Reseau, best_reseau, seuil,
      plan_essais(cpu_disponibles(), largeur_essais(), epoques_cote_a_cote()));
}
