#include "apprentissage/impression_essais.h"

#include "rapport/console.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <pthread.h>

// Lines below which forming them here, one by one, costs less than starting threads.
constexpr int LIGNES_MIN_LOT = 2 * LIGNES_PAR_MORCEAU;

// Chunks in flight at most, each in a buffer of its own reused in turn: twice the
// threads at most, about 1.2 MB.
constexpr int NB_TAMPONS = 2 * NB_ESSAIS;

// A chunk's buffer: its lines at 48 bytes each (those of means below 10^6 take no more),
// and room for one line of any length. Where longer lines fill it, the printer forms
// the chunk's rest itself.
constexpr int TAILLE_TAMPON_MORCEAU = LIGNES_PAR_MORCEAU * 48 + TAILLE_LIGNE_PROGRESSION;

// An attempt's lines in chunks: at most NB_EPOQUES / LIGNES_PAR_MORCEAU + 1.
constexpr int MORCEAUX_MAX = NB_ESSAIS * (NB_EPOQUES / LIGNES_PAR_MORCEAU + 1);

// The printer's own buffer for the lines it forms itself: a few hundred
// lines a write.
constexpr int TAILLE_TAMPON_PUBLIEES = 16 * 1024;

// Stack of a formatting thread: it forms lines and waits, nothing deeper.
constexpr std::size_t PILE_FORMATEUR = 64 * 1024;

// A chunk is free, taken by the thread that forms it, or formed.
constexpr int LIBRE = 0;
constexpr int PRIS = 1;
constexpr int PRET = 2;

// Epochs premiere to derniere of an attempt, all published, to be printed together.
struct Troncon {
  int essai;
  int premiere, derniere;
  bool clos; // derniere is the attempt's last epoch: its summary line follows
};

struct Morceau {
  int essai;
  int premiere, derniere; // its epochs, none where derniere < premiere
  double best_entree;     // the best before premiere
  double best_sortie;     // the best after derniere
  bool dernier;           // its attempt's summary line follows it
  // Written by the thread that forms it, read once it is ready:
  int formees;         // lines in its buffer, from premiere
  double best_formees; // the best after them
  std::size_t taille;  // their bytes
};

// A batch of chunks, shared by the printer and the formatting threads.
struct Lot {
  const SuiviEssais *s;
  int nb_morceaux;
  Morceau morceaux[MORCEAUX_MAX];
  std::atomic<int> etats[MORCEAUX_MAX];
  std::atomic<int> prochain{0}; // the next chunk a formatting thread takes
  std::mutex verrou;
  std::condition_variable pret;  // a chunk is formed: the printer waits on it
  std::condition_variable place; // a buffer is free: the formatting threads wait on it
  int consommes = 0;             // chunks handed to the console, in order (under verrou)
  char tampons[NB_TAMPONS][TAILLE_TAMPON_MORCEAU]; // chunk i's: tampons[i % NB_TAMPONS]
};

// Forms into [p, fin) the lines of attempt essai from epoch *suivante to derniere, as
// far as it holds them, each with the lowest mean so far (*best, by the strictly-lower
// rule); moves *suivante past them and returns their end.
static char *former_lignes(char *p, const char *fin, const SuiviEssai &e, int essai, int *suivante,
                           int derniere, double *best) {
  SuiteProgression lignes;
  debuter_progression(&lignes, essai, *suivante, *best);
  for (; *suivante <= derniere && fin - p >= TAILLE_LIGNE_PROGRESSION; ++*suivante) {
    const double erreur_moyenne = e.moyennes[*suivante].load(std::memory_order_relaxed);
    if (erreur_moyenne < *best) {
      *best = erreur_moyenne;
    }
    p = former_progression_suivante(&lignes, p, erreur_moyenne, *best);
  }
  return p;
}

// Prints the lines of attempt essai from epoch premiere to derniere, formed into a
// buffer and handed to the console together (on a terminal still line by line, as
// ecrire_lignes does), each with the lowest mean so far (*best).
static void imprimer_lignes(ConsoleEssais *console, const SuiviEssai &e, int essai, int premiere,
                            int derniere, double *best) {
  char tampon[TAILLE_TAMPON_PUBLIEES];
  for (int suivante = premiere; suivante <= derniere;) {
    const char *fin =
        former_lignes(tampon, tampon + sizeof tampon, e, essai, &suivante, derniere, best);
    ecrire_lignes(console, tampon, fin);
  }
}

// Forms chunk i's lines into its buffer as far as it holds them; writes its counts.
static void former_morceau(Lot *l, int i) {
  Morceau &m = l->morceaux[i];
  char *const debut = l->tampons[i % NB_TAMPONS];
  double best = m.best_entree;
  int suivante = m.premiere;
  const char *fin = former_lignes(debut, debut + TAILLE_TAMPON_MORCEAU, l->s->essais[m.essai],
                                  m.essai, &suivante, m.derniere, &best);
  m.formees = suivante - m.premiere;
  m.best_formees = best;
  m.taille = static_cast<std::size_t>(fin - debut);
}

