#include "apprentissage/essais_paralleles.h"

#include "apprentissage/essai.h"
#include "apprentissage/groupe_essais.h"
#include "apprentissage/impression_essais.h"
#include "apprentissage/suivi_essais.h"
#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "rapport/lignes_essai.h"
#include "systeme/cpu.h"
#include "systeme/memoire.h"
#include "systeme/ordonnancement.h"
#include "systeme/reveil.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <thread>

namespace {

// No epoch of an attempt for so long (thousands of epochs' time), its thread is deemed
// stalled: another takes the attempt on from its last save. Its progress is told by its
// epochs, not by its saves, so that where epochs are slow (an emulator, a sanitizer) a
// thread that trains is never deemed stalled between two saves.
constexpr std::chrono::milliseconds DELAI_REPRISE{20};

// A round of the relay: the groups of attempts it trains, formed by the last thread to
// arrive at its start, the next group to take, and when its groups pause. Threads are
// known by their places, bit p for place p. Each waits for the round on a semaphore of
// its own (systeme/reveil.h), whose post never waits.
struct Relais {
  std::mutex verrou;
  Reveil reveils[NB_ESSAIS + 1]; // reveils[p]: the thread at place p
  bool connus = false;           // the threads that take part are known
  unsigned membres = 0;          // threads the rounds wait for
  unsigned arrives = 0;          // threads waiting for the next round
  unsigned tour = 0;             // rounds formed
  bool fini = false;             // every attempt has ended
  int nb_groupes = 0;
  int essais[NB_ESSAIS][NB_ESSAIS] = {}; // essais[g][n]: attempt n of group g
  int nombres[NB_ESSAIS] = {};           // nombres[g]: its attempts
  int prochain = 0;                      // next group to take
  std::chrono::steady_clock::time_point echeance;
};

// A thread's own records: for each attempt it trains, its working record, its kept
// record and its lowest mean, which no other thread reads; and two saves of it, written
// in turn: the one written is never the one this thread last published, which other
// threads may be reading.
struct PlaceFil {
  Reseau reseaux[NB_ESSAIS + 1];
  Reseau gardes[NB_ESSAIS + 1];
  double meilleures[NB_ESSAIS + 1];
  SauvegardeEssai sauvegardes[NB_ESSAIS + 1][2];
  int suivante[NB_ESSAIS + 1] = {}; // the save to write next, 0 or 1
  unsigned battements = 0;          // the thread's beats, each a new value of a pouls
};

// What the threads share, owned by the calling thread and every thread started: the
// last to let go frees it and the attempts' record, so that a thread the system runs
// late finds both.
struct Travail {
  SuiviEssais *suivi;
  PlanEssais plan;
  double seuil;
  MoyensEssais moyens;
  int cote; // attempts side by side that the one-attempt epoch best takes
  std::atomic<int> references{1};
  std::atomic<int> prochain{1}; // next group of the plan to take
  std::atomic<int> places{1};   // next place of a thread started; 0 is the calling thread's
  Relais relais;
  PlaceFil fils[NB_ESSAIS + 1]; // fils[p]: the records of the thread at place p
  std::mutex vivants_verrou;
  long vivants[NB_ESSAIS + 1] = {}; // vivants[p]: the system's id of the thread at place p
                                    // while it runs (Linux), 0 before and after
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
// short from the start) it ends the run in std::terminate.
void *bloc_essais(BesoinEssais, std::size_t alignement, std::size_t taille) {
  return bloc_aligne(alignement, taille);
}

void liberer_bloc_essais(void *place) {
  liberer_bloc_aligne(place);
}

// A worker's stack. Its calls need a few KiB; left to itself, glibc would give each thread
// the stack limit's size: 8 MiB of address space by default, which a memory limit may not
// allow six times, and only what `ulimit -s` says where that is small.
constexpr std::size_t PILE_FIL = 256 * 1024;

// Lets go of the shared work; the last to do so frees it and the attempts' record.
static void lacher(Travail *t) {
  if (t->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Bloc<SuiviEssais> suivi(t->suivi);
    Liberer<Travail>()(t);
  }
}

// Gives attempt essai's pouls a value it never had: the place moi in the top bits, the
// thread's count of beats below.
static void battre(Travail *t, int moi, int essai) {
  unsigned &b = t->fils[moi].battements;
  b = (b + 1) & 0x0fffffffu;
  t->suivi->essais[essai].pouls.store((static_cast<unsigned>(moi) << 28) | b,
                                      std::memory_order_relaxed);
}

// Which attempts a thread may take: those no thread has taken yet, those whose pouls is
// still the one it saw for DELAI_REPRISE or that it holds itself, or any (the relay's
// rounds give each to one thread).
enum class Prise { libre, calee, toujours };

// Attempt essai for the thread at place moi, under the attempt's lock: its last save into
// the thread's records, the thread its holder from now. Returns the epochs saved, or -1
// where it needs no more training or cannot be taken as prise says (calee: pouls_vu the
// pouls seen still).
static int prendre(Travail *t, int moi, int essai, Prise prise, unsigned pouls_vu = 0) {
  SuiviEssai &e = t->suivi->essais[essai];
  std::lock_guard<std::mutex> garde(e.verrou);
  PointEssai &p = e.point;
  if (essai_fini(t->suivi, essai) || (prise == Prise::libre && p.porteur >= 0) ||
      (prise == Prise::calee && p.porteur != moi &&
       e.pouls.load(std::memory_order_relaxed) != pouls_vu)) {
    return -1;
  }
  PlaceFil &f = t->fils[moi];
  const SauvegardeEssai &d = *p.sauvegarde;
  std::memcpy(&f.reseaux[essai], &d.reseau, sizeof(Reseau));
  if (d.faites > 0) {
    std::memcpy(&f.gardes[essai], &d.garde, sizeof(Reseau));
  }
  f.meilleures[essai] = d.meilleure;
  p.porteur = moi;
  battre(t, moi, essai);
  return d.faites;
}

// The attempts as the thread at place moi trains them: in its own records, each epoch's
// mean published for the printer, the state saved for whoever takes the attempt on, the
// first end of an attempt kept.
class TemoinSuivi final : public TemoinEssais {
public:
  TemoinSuivi(Travail *t, int moi) : t_(t), s_(t->suivi), f_(&t->fils[moi]), moi_(moi) {}
  PlaceEssai place(int essai) override {
    return {&f_->reseaux[essai], &f_->gardes[essai], &f_->meilleures[essai]};
  }
  bool abandonne(int essai) override {
    // Also where another thread has ended it: this one was deemed stalled meanwhile.
    return essai_fini(s_, essai);
  }
  void publier(int essai, int epoque, double moyenne, bool converge) override {
    s_->essais[essai].moyennes[epoque].store(moyenne, std::memory_order_relaxed);
    if (converge) {
      converge_[essai] = true;
      signaler_convergence(s_, essai);
    }
    en_attente_[essai] = epoque;
    if (converge || epoque % LOT_PUBLICATION == 0) {
      publier_en_attente(essai);
    }
  }
  bool sauver(int essai, int faites, const Reseau &reseau, const Reseau &garde,
              double meilleure) override {
    publier_en_attente(essai);
    if (t_->moyens.avant_sauvegarde != nullptr) {
      t_->moyens.avant_sauvegarde(essai, faites);
    }
    const int n = f_->suivante[essai];
    SauvegardeEssai &d = f_->sauvegardes[essai][n];
    d.faites = faites;
    d.meilleure = meilleure;
    std::memcpy(&d.reseau, &reseau, sizeof(Reseau));
    std::memcpy(&d.garde, &garde, sizeof(Reseau));
    SuiviEssai &e = s_->essais[essai];
    std::lock_guard<std::mutex> verrou(e.verrou);
    PointEssai &p = e.point;
    if (p.porteur != moi_ || e.termine.load(std::memory_order_relaxed)) {
      return false; // taken on by another thread meanwhile
    }
    if (faites > p.sauvegarde->faites) {
      p.sauvegarde = &d;
      f_->suivante[essai] = 1 - n;
    }
    return true;
  }
  void terminer(int essai, const Reseau &garde) override {
    publier_en_attente(essai);
    terminer_essai(s_, essai, converge_[essai], garde);
  }

private:
  // The epochs of essai whose means are stored and not yet counted, counted.
  void publier_en_attente(int essai) {
    if (en_attente_[essai] > 0) {
      battre(t_, moi_, essai);
      publier_epoque(s_, essai, en_attente_[essai]);
      en_attente_[essai] = 0;
    }
  }

