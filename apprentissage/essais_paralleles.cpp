#include "apprentissage/essais_paralleles.h"

#include "apprentissage/essai.h"
#include "apprentissage/exemples.h"
#include "apprentissage/impression_essais.h"
#include "apprentissage/lignes_essai.h"
#include "apprentissage/suivi_essais.h"
#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "rapport/console.h"
#include "reseau/propagation.h"
#include "reseau/retropropagation.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#if defined(_WIN32)
#include <malloc.h>
#endif
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <pthread.h>

namespace {

// What the worker threads share: the attempts, the plan, and the next group to take.
struct Travail {
  SuiviEssais *suivi;
  const PlanEssais *plan;
  double seuil;
  std::atomic<int> prochain{1};
};

// Storage for the attempts' state from the C library, which says no with a null
// pointer. libstdc++'s nothrow new of an over-aligned type (SuiviEssais, EssaisVoies)
// throws and catches inside, and where no exception object can be had either (memory
// short from the start) it ends the run in std::terminate. Windows' C library has no
// posix_memalign: its aligned blocks come from _aligned_malloc and go to _aligned_free.
static void *bloc_aligne(std::size_t alignement, std::size_t taille) {
#if defined(_WIN32)
  return _aligned_malloc(taille, alignement);
#else
  void *place = nullptr;
  return posix_memalign(&place, alignement, taille) == 0 ? place : nullptr;
#endif
}

static void liberer_bloc(void *place) {
#if defined(_WIN32)
  _aligned_free(place);
#else
  std::free(place);
#endif
}

template <typename T> struct Liberer {
  void operator()(T *p) const {
    p->~T();
    liberer_bloc(p);
  }
};

template <typename T> using Bloc = std::unique_ptr<T, Liberer<T>>;

// A new T, or null where the memory cannot be had.
template <typename T> Bloc<T> allouer() {
  void *place = bloc_aligne(std::max(alignof(T), sizeof(void *)), sizeof(T));
  if (place == nullptr) {
    return nullptr;
  }
  return Bloc<T>(new (place) T);
}

} // namespace

// A worker's stack. Its calls need a few KiB; left to itself, glibc would give each thread
// the stack limit's size: 8 MiB of address space by default, which a memory limit may not
// allow six times, and only what `ulimit -s` says where that is small.
constexpr std::size_t PILE_FIL = 256 * 1024;

// Trains attempt essai alone in the one-attempt epoch until it has run NB_EPOQUES
// epochs, converged, or follows an attempt that converged.
static void entrainer_seul(SuiviEssais *s, int essai, double seuil) {
  SuiviEssai &e = s->essais[essai];
  for (int epoque = 1; epoque <= NB_EPOQUES; epoque++) {
    // An attempt after one that converged will never be printed: drop it.
    if (essai > s->premier_converge.load(std::memory_order_relaxed)) {
      break;
    }
    const double erreur_moyenne =
        fin_d_epoque(&e.reseau, epoque_noyau(&e.reseau, X, Y, NB_EXEMPLES));
    e.moyennes[epoque] = erreur_moyenne;
    // The attempt's own first epoch of its lowest mean: if the attempt holds the lowest
    // mean of the run, this is the epoch the sequential rule keeps.
    if (erreur_moyenne < e.meilleure) {
      std::memcpy(&e.instantane, &e.reseau, sizeof(Reseau));
      e.meilleure = erreur_moyenne;
    }
    if (erreur_moyenne <= seuil) {
      e.converge = true;
      signaler_convergence(s, essai);
    }
    publier_epoque(s, essai, epoque);
    if (e.converge) {
      break;
    }
  }
  terminer_essai(s, essai);
}