// Takes chunk j for this thread where no thread has, and forms it; false where one has.
static bool prendre_morceau(Lot *l, int j) {
  int libre = LIBRE;
  if (!l->etats[j].compare_exchange_strong(libre, PRIS, std::memory_order_acquire)) {
    return false;
  }
  former_morceau(l, j);
  return true;
}

// A formatting thread: takes the chunks in order, each once its buffer is free, and
// leaves those the printer has taken first.
static void *formateur(void *argument) {
  Lot *l = static_cast<Lot *>(argument);
  for (;;) {
    const int i = l->prochain.fetch_add(1, std::memory_order_relaxed);
    if (i >= l->nb_morceaux) {
      return nullptr;
    }
    {
      std::unique_lock<std::mutex> garde(l->verrou);
      l->place.wait(garde, [l, i] { return i - l->consommes < NB_TAMPONS; });
    }
    if (!prendre_morceau(l, i)) {
      continue;
    }
    {
      std::lock_guard<std::mutex> garde(l->verrou);
      l->etats[i].store(PRET, std::memory_order_release);
    }
    l->pret.notify_one();
  }
}

// Hands chunk i to the console once formed, forming it here where no thread has taken
// it yet (the printer never waits on a thread that has not begun), then frees its buffer.
// While another thread forms chunk i, this one forms the later chunks that no thread has
// taken and whose buffers are free (those before i + NB_TAMPONS, chunks 0 to i - 1 being
// handed already), rather than wait.
static void remettre_morceau(Lot *l, int i, ConsoleEssais *console) {
  if (!prendre_morceau(l, i)) {
    for (int j = i + 1; j < l->nb_morceaux && j < i + NB_TAMPONS; j++) {
      if (l->etats[i].load(std::memory_order_acquire) == PRET) {
        break;
      }
      // The printer alone waits for a chunk to be ready: none needs waking.
      if (prendre_morceau(l, j)) {
        l->etats[j].store(PRET, std::memory_order_release);
      }
    }
    if (l->etats[i].load(std::memory_order_acquire) != PRET) {
      std::unique_lock<std::mutex> garde(l->verrou);
      l->pret.wait(garde, [l, i] { return l->etats[i].load(std::memory_order_acquire) == PRET; });
    }
  }
  const Morceau &m = l->morceaux[i];
  const char *tampon = l->tampons[i % NB_TAMPONS];
  ecrire_lignes(console, tampon, tampon + m.taille);
  // The lines its buffer could not hold, from the best they start with.
  double best = m.best_formees;
  imprimer_lignes(console, l->s->essais[m.essai], m.essai, m.premiere + m.formees, m.derniere,
                  &best);
  {
    std::lock_guard<std::mutex> garde(l->verrou);
    l->consommes = i + 1;
  }
  l->place.notify_all();
  if (m.dernier) {
    affiche_bilan(console, m.essai, m.best_sortie);
    vider_console(console);
  }
}

// Cuts the stretches into chunks, each with the best entering it: the lowest mean
// before it by the strictly-lower rule, as the lines one after the other carry it.
// Reads and writes *best and *retenu as printing the stretches would.
static void planifier(Lot *l, const Troncon *troncons, int nb_troncons, double *best, int *retenu) {
  l->nb_morceaux = 0;
  for (int t = 0; t < nb_troncons; t++) {
    const Troncon &tr = troncons[t];
    const SuiviEssai &e = l->s->essais[tr.essai];
    for (int premiere = tr.premiere;; premiere += LIGNES_PAR_MORCEAU) {
      const int i = l->nb_morceaux++;
      Morceau &m = l->morceaux[i];
      m.essai = tr.essai;
      m.premiere = premiere;
      m.derniere = std::min(premiere + LIGNES_PAR_MORCEAU - 1, tr.derniere);
      m.best_entree = *best;
      for (int epoque = m.premiere; epoque <= m.derniere; epoque++) {
        const double erreur_moyenne = e.moyennes[epoque].load(std::memory_order_relaxed);
        if (erreur_moyenne < *best) {
          *best = erreur_moyenne;
          *retenu = tr.essai;
        }
      }
      m.best_sortie = *best;
      m.dernier = tr.clos && m.derniere == tr.derniere;
      l->etats[i].store(LIBRE, std::memory_order_relaxed);
      if (m.derniere >= tr.derniere) {
        break;
      }
    }
  }
}

// What a batch leaves to the printer: nothing done (print one by one), go on from the
// position written, or stop (the batch ended with an attempt that converged).
enum class IssueLot { refuse, suite, fin };