  Travail *t_;
  SuiviEssais *s_;
  PlaceFil *f_;
  int moi_;
  bool converge_[NB_ESSAIS + 1] = {};
  int en_attente_[NB_ESSAIS + 1] = {}; // en_attente_[e]: last epoch of e stored, 0 if counted
};

// Trains group g of the plan on the thread at place moi: in the attempt lanes where it
// holds several attempts, the plan does not put them side by side, and the lanes' state
// can be had; else each attempt's record through the one-attempt epoch, the records side
// by side. Where another thread has taken some of its attempts already (this one was
// deemed stalled before it began), the others from their saves, side by side.
static void entrainer_groupe_du_plan(Travail *t, int moi, int g) {
  const int nombre = t->plan.nombre[g];
  int essais[NB_ESSAIS] = {};
  int faites[NB_ESSAIS] = {};
  int pris = 0;
  bool au_depart = true;
  for (int n = 0; n < nombre; n++) {
    const int essai = t->plan.premier[g] + n;
    const int f = prendre(t, moi, essai, Prise::libre);
    if (f >= 0) {
      essais[pris] = essai;
      faites[pris] = f;
      pris++;
      au_depart = au_depart && f == 0;
    }
  }
  TemoinSuivi temoin(t, moi);
  if (pris < nombre || !au_depart) {
    if (pris > 0) {
      reprendre_essais(&temoin, essais, pris, faites, nullptr, 1, t->seuil, t->plan.nb_epoques,
                       std::chrono::steady_clock::time_point::max());
    }
    return;
  }
  Bloc<EssaisVoies> voies;
  if (nombre > 1 && !t->plan.cote_a_cote[g]) {
    voies = allouer<EssaisVoies>(&t->moyens, BesoinEssais::voies);
  }
  entrainer_groupe(&temoin, t->plan.premier[g], nombre, voies.get(), t->plan.largeur, t->seuil,
                   t->plan.nb_epoques);
}

// True where the thread at place moi holds attempt essai (it paused there).
static bool tenu_par(Travail *t, int moi, int essai) {
  SuiviEssai &e = t->suivi->essais[essai];
  std::lock_guard<std::mutex> garde(e.verrou);
  return e.point.porteur == moi;
}

// Once no group is left: until every attempt has ended, takes on attempts whose pouls it
// has seen still for DELAI_REPRISE, from their last saves, and on again those of them
// that paused when one ended; sleeps a quarter of DELAI_REPRISE between two looks. The
// other threads share such attempts: each takes its share of them, the first ones, side
// by side up to what the one-attempt epoch best takes.
static void relever(Travail *t, int moi) {
  SuiviEssais *s = t->suivi;
  TemoinSuivi temoin(t, moi);
  const int autres = std::max(t->plan.nb_fils - 1, 1);
  bool vu[NB_ESSAIS + 1] = {};
  unsigned pouls[NB_ESSAIS + 1] = {};
  std::chrono::steady_clock::time_point depuis[NB_ESSAIS + 1];
  for (;;) {
    const auto maintenant = std::chrono::steady_clock::now();
    int candidats[NB_ESSAIS] = {};
    int nb_candidats = 0;
    bool reste = false;
    for (int essai = 1; essai <= NB_ESSAIS; essai++) {
      if (essai_fini(s, essai)) {
        continue;
      }
      reste = true;
      const unsigned p = s->essais[essai].pouls.load(std::memory_order_relaxed);
      if (!vu[essai] || p != pouls[essai]) {
        vu[essai] = true;
        pouls[essai] = p;
        depuis[essai] = maintenant;
      }
      if (maintenant - depuis[essai] >= DELAI_REPRISE || tenu_par(t, moi, essai)) {
        candidats[nb_candidats++] = essai;
      }
    }
    if (!reste) {
      return;
    }
    const int quote_part = std::min((nb_candidats + autres - 1) / autres, t->cote);
    int repris[NB_ESSAIS] = {};
    int faites[NB_ESSAIS] = {};
    int nombre = 0;
    for (int c = 0; c < nb_candidats && nombre < quote_part; c++) {
      const int f = prendre(t, moi, candidats[c], Prise::calee, pouls[candidats[c]]);
      if (f >= 0) {
        repris[nombre] = candidats[c];
        faites[nombre] = f;
        nombre++;
      }
    }
    if (nombre > 0) {
      reprendre_essais(&temoin, repris, nombre, faites, nullptr, 1, t->seuil, t->plan.nb_epoques,
                       std::chrono::steady_clock::time_point::max());
      continue;
    }
    std::this_thread::sleep_for(DELAI_REPRISE / 4);
  }
}

// The thread at place moi: takes the groups one after another in attempt order until
// none is left, then watches for stalled attempts.
static void travailler(Travail *t, int moi) {
  for (int g = t->prochain.fetch_add(1, std::memory_order_relaxed); g <= t->plan.nb_groupes;
       g = t->prochain.fetch_add(1, std::memory_order_relaxed)) {
    entrainer_groupe_du_plan(t, moi, g);
  }
  relever(t, moi);
}

// The next round of the relay, under its lock: the attempts not ended, the most advanced
// first, cut into as many groups as threads (fewer where fewer attempts are left), the
// larger groups first, so that the least advanced train alone or in the smallest groups
// and catch up: the plan's group in lanes first where it has one (relais_voies), the
// others evenly. fini where none is left. Returns the threads waiting, to be woken once
// the lock is let go (a thread the system stops in a call to it would hold the lock).
static unsigned former_tour(Travail *t) {
  Relais &r = t->relais;
  int restants[NB_ESSAIS] = {};
  int faites[NB_ESSAIS + 1] = {};
  int n = 0;
  for (int essai = 1; essai <= NB_ESSAIS; essai++) {
    if (!essai_fini(t->suivi, essai)) {
      faites[essai] = t->suivi->essais[essai].faites.load(std::memory_order_acquire);
      restants[n++] = essai;
    }
  }
  // The most advanced first, equal counts in attempt order: an insertion sort of six at
  // most, which asks for no memory (std::stable_sort asks for a buffer at every round).
  for (int i = 1; i < n; i++) {
    const int essai = restants[i];
    int j = i;
    for (; j > 0 && faites[restants[j - 1]] < faites[essai]; j--) {
      restants[j] = restants[j - 1];
    }
    restants[j] = essai;
  }
  r.fini = n == 0;
  const int participants = static_cast<int>(std::bitset<32>(r.membres).count());
  r.nb_groupes = std::min(participants, n);
  // The plan's group in lanes first, where there are attempts for it and for the others.
  const int en_voies = t->plan.relais_voies;
  const int premier = en_voies > 0 && n > en_voies && r.nb_groupes >= 2 ? 1 : 0;
  const int m_reste = n - premier * en_voies;
  int k = 0;
  for (int g = 0; g < r.nb_groupes; g++) {
    const int h = g - premier; // place among the groups shared evenly
    const int partage = r.nb_groupes - premier;
    r.nombres[g] = g < premier ? en_voies : m_reste / partage + (h < m_reste % partage ? 1 : 0);
    for (int m = 0; m < r.nombres[g]; m++) {
      r.essais[g][m] = restants[k++];
    }
  }
  r.prochain = 0;
  r.echeance = std::chrono::steady_clock::now() + std::chrono::microseconds(t->plan.relais_us);
  const unsigned attente = r.arrives;
  r.arrives = 0;
  r.tour++;
  return attente;
}

// Wakes the threads of the relay in reveil, bit p for place p.
static void reveiller_relais(Relais &r, unsigned reveil) {
  for (int p = 0; p <= NB_ESSAIS; p++) {
    if (((reveil >> p) & 1) != 0) {
      r.reveils[p].poster();
    }
  }
}

// Sleeps on the semaphore of a thread of the relay until it is posted or, where limite is
// not null, until then at most; a signal ends it early too.
static void attendre_reveil(Reveil *reveil, const std::chrono::steady_clock::time_point *limite) {
  if (limite == nullptr) {
    reveil->attendre();
  } else {
    reveil->attendre_jusqu_a(*limite);
  }
}

// Waits at the start of the next round for the thread at place moi, which takes part in
// it from now (again, where the rounds went on without it); the last to arrive forms
// it. The threads that have not arrived DELAI_REPRISE after the round's end hold their
// attempts with no progress for as long: the round is formed without them, their
// attempts from their last saves. False where every attempt has ended.
static bool attendre_tour(Travail *t, int moi) {
  Relais &r = t->relais;
  std::unique_lock<std::mutex> garde(r.verrou);
  if (r.fini) {
    return false; // a thread back late, every attempt ended meanwhile
  }
  const unsigned tour = r.tour;
  if (r.connus) {
    r.membres |= 1u << moi;
  }
  r.arrives |= 1u << moi;
  unsigned reveil = 0;
  if (r.connus && r.arrives == r.membres) {
    reveil = former_tour(t);
  }
  while (r.tour == tour) {
    const bool connus = r.connus;
    const auto limite = r.echeance + DELAI_REPRISE;
    garde.unlock();
    attendre_reveil(&r.reveils[moi], connus ? &limite : nullptr);
    garde.lock();
    if (r.tour == tour && r.connus &&
        std::chrono::steady_clock::now() >= r.echeance + DELAI_REPRISE) {
      r.membres = r.arrives;
      reveil = former_tour(t);
    }
  }
  const bool fini = r.fini;
  garde.unlock();
  reveiller_relais(r, reveil & ~(1u << moi));
  return !fini;
}

// A thread of the relay: at each round, takes groups of the round until none is left,
// each trained side by side (the plan's group in lanes: one of more attempts than the
// one-attempt epoch takes side by side) from its attempts' saves until the round's end or
// one of its attempts ends; until every attempt has ended.
static void relayer(Travail *t, int moi) {
  Relais &r = t->relais;
  TemoinSuivi temoin(t, moi);
  // The plan's group in lanes, where it has one and their state can be had; else it
  // goes side by side too.
  Bloc<EssaisVoies> voies;
  if (t->plan.relais_voies > 0) {
    voies = allouer<EssaisVoies>(&t->moyens, BesoinEssais::voies);
  }
  while (attendre_tour(t, moi)) {
    for (;;) {
      int groupe[NB_ESSAIS] = {};
      int nombre = 0;
      std::chrono::steady_clock::time_point echeance;
      {
        std::lock_guard<std::mutex> garde(r.verrou);
        if (r.prochain >= r.nb_groupes) {
          break;
        }
        const int g = r.prochain++;
        nombre = r.nombres[g];
        std::copy(r.essais[g], r.essais[g] + nombre, groupe);
        echeance = r.echeance;
      }
      int essais[NB_ESSAIS] = {};
      int faites[NB_ESSAIS] = {};
      int pris = 0;
      for (int m = 0; m < nombre; m++) {
        const int f = prendre(t, moi, groupe[m], Prise::toujours);
        if (f >= 0) {
          essais[pris] = groupe[m];
          faites[pris] = f;
          pris++;
        }
      }
      if (pris > 0) {
        EssaisVoies *v = pris > t->cote ? voies.get() : nullptr;
        reprendre_essais(&temoin, essais, pris, faites, v, t->plan.largeur, t->seuil,
                         t->plan.nb_epoques, echeance);
      }
    }
  }
}

// The work of the thread at place moi, as the plan says.
static void travailler_selon_plan(Travail *t, int moi) {
  if (t->plan.relais_us > 0) {
    relayer(t, moi);
  } else {
    travailler(t, moi);
  }
}

// Notes (vivant) or clears the system's id of the thread at place moi, for
// rendre_ordonnancement.
static void noter_vivant(Travail *t, int moi, bool vivant) {
  const long fil = vivant ? identifiant_fil() : 0;
  std::lock_guard<std::mutex> garde(t->vivants_verrou);
  t->vivants[moi] = fil;
}

// A process ends once every thread of it has ended, and a thread must run to end: one
// that the system does not run (moved to a busy CPU, at the lowest priority) would hold
// the program's end, its output complete, for as long. So the threads still running
// once training is over get the calling thread's CPUs and priority back, those they were
// started with, and end within their next epoch. Linux; elsewhere nothing. Errors leave
// a thread as it is. Reads t->vivants under its lock, at most DELAI_REPRISE waited for.
static void rendre_ordonnancement(Travail *t) {
  Ordonnancement appelant;
  if (!lire_ordonnancement(&appelant)) {
    return;
  }
  // A thread holds the lock for one store: one stalled right there is not waited for.
  const auto limite = std::chrono::steady_clock::now() + DELAI_REPRISE;
  while (!t->vivants_verrou.try_lock()) {
    if (std::chrono::steady_clock::now() >= limite) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  for (int p = 1; p <= NB_ESSAIS; p++) {
    if (t->vivants[p] != 0) {
      donner_ordonnancement(appelant, t->vivants[p]);
    }
  }
  t->vivants_verrou.unlock();
}

static void *fil_de_travail(void *travail) {
  Travail *t = static_cast<Travail *>(travail);
  const int moi = t->places.fetch_add(1, std::memory_order_relaxed);
  noter_vivant(t, moi, true);
  travailler_selon_plan(t, moi);
  noter_vivant(t, moi, false);
  lacher(t);
  return nullptr;
}

// The attempts one after another on the calling thread, each line printed as its epoch
// ends: one lowest mean for the whole run, which every attempt's epochs must go below,
// and one kept record, Un_Reseau and best_reseau their records. The rule the printer
// follows, so the same lines and the same network.
class TemoinConsole final : public TemoinEssais {
public:
  TemoinConsole(Reseau *Un_Reseau, Reseau *best_reseau, ConsoleEssais *console)
      : Un_Reseau_(Un_Reseau), best_reseau_(best_reseau), console_(console) {}
  PlaceEssai place(int) override {
    return {Un_Reseau_, best_reseau_, &best_erreur};
  }
  bool abandonne(int) override {
    return false;
  }
  void publier(int essai, int epoque, double moyenne, bool) override {
    affiche_progression(console_, essai, epoque, moyenne, best_erreur);
  }
  bool sauver(int, int, const Reseau &, const Reseau &, double) override {
    return true;
  }
  void terminer(int essai, const Reseau &) override {
    affiche_bilan(console_, essai, best_erreur);
    vider_console(console_);
  }
  double best_erreur = BEST_DEPART;

private:
  Reseau *Un_Reseau_;
  Reseau *best_reseau_;
  ConsoleEssais *console_;
};

// Where the attempts' records cannot be had: the attempts one after another, ending
// with the first that converges.
static double entrainer_a_la_suite(Reseau *Un_Reseau, Reseau *best_reseau, double seuil,
                                   int nb_epoques, ConsoleEssais *console) {
  TemoinConsole temoin(Un_Reseau, best_reseau, console);
  for (int essai = 1; essai <= NB_ESSAIS; essai++) {
    debuter_essai(Un_Reseau, essai);
    if (entrainer_groupe(&temoin, essai, 1, nullptr, 1, seuil, nb_epoques)) {
      break;
    }
  }
  std::memcpy(Un_Reseau, best_reseau, sizeof(Reseau));
  return temoin.best_erreur;
}

double entrainer_selon_plan(Reseau *Un_Reseau, Reseau *best_reseau, double seuil,
                            const PlanEssais &plan, ConsoleEssais *console,
                            const MoyensEssais &moyens) {
  // About 5 MB, mostly the means of 6 x 100000 epochs: on the heap, once per run; then
  // the threads' own records and saves, about two megabytes.
  Bloc<SuiviEssais> suivi = allouer<SuiviEssais>(&moyens, BesoinEssais::suivi);
  if (!suivi) {
    return entrainer_a_la_suite(Un_Reseau, best_reseau, seuil, plan.nb_epoques, console);
  }
  Bloc<Travail> bloc = allouer<Travail>(&moyens, BesoinEssais::travail);
  if (!bloc) {
    return entrainer_a_la_suite(Un_Reseau, best_reseau, seuil, plan.nb_epoques, console);
  }

  // Every attempt's weights first, in attempt order, each drawn right after its own
  // seed: the same weights as when each attempt is drawn just before it trains.
  // Each attempt starts from the caller's record, whose index-0 elements the
  // network routines never touch, so every copy of the kept network carries them.
  for (int essai = 1; essai <= NB_ESSAIS; essai++) {
    SuiviEssai &e = suivi->essais[essai];
    std::memcpy(&e.depart.reseau, Un_Reseau, sizeof(Reseau));
    debuter_essai(&e.depart.reseau, essai);
    e.point.sauvegarde = &e.depart;
  }
  Travail *t = bloc.release();
  t->suivi = suivi.release();
  t->plan = plan;
  t->seuil = seuil;
  t->moyens = moyens;
  t->cote = std::min(std::max(epoques_cote_a_cote(), 1), NB_ESSAIS);

  // Threads made with the C library alone, so that nothing is allocated for them here:
  // where one cannot be made (no memory, a limit of processes), the threads already
  // started take every group, and fewer only take longer. Detached: this thread never
  // waits for one that the system may not run.
  int nb_fils = 0;
  pthread_attr_t attributs;
  if (pthread_attr_init(&attributs) == 0) {
    if (pthread_attr_setstacksize(&attributs, PILE_FIL) == 0 &&
        pthread_attr_setdetachstate(&attributs, PTHREAD_CREATE_DETACHED) == 0) {
      while (nb_fils < plan.nb_fils && nb_fils < NB_ESSAIS) {
        pthread_t fil;
        t->references.fetch_add(1, std::memory_order_relaxed);
        if (moyens.lancer_fil(&fil, &attributs, fil_de_travail, t) != 0) {
          t->references.fetch_sub(1, std::memory_order_relaxed);
          break;
        }
        nb_fils++;
      }
    }
    pthread_attr_destroy(&attributs);
  }
  if (plan.relais_us > 0) {
    // The relay's rounds start once the threads that could be started are known; with
    // none, this thread trains them all, round after round, then prints.
    // The threads waiting already are woken: to train, or to watch for one that is late.
    Relais &r = t->relais;
    unsigned reveil = 0;
    {
      std::lock_guard<std::mutex> garde(r.verrou);
      r.connus = true;
      r.membres = nb_fils > 0 ? ((1u << nb_fils) - 1) << 1 : 1u;
      r.echeance = std::chrono::steady_clock::now();
      reveil = nb_fils > 0 && r.arrives == r.membres ? former_tour(t) : r.arrives;
    }
    reveiller_relais(r, reveil);
  }
  if (nb_fils == 0) {
    // No thread at all: train here first, then print; the lines are the same.
    travailler_selon_plan(t, 0);
  }

  int retenu = 0;
  SuiviEssais *s = t->suivi;
  // The lines are formed on as many threads as train (the CPUs the plan counts on, six at
  // most), and here alone where none could be started.
  const double best_erreur = imprimer_essais(s, console, &retenu, std::max(nb_fils, 1));
  // The threads still training attempts after the last printed stop at their next epoch.
  s->clos.store(true, std::memory_order_relaxed);
  rendre_ordonnancement(t);
  std::memcpy(best_reseau, &s->essais[retenu].instantane, sizeof(Reseau));
  std::memcpy(Un_Reseau, best_reseau, sizeof(Reseau));
  lacher(t);
  return best_erreur;
}

double entrainer_essais(Reseau *Un_Reseau, Reseau *best_reseau, double seuil,
                        ConsoleEssais *console) {
  return entrainer_selon_plan(
      Un_Reseau, best_reseau, seuil,
      plan_essais(cpu_disponibles(), largeur_essais(), epoques_cote_a_cote()), console);
}