// Trains attempts premier .. premier + nombre - 1 side by side through epoques_noyau, each
// by the rules of entrainer_seul: until it has run NB_EPOQUES epochs, converged, or
// follows an attempt that converged. An attempt that ends leaves the others to go on.
static void entrainer_cote_a_cote(SuiviEssais *s, int premier, int nombre, double seuil) {
  bool en_cours[NB_ESSAIS + 1] = {};
  for (int essai = premier; essai < premier + nombre; essai++) {
    en_cours[essai] = true;
  }
  for (int epoque = 1; epoque <= NB_EPOQUES; epoque++) {
    Reseau *reseaux[NB_ESSAIS];
    int essais[NB_ESSAIS];
    int k = 0;
    for (int essai = premier; essai < premier + nombre; essai++) {
      // An attempt after one that converged will never be printed: drop it.
      if (en_cours[essai] && essai > s->premier_converge.load(std::memory_order_relaxed)) {
        en_cours[essai] = false;
        terminer_essai(s, essai);
      }
      if (en_cours[essai]) {
        reseaux[k] = &s->essais[essai].reseau;
        essais[k++] = essai;
      }
    }
    if (k == 0) {
      return;
    }
    double sommes[NB_ESSAIS];
    epoques_noyau(reseaux, k, X, Y, NB_EXEMPLES, sommes);
    for (int a = 0; a < k; a++) {
      SuiviEssai &e = s->essais[essais[a]];
      const double erreur_moyenne = fin_d_epoque(&e.reseau, sommes[a]);
      e.moyennes[epoque] = erreur_moyenne;
      if (erreur_moyenne < e.meilleure) {
        std::memcpy(&e.instantane, &e.reseau, sizeof(Reseau));
        e.meilleure = erreur_moyenne;
      }
      if (erreur_moyenne <= seuil) {
        e.converge = true;
        signaler_convergence(s, essais[a]);
      }
      publier_epoque(s, essais[a], epoque);
      if (e.converge) {
        en_cours[essais[a]] = false;
        terminer_essai(s, essais[a]);
      }
    }
  }
  for (int essai = premier; essai < premier + nombre; essai++) {
    if (en_cours[essai]) {
      terminer_essai(s, essai);
    }
  }
}

// An attempt's snapshot, rebuilt from what lane n kept: the attempt's record (its
// index-0 elements), the weights before the last step of its first epoch of lowest
// mean and that epoch's rate, then that step by the readable routines and the rate
// lowered, as the epoch's end does: the whole record the epoch left.
static void reconstruire_instantane(SuiviEssai *e, const EssaisVoies &v, int n) {
  Reseau *r = &e->instantane;
  std::memcpy(r, &e->reseau, sizeof(Reseau));
  lire_voie(v.gardes, n, r);
  r->eta = v.eta_gardes[n];
  r->entree[1] = X[NB_EXEMPLES];
  r->cible[1] = Y[NB_EXEMPLES];
  propagation(r);
  calcul_erreur(r);
  retropropagation(r);
  baisser_taux(r);
}

// Trains attempts premier .. premier + nombre - 1 in the attempt lanes, lane n attempt
// premier + n, in blocks of at most largeur lanes, until each has run NB_EPOQUES epochs,
// converged, or follows an attempt that converged. An attempt's weights stay in its lane
// (its record keeps only the rate); a lane whose attempt has ended runs on with the
// others, its sums unread and nothing more kept. The snapshots are rebuilt once all
// epochs are run.
static void entrainer_voies(SuiviEssais *s, int premier, int nombre, int largeur, double seuil) {
  const Bloc<EssaisVoies> v = allouer<EssaisVoies>();
  if (!v) {
    // No memory for the lanes' state: the same attempts one after another, with the
    // same epochs.
    for (int essai = premier; essai < premier + nombre; essai++) {
      entrainer_seul(s, essai, seuil);
    }
    return;
  }
  const Reseau *departs[NB_VOIES];
  for (int n = 0; n < nombre; n++) {
    departs[n] = &s->essais[premier + n].reseau;
  }
  charger_essais(v.get(), departs, nombre, largeur);
  unsigned en_cours = (1u << nombre) - 1; // lanes whose attempt still trains
  unsigned gardees = 0;                   // lanes that have kept an epoch
  double bornes[NB_VOIES];
  double sommes[NB_VOIES];
  for (int epoque = 1; epoque <= NB_EPOQUES && en_cours != 0; epoque++) {
    // Attempts after one that converged will never be printed: drop them.
    const int limite = s->premier_converge.load(std::memory_order_relaxed);
    for (int n = 0; n < nombre; n++) {
      if (((en_cours >> n) & 1) != 0 && premier + n > limite) {
        en_cours &= ~(1u << n);
        terminer_essai(s, premier + n);
      }
      const bool actif = ((en_cours >> n) & 1) != 0;
      // The lane keeps its epoch when the mean is below the attempt's lowest so far,
      // the rule applied to e.meilleure below.
      bornes[n] =
          actif ? s->essais[premier + n].meilleure : -std::numeric_limits<double>::infinity();
      v->eta[n] = s->essais[premier + n].reseau.eta;
    }
    if (en_cours == 0) {
      break;
    }
    gardees |= epoque_essais(v.get(), X, Y, NB_EXEMPLES, bornes, sommes);
    for (int n = 0; n < nombre; n++) {
      if (((en_cours >> n) & 1) == 0) {
        continue;
      }
      SuiviEssai &e = s->essais[premier + n];
      const double erreur_moyenne = fin_d_epoque(&e.reseau, sommes[n]);
      e.moyennes[epoque] = erreur_moyenne;
      if (erreur_moyenne < e.meilleure) {
        e.meilleure = erreur_moyenne;
      }
      if (erreur_moyenne <= seuil) {
        e.converge = true;
        signaler_convergence(s, premier + n);
      }
      publier_epoque(s, premier + n, epoque);
      if (e.converge) {
        en_cours &= ~(1u << n);
        terminer_essai(s, premier + n);
      }
    }
  }
  for (int n = 0; n < nombre; n++) {
    if (((gardees >> n) & 1) != 0) {
      reconstruire_instantane(&s->essais[premier + n], *v, n);
    }
  }
  for (int n = 0; n < nombre; n++) {
    if (((en_cours >> n) & 1) != 0) {
      terminer_essai(s, premier + n);
    }
  }
}