// Prints together, on up to nb_formateurs threads, the lines of attempt *essai after
// *imprimees published up to faites, then where it has ended (termine) those of the
// next attempts that have ended, up to the first that converged, with their summary
// lines. Moves *essai and *imprimees past what it printed, and *best and *retenu.
static IssueLot imprimer_en_lot(SuiviEssais *s, ConsoleEssais *console, int nb_formateurs,
                                int *essai, int *imprimees, int faites, bool termine, double *best,
                                int *retenu) {
  Troncon troncons[NB_ESSAIS];
  int nb_troncons = 0;
  troncons[nb_troncons++] = Troncon{*essai, *imprimees + 1, faites, termine};
  int lignes = faites - *imprimees;
  bool converge = termine && s->essais[*essai].converge;
  for (int suivant = *essai + 1; suivant <= NB_ESSAIS && termine && !converge; suivant++) {
    const SuiviEssai &e = s->essais[suivant];
    // As for any attempt: its ending first, then its count, the last one.
    if (!e.termine.load(std::memory_order_acquire)) {
      break;
    }
    const int toutes = e.faites.load(std::memory_order_acquire);
    troncons[nb_troncons++] = Troncon{suivant, 1, toutes, true};
    lignes += toutes;
    converge = e.converge;
  }
  if (lignes < LIGNES_MIN_LOT) {
    return IssueLot::refuse;
  }
  Lot *l = new (std::nothrow) Lot;
  if (l == nullptr) {
    return IssueLot::refuse;
  }
  l->s = s;
  planifier(l, troncons, nb_troncons, best, retenu);

  // The CPUs of attempts still training are left to them.
  const Troncon &dernier = troncons[nb_troncons - 1];
  int en_cours = 0;
  const int limite = std::min(NB_ESSAIS, s->premier_converge.load(std::memory_order_relaxed));
  for (int a = dernier.essai + 1; a <= limite && !converge; a++) {
    if (!s->essais[a].termine.load(std::memory_order_relaxed)) {
      en_cours++;
    }
  }
  const int nb_fils = std::min(nb_formateurs - 1 - en_cours, l->nb_morceaux - 1);
  pthread_t fils[NB_ESSAIS];
  int lances = 0;
  pthread_attr_t attributs;
  if (nb_fils > 0 && pthread_attr_init(&attributs) == 0) {
    // Where a thread cannot be had, those started and this one form every chunk.
    if (pthread_attr_setstacksize(&attributs, PILE_FORMATEUR) == 0) {
      while (lances < nb_fils && lances < NB_ESSAIS &&
             pthread_create(&fils[lances], &attributs, formateur, l) == 0) {
        lances++;
      }
    }
    pthread_attr_destroy(&attributs);
  }
  for (int i = 0; i < l->nb_morceaux; i++) {
    remettre_morceau(l, i, console);
  }
  for (int f = 0; f < lances; f++) {
    pthread_join(fils[f], nullptr);
  }
  delete l;

  if (!dernier.clos) {
    *imprimees = dernier.derniere;
    return IssueLot::suite;
  }
  if (converge) {
    return IssueLot::fin;
  }
  *essai = dernier.essai + 1;
  *imprimees = 0;
  return IssueLot::suite;
}

double imprimer_essais(SuiviEssais *s, ConsoleEssais *console, int *essai_retenu,
                       int nb_formateurs) {
  double best_erreur = BEST_DEPART;
  int retenu = 0;
  int essai = 1;
  int imprimees = 0;
  while (essai <= NB_ESSAIS) {
    SuiviEssai &e = s->essais[essai];
    // The ending first: once it is seen, the count read after it is the last one.
    const bool termine = e.termine.load(std::memory_order_acquire);
    const int faites = e.faites.load(std::memory_order_acquire);
    if (nb_formateurs > 1) {
      const IssueLot issue = imprimer_en_lot(s, console, nb_formateurs, &essai, &imprimees, faites,
                                             termine, &best_erreur, &retenu);
      if (issue == IssueLot::fin) {
        break;
      }
      if (issue == IssueLot::suite) {
        continue;
      }
    }
    // A lower best among these lines is this attempt's: it keeps the network.
    const double avant = best_erreur;
    imprimer_lignes(console, e, essai, imprimees + 1, faites, &best_erreur);
    if (best_erreur < avant) {
      retenu = essai;
    }
    imprimees = faites;
    if (termine) {
      affiche_bilan(console, essai, best_erreur);
      vider_console(console);
      if (e.converge) {
        break;
      }
      essai++;
      imprimees = 0;
      continue;
    }
    // A pause longer than the console's period: what is printed goes out meanwhile.
    while (!attendre_epoques(s, essai, imprimees, std::chrono::milliseconds(PERIODE_CONSOLE_MS))) {
      vider_console(console);
    }
  }
  *essai_retenu = retenu;
  return best_erreur;
}