// A worker: takes the groups one after another in attempt order until none is left.
static void travailler(Travail *t) {
  for (;;) {
    const int g = t->prochain.fetch_add(1, std::memory_order_relaxed);
    if (g > t->plan->nb_groupes) {
      return;
    }
    if (t->plan->cote_a_cote[g]) {
      entrainer_cote_a_cote(t->suivi, t->plan->premier[g], t->plan->nombre[g], t->seuil);
    } else if (t->plan->nombre[g] > 1) {
      entrainer_voies(t->suivi, t->plan->premier[g], t->plan->nombre[g], t->plan->largeur,
                      t->seuil);
    } else {
      entrainer_seul(t->suivi, t->plan->premier[g], t->seuil);
    }
  }
}

static void *fil_de_travail(void *travail) {
  travailler(static_cast<Travail *>(travail));
  return nullptr;
}

// Where the attempts' records cannot be had: the attempts one after another on the
// calling thread, each line printed as its epoch ends, the kept epoch the first of the
// lowest mean. The rule the printer follows, so the same lines and the same network.
static double entrainer_a_la_suite(Reseau *Un_Reseau, Reseau *best_reseau, double seuil) {
  double best_erreur = BEST_DEPART;
  for (int essai = 1; essai <= NB_ESSAIS; essai++) {
    debuter_essai(Un_Reseau, essai);
    bool converge = false;
    for (int epoque = 1; epoque <= NB_EPOQUES && !converge; epoque++) {
      const double erreur_moyenne =
          fin_d_epoque(Un_Reseau, epoque_noyau(Un_Reseau, X, Y, NB_EXEMPLES));
      if (erreur_moyenne < best_erreur) {
        best_erreur = erreur_moyenne;
        std::memcpy(best_reseau, Un_Reseau, sizeof(Reseau));
      }
      affiche_progression(essai, epoque, erreur_moyenne, best_erreur);
      converge = erreur_moyenne <= seuil;
    }
    affiche_bilan(essai, best_erreur);
    vider_console();
    if (converge) {
      break;
    }
  }
  std::memcpy(Un_Reseau, best_reseau, sizeof(Reseau));
  return best_erreur;
}

double entrainer_selon_plan(Reseau *Un_Reseau, Reseau *best_reseau, double seuil,
                            const PlanEssais &plan) {
  // About 5 MB, mostly the means of 6 x 100000 epochs: on the heap, once per run.
  const Bloc<SuiviEssais> suivi = allouer<SuiviEssais>();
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
  Travail travail{suivi.get(), &plan, seuil};
  pthread_t fils[NB_ESSAIS];
  int nb_fils = 0;
  pthread_attr_t attributs;
  if (pthread_attr_init(&attributs) == 0) {
    if (pthread_attr_setstacksize(&attributs, PILE_FIL) == 0) {
      while (nb_fils < plan.nb_fils && nb_fils < NB_ESSAIS &&
             pthread_create(&fils[nb_fils], &attributs, fil_de_travail, &travail) == 0) {
        nb_fils++;
      }
    }
    pthread_attr_destroy(&attributs);
  }
  if (nb_fils == 0) {
    // No thread at all: train here first, then print; the lines are the same.
    travailler(&travail);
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
