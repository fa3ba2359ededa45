// The training phase with its attempts on several threads against the same phase
// written here as one loop of attempts and epochs with the reference routines: the
// same console text and the same kept network, byte for byte, on one CPU and on
// several, with and without attempts in vector lanes, and when an attempt converges.
// Most cases train attempts of about a tenth of the program's epochs (EPOQUES_COURTES):
// the plans, the relay, the takeovers and the ends run the same code at any length, for
// a tenth of the time; the real entry, and the takeovers that need an attempt's last low
// well before its end, run at the program's length. The short length is a multiple of
// none of the lots of epochs (those a thread publishes at once, those between two saves),
// so that an attempt ends inside one.
#include "apprentissage/apprentissage.h"
#include "apprentissage/essais_paralleles.h"
#include "apprentissage/groupe_essais.h"
#include "apprentissage/plan_essais.h"
#include "apprentissage/suivi_essais.h"
#include "epoques.h"
#include "fixtures.h"
#include "lignes_console.h"
#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "rapport/lignes_essai.h"
#include "reseau/exemples.h"
#include "reseau/poids_initiaux.h"
#include "systeme/cpu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int EPOQUES_COURTES = NB_EPOQUES / 10 + 7;
static_assert(EPOQUES_COURTES % LOT_PUBLICATION != 0 && EPOQUES_COURTES % LOT_POINT != 0,
              "the short attempts end inside a lot");

// The training lines on std::cout, which the tests capture: no console under it.
ConsoleEssais lignes_des_tests = {&std::cout, nullptr};

// What a training phase leaves: the console text, both records and its result.
struct Aboutissement {
  std::string console;
  Reseau Un_Reseau, best_reseau;
  double best_erreur = 0.0;
};

// The record the phase receives: every byte set, so that the index-0 elements the
// routines never touch show whether each copy of the kept network carries them.
Reseau reseau_de_depart() {
  Reseau r;
  std::memset(&r, 0x5a, sizeof r);
  remplir_indices_zero(r, -2.75);
  return r;
}

// A training phase f(Un_Reseau, best_reseau) run from reseau_de_depart(), its kept
// record's bytes all set beforehand, the console captured.
template <typename F> Aboutissement aboutir(F &&f) {
  Aboutissement r;
  r.Un_Reseau = reseau_de_depart();
  std::memset(&r.best_reseau, 0xff, sizeof r.best_reseau);
  r.console = console_capturee([&] { r.best_erreur = f(&r.Un_Reseau, &r.best_reseau); });
  return r;
}

// The first epoch of attempt `essai`, from epoch `depuis` on, whose mean lowers the
// best of the run: with that mean as threshold the run converges right there.
struct Baisse {
  int essai, depuis;
};

// The reference: attempts one after another, as the training phase is defined, each of
// nb_epoques epochs at most. It also notes, for each Baisse asked for, the epoch, its mean, the
// console text up to its line and the snapshot taken then.
struct Reference : Aboutissement {
  struct Note {
    int epoque = 0;
    double moyenne = 0.0;
    size_t longueur = 0;
    Reseau instantane;
  };
  std::vector<Note> notes;
};

Reference sequentielle(double seuil, const std::vector<Baisse> &baisses, int nb_epoques) {
  Reference ref;
  ref.notes.resize(baisses.size());
  Reseau *Un_Reseau = &ref.Un_Reseau;
  Reseau *best_reseau = &ref.best_reseau;
  *Un_Reseau = reseau_de_depart();
  std::memset(best_reseau, 0xff, sizeof *best_reseau);
  ref.console = console_capturee([&] {
    double best_erreur = 99999.0;
    int essai = 0;
    int fini = 0;
    while (!fini && essai < 6) {
      std::srand(essai * 10 + 12346);
      essai++;
      tirer_poids(Un_Reseau);
      Un_Reseau->eta = 0.9;
      int epoque = 0;
      fini = 0;
      while (!fini && epoque < nb_epoques) {
        epoque++;
        const double erreur_moyenne = epoque_apprentissage(Un_Reseau);
        bool baisse = false;
        if (erreur_moyenne < best_erreur) {
          std::memcpy(best_reseau, Un_Reseau, sizeof(Reseau));
          best_erreur = erreur_moyenne;
          baisse = true;
        }
        if (erreur_moyenne <= seuil) {
          fini = 1;
          std::memcpy(Un_Reseau, best_reseau, sizeof(Reseau));
        }
        affiche_progression(&lignes_des_tests, essai, epoque, erreur_moyenne, best_erreur);
        for (size_t b = 0; b < baisses.size(); b++)
          if (baisse && baisses[b].essai == essai && baisses[b].depuis <= epoque &&
              ref.notes[b].epoque == 0) {
            ref.notes[b].epoque = epoque;
            ref.notes[b].moyenne = erreur_moyenne;
            ref.notes[b].longueur = static_cast<size_t>(std::cout.tellp());
            ref.notes[b].instantane = *best_reseau;
          }
      }
      std::cout << essai << " : " << best_erreur << std::endl;
    }
    std::memcpy(Un_Reseau, best_reseau, sizeof(Reseau));
    ref.best_erreur = best_erreur;
  });
  return ref;
}

// A way to run the phase: a plan as it is (lanes included).
struct Configuration {
  const char *nom;
  PlanEssais plan;
};

void PrintTo(const Configuration &c, std::ostream *flux) {
  *flux << c.nom;
}

PlanEssais plan_fait_main(int nb_fils, std::vector<int> tailles, int largeur = NB_PAR_GROUPE,
                          bool cote_a_cote = false) {
  PlanEssais plan{};
  plan.nb_epoques = NB_EPOQUES;
  plan.nb_fils = nb_fils;
  plan.largeur = largeur;
  plan.nb_groupes = static_cast<int>(tailles.size());
  int essai = 1;
  for (int g = 1; g <= plan.nb_groupes; g++) {
    plan.premier[g] = essai;
    plan.nombre[g] = tailles[g - 1];
    plan.cote_a_cote[g] = cote_a_cote;
    essai += tailles[g - 1];
  }
  return plan;
}

// The attempts in relay on nb_fils threads, in rounds of relais_us microseconds: rounds
// shorter than the program's, so that the attempts change companions hundreds of times;
// with en_voies, each round's first group of as many attempts in lanes of four.
PlanEssais plan_en_relais(int nb_fils, int relais_us, int en_voies = 0) {
  PlanEssais plan = plan_essais(nb_fils, NB_PAR_GROUPE, 2);
  plan.nb_fils = nb_fils;
  plan.relais_us = relais_us;
  plan.relais_voies = en_voies;
  return plan;
}

// The plan the program makes on nb_cpu CPUs with this machine's kernels.
PlanEssais plan_du_programme(int nb_cpu) {
  return plan_essais(nb_cpu, largeur_essais(), epoques_cote_a_cote());
}

// The plan with attempts of nb_epoques epochs.
PlanEssais de_longueur(PlanEssais plan, int nb_epoques) {
  plan.nb_epoques = nb_epoques;
  return plan;
}

Aboutissement entrainer(const Configuration &c, double seuil) {
  return aboutir([&](Reseau *un, Reseau *best) {
    return entrainer_selon_plan(un, best, seuil, de_longueur(c.plan, EPOQUES_COURTES),
                                &lignes_des_tests);
  });
}

// Where two console texts part: the line number and both lines.
std::string ecart(const std::string &attendu, const std::string &obtenu) {
  std::istringstream a(attendu), o(obtenu);
  std::string la, lo;
  for (int n = 1;; n++) {
    const bool fa = !std::getline(a, la), fo = !std::getline(o, lo);
    if (fa && fo)
      return "same lines";
    if (fa || fo || la != lo)
      return "line " + std::to_string(n) + ": expected \"" + (fa ? "<end>" : la) + "\", got \"" +
             (fo ? "<end>" : lo) + "\"";
  }
}

void comparer(const Aboutissement &attendu, const Aboutissement &obtenu) {
  EXPECT_TRUE(obtenu.console == attendu.console) << ecart(attendu.console, obtenu.console);
  EXPECT_TRUE(memes_octets(obtenu.best_reseau, attendu.best_reseau));
  EXPECT_TRUE(memes_octets(obtenu.Un_Reseau, attendu.Un_Reseau));
  EXPECT_EQ(obtenu.best_erreur, attendu.best_erreur);
}

// Which attempts of EPOQUES_COURTES epochs lower the best of the run follows from the
// platform's rand and exp: with glibc's, attempts 3, 4 and 5 each do (4 first at its
// epoch 4803, 5 at 8616); with msvcrt's rand and mingw-w64's exp (a MinGW-w64 build for
// Windows), only attempts 1 and 2, the second from its epoch 6644 to its last.
#if defined(_WIN32)
const std::vector<Baisse> BAISSES = {{1, 1}, {1, 700}, {2, 1}, {2, 8000}};
#else
const std::vector<Baisse> BAISSES = {{1, 1}, {1, 700}, {4, 1}, {5, 1}};
#endif

// One reference run of the whole phase, 6 x EPOQUES_COURTES epochs, shared by every
// test of this suite (ctest runs the suite as one process).
class EssaisComplets : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    init_exemples();
    reference = new Reference(sequentielle(SEUIL_CONVERGENCE, BAISSES, EPOQUES_COURTES));
  }
  static void TearDownTestSuite() {
    delete reference;
  }
  // The reference as it runs with the threshold at the mean of baisse b: its text up
  // to that line and the summary line, and the snapshot then.
  static Aboutissement converge_a(size_t b) {
    const Reference::Note &n = reference->notes[b];
    Aboutissement r;
    r.console = reference->console.substr(0, n.longueur) + console_capturee([&] {
                  std::cout << BAISSES[b].essai << " : " << n.moyenne << "\n";
                });
    r.Un_Reseau = n.instantane;
    r.best_reseau = n.instantane;
    r.best_erreur = n.moyenne;
    return r;
  }
  static inline Reference *reference = nullptr;
};

TEST_F(EssaisComplets, LesBaissesNoteesSontCellesAttendues) {
  // The cases below rest on these: the third and fourth drops each lower the best of
  // the run, later than attempt 1's early epochs, the fourth below the third.
  for (size_t b = 0; b < BAISSES.size(); b++) {
    SCOPED_TRACE(b);
    EXPECT_GE(reference->notes[b].epoque, BAISSES[b].depuis);
    EXPECT_GT(reference->notes[b].moyenne, SEUIL_CONVERGENCE);
  }
  EXPECT_EQ(reference->notes[0].epoque, 1);
  EXPECT_GT(reference->notes[2].epoque, 1000);
  EXPECT_LT(reference->notes[3].moyenne, reference->notes[2].moyenne);
}

TEST_F(EssaisComplets, ConvergenceDeriveeEgaleLaReferenceAvecCeSeuil) {
  // The text, records and result taken from the full reference for a threshold are
  // those of the reference run with that threshold.
  const Reference directe = sequentielle(reference->notes[1].moyenne, {}, EPOQUES_COURTES);
  const Aboutissement derivee = converge_a(1);
  comparer(directe, derivee);
  EXPECT_EQ(directe.console.substr(directe.console.rfind('\n', directe.console.size() - 2) + 1),
            "1 : " + quatre_decimales(reference->notes[1].moyenne) + "\n");
}

// Full runs: the program's threshold, no attempt converges.
class EssaisCompletsSansConvergence : public EssaisComplets,
                                      public ::testing::WithParamInterface<Configuration> {};

TEST_P(EssaisCompletsSansConvergence, MemesLignesEtMemeReseauQueLaReference) {
  comparer(*reference, entrainer(GetParam(), SEUIL_CONVERGENCE));
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, EssaisCompletsSansConvergence,
    ::testing::Values(Configuration{"voies_deux_fils", plan_essais(2, NB_PAR_GROUPE, 1)},
                      Configuration{"voies8_un_fil", plan_essais(1, NB_VOIES, 1)},
                      // The plans of this machine's kernels for one to six CPUs.
                      Configuration{"plan_1_cpu", plan_du_programme(1)},
                      Configuration{"plan_2_cpu", plan_du_programme(2)},
                      Configuration{"plan_3_cpu", plan_du_programme(3)},
                      Configuration{"plan_4_cpu", plan_du_programme(4)},
                      Configuration{"plan_5_cpu", plan_du_programme(5)},
                      Configuration{"plan_6_cpu", plan_du_programme(6)},
                      // In relay, whatever the kernels, on one, two and four threads,
                      // and on two with four attempts of each round in lanes.
                      Configuration{"relais_un_fil", plan_en_relais(1, 1000)},
                      Configuration{"relais_deux_fils", plan_en_relais(2, 1000)},
                      Configuration{"relais_quatre_fils", plan_en_relais(4, 1000)},
                      Configuration{"relais_voies_deux_fils",
                                    plan_en_relais(2, 1000, NB_PAR_GROUPE)}),
    [](const auto &info) { return std::string(info.param.nom); });

// An attempt converges: the run ends there, later attempts print nothing.
struct CasDeConvergence {
  Configuration configuration;
  size_t baisse; // index in BAISSES
};

void PrintTo(const CasDeConvergence &c, std::ostream *flux) {
  *flux << c.configuration.nom << ", lowering " << c.baisse;
}

class EssaisCompletsConvergence : public EssaisComplets,
                                  public ::testing::WithParamInterface<CasDeConvergence> {};

TEST_P(EssaisCompletsConvergence, FinAuSeuilCommeLaReference) {
  const CasDeConvergence &c = GetParam();
  comparer(converge_a(c.baisse), entrainer(c.configuration, reference->notes[c.baisse].moyenne));
}

// The program's plans for one CPU, two and every CPU this process may use.
const Configuration UN_CPU{"un_cpu", plan_du_programme(1)};
const Configuration DEUX_CPU{"deux_cpu", plan_du_programme(2)};
const Configuration TOUS_LES_CPU{"tous_les_cpu", plan_du_programme(cpu_disponibles())};
const Configuration SIX_FILS{"six_fils", plan_essais(6, 1, 1)};
const Configuration VOIES_UN_FIL{"voies_un_fil", plan_essais(1, NB_PAR_GROUPE, 1)};
const Configuration VOIES_DEUX_FILS{"voies_deux_fils", plan_essais(2, NB_PAR_GROUPE, 1)};
const Configuration VOIES8_UN_FIL{"voies8_un_fil", plan_essais(1, NB_VOIES, 1)};
// Side by side through epoques_noyau: 1-3 and 4-6 on two threads, 1-2 then 3-6 on one.
const Configuration COTE_3_ET_3{"cote_3_et_3", plan_fait_main(2, {3, 3}, NB_PAR_GROUPE, true)};
const Configuration COTE_2_PUIS_4{"cote_2_puis_4", plan_fait_main(1, {2, 4}, NB_PAR_GROUPE, true)};
// Two groups in the widest lanes, one after the other on two threads.
const Configuration VOIES8_1A4_ET_5A6{"voies8_1a4_et_5a6", plan_fait_main(2, {4, 2}, NB_VOIES)};
const Configuration VOIES_1A4_PUIS_5A6{"voies_1a4_puis_5a6", plan_fait_main(1, {4, 2})};
const Configuration RELAIS_QUATRE_FILS{"relais_quatre_fils", plan_en_relais(4, 1000)};
const Configuration RELAIS_UN_FIL{"relais_un_fil", plan_en_relais(1, 1000)};
const Configuration RELAIS_VOIES_DEUX_FILS{"relais_voies_deux_fils",
                                           plan_en_relais(2, 1000, NB_PAR_GROUPE)};

INSTANTIATE_TEST_SUITE_P(
    Cas, EssaisCompletsConvergence,
    ::testing::Values(
        CasDeConvergence{UN_CPU, 0}, CasDeConvergence{UN_CPU, 1}, CasDeConvergence{TOUS_LES_CPU, 0},
        CasDeConvergence{TOUS_LES_CPU, 1}, CasDeConvergence{TOUS_LES_CPU, 2},
        CasDeConvergence{TOUS_LES_CPU, 3}, CasDeConvergence{DEUX_CPU, 2},
        CasDeConvergence{SIX_FILS, 3}, CasDeConvergence{VOIES_UN_FIL, 0},
        CasDeConvergence{VOIES_UN_FIL, 1}, CasDeConvergence{VOIES_DEUX_FILS, 2},
        CasDeConvergence{VOIES_DEUX_FILS, 3}, CasDeConvergence{VOIES_1A4_PUIS_5A6, 1},
        CasDeConvergence{VOIES8_UN_FIL, 0}, CasDeConvergence{VOIES8_UN_FIL, 1},
        CasDeConvergence{VOIES8_UN_FIL, 2}, CasDeConvergence{VOIES8_UN_FIL, 3},
        CasDeConvergence{VOIES8_1A4_ET_5A6, 2}, CasDeConvergence{VOIES8_1A4_ET_5A6, 3},
        CasDeConvergence{COTE_3_ET_3, 0}, CasDeConvergence{COTE_3_ET_3, 2},
        CasDeConvergence{COTE_3_ET_3, 3}, CasDeConvergence{COTE_2_PUIS_4, 1},
        CasDeConvergence{COTE_2_PUIS_4, 3}, CasDeConvergence{RELAIS_QUATRE_FILS, 0},
        CasDeConvergence{RELAIS_QUATRE_FILS, 2}, CasDeConvergence{RELAIS_QUATRE_FILS, 3},
        CasDeConvergence{RELAIS_UN_FIL, 1}, CasDeConvergence{RELAIS_UN_FIL, 3},
        CasDeConvergence{RELAIS_VOIES_DEUX_FILS, 1}, CasDeConvergence{RELAIS_VOIES_DEUX_FILS, 3}),
    [](const auto &info) {
      return std::string(info.param.configuration.nom) + "_baisse" +
             std::to_string(info.param.baisse);
    });

} // namespace

namespace {

// The threads a training starts, followed to their end: each runs its routine, then says
// so, so that a test waits for every one before the state they use goes away.
struct FilsSuivis {
  struct Depart {
    void *(*debut)(void *);
    void *argument;
  };
  std::mutex verrou;
  std::condition_variable fin;
  int en_vie = 0;
  int nb = 0;
  Depart departs[NB_ESSAIS];

  void attendre_la_fin() {
    std::unique_lock<std::mutex> garde(verrou);
    fin.wait(garde, [this] { return en_vie == 0; });
  }
};

FilsSuivis *fils_suivis = nullptr;

void *fil_suivi(void *depart) {
  const FilsSuivis::Depart d = *static_cast<FilsSuivis::Depart *>(depart);
  d.debut(d.argument);
  std::lock_guard<std::mutex> garde(fils_suivis->verrou);
  fils_suivis->en_vie--;
  fils_suivis->fin.notify_all();
  return nullptr;
}

int lancer_suivi(pthread_t *fil, const pthread_attr_t *attributs, void *(*debut)(void *),
                 void *argument) {
  FilsSuivis &f = *fils_suivis;
  std::lock_guard<std::mutex> garde(f.verrou);
  FilsSuivis::Depart *d = &f.departs[f.nb];
  *d = {debut, argument};
  const int erreur = pthread_create(fil, attributs, fil_suivi, d);
  if (erreur == 0) {
    f.nb++;
    f.en_vie++;
  }
  return erreur;
}

// Memory and threads for the training that say no where a case asks, and note what was
// asked of them: of each need, how many blocks, how many from another thread than the
// test's; how many threads.
struct Demandes {
  bool refuser_suivi = false, refuser_voies = false, refuser_fils = false;
  int fils_permis = -1; // threads made before the others are refused; -1: all
  std::atomic<int> suivi{0}, travail{0}, voies{0}, voies_ailleurs{0}, fils{0};
  pthread_t appelant{};
};

Demandes *demandes = nullptr;

void *allouer_ou_refuser(BesoinEssais besoin, std::size_t alignement, std::size_t taille) {
  const bool voies = besoin == BesoinEssais::voies;
  (besoin == BesoinEssais::suivi ? demandes->suivi : voies ? demandes->voies : demandes->travail)++;
  if (voies && !pthread_equal(pthread_self(), demandes->appelant))
    demandes->voies_ailleurs++;
  if (besoin == BesoinEssais::suivi ? demandes->refuser_suivi : voies && demandes->refuser_voies)
    return nullptr;
  return bloc_essais(besoin, alignement, taille);
}

int lancer_ou_refuser(pthread_t *fil, const pthread_attr_t *attributs, void *(*debut)(void *),
                      void *argument) {
  demandes->fils++;
  if (demandes->refuser_fils ||
      (demandes->fils_permis >= 0 && demandes->fils > demandes->fils_permis))
    return EAGAIN;
  return lancer_suivi(fil, attributs, debut, argument);
}

// A way the training goes where something is refused, and the plan it is given.
struct CasDeRepli {
  const char *nom;
  bool sans_suivi, sans_voies, sans_fil;
  PlanEssais plan;
  int baisse;           // index in BAISSES at whose mean it converges; -1: the program's threshold
  int fils_permis = -1; // threads made before the others are refused; -1: all
};

void PrintTo(const CasDeRepli &c, std::ostream *flux) {
  *flux << c.nom;
}

class EssaisCompletsRepli : public EssaisComplets,
                            public ::testing::WithParamInterface<CasDeRepli> {};

// Groups of the plan trained in lanes when their state can be had.
int groupes_en_voies(const PlanEssais &plan) {
  int n = 0;
  for (int g = 1; g <= plan.nb_groupes; g++)
    n += plan.nombre[g] > 1 && !plan.cote_a_cote[g] ? 1 : 0;
  return n;
}

TEST_P(EssaisCompletsRepli, CheminPrisEtOctetsDeLaReference) {
  const CasDeRepli &c = GetParam();
  Demandes d;
  d.refuser_suivi = c.sans_suivi;
  d.refuser_voies = c.sans_voies;
  d.refuser_fils = c.sans_fil;
  d.fils_permis = c.fils_permis;
  d.appelant = pthread_self();
  demandes = &d;
  FilsSuivis fils;
  fils_suivis = &fils;
  const MoyensEssais moyens = {allouer_ou_refuser, lancer_ou_refuser, nullptr};
  const double seuil = c.baisse < 0 ? SEUIL_CONVERGENCE : reference->notes[c.baisse].moyenne;
  const Aboutissement r = aboutir([&](Reseau *un, Reseau *best) {
    return entrainer_selon_plan(un, best, seuil, de_longueur(c.plan, EPOQUES_COURTES),
                                &lignes_des_tests, moyens);
  });
  // Threads left training attempts after the last printed stop at their next epoch.
  fils.attendre_la_fin();
  fils_suivis = nullptr;
  demandes = nullptr;
  comparer(c.baisse < 0 ? static_cast<const Aboutissement &>(*reference) : converge_a(c.baisse), r);

  EXPECT_EQ(d.suivi, 1);
  if (c.sans_suivi) {
    // One after another on the calling thread, neither threads nor lanes asked for.
    EXPECT_EQ(d.travail, 0);
    EXPECT_EQ(d.fils, 0);
    EXPECT_EQ(d.voies, 0);
    return;
  }
  EXPECT_EQ(d.travail, 1);
  EXPECT_EQ(d.fils, c.sans_fil ? 1 : c.fils_permis >= 0 ? c.fils_permis + 1 : c.plan.nb_fils);
  // Every group that holds several attempts asks for its lanes once; with no thread
  // made, every one from the calling thread.
  if (c.baisse < 0) {
    EXPECT_EQ(d.voies, groupes_en_voies(c.plan));
  }
  if (groupes_en_voies(c.plan) > 0 && c.plan.relais_us == 0) {
    EXPECT_GT(d.voies, 0);
  }
  EXPECT_EQ(d.voies_ailleurs, c.sans_fil ? 0 : d.voies.load());
}

INSTANTIATE_TEST_SUITE_P(
    Cas, EssaisCompletsRepli,
    ::testing::Values(
        CasDeRepli{"sans_memoire_pour_les_essais", true, false, false,
                   plan_essais(2, NB_PAR_GROUPE, 1), -1},
        CasDeRepli{"sans_memoire_pour_les_essais_baisse1", true, false, false,
                   plan_essais(2, NB_PAR_GROUPE, 1), 1},
        CasDeRepli{"sans_fil", false, false, true, plan_fait_main(2, {4, 2}, NB_VOIES), -1},
        // Fewer threads than planned: the groups, the relay's rounds, on those made.
        CasDeRepli{"un_fil_sur_trois", false, false, false, plan_fait_main(3, {2, 2, 2}), -1, 1},
        CasDeRepli{"deux_fils_sur_six_baisse3", false, false, false, plan_essais(6, 1, 1), 3, 2},
        CasDeRepli{"relais_deux_fils_sur_quatre", false, false, false, plan_en_relais(4, 1000), -1,
                   2},
        CasDeRepli{"sans_fil_baisse3", false, false, true, plan_fait_main(2, {4, 2}, NB_VOIES), 3},
        CasDeRepli{"sans_etat_des_voies", false, true, false, plan_fait_main(2, {4, 2}), -1},
        CasDeRepli{"sans_etat_des_voies_baisse2", false, true, false,
                   plan_fait_main(1, {6}, NB_VOIES), 2}),
    [](const auto &info) { return std::string(info.param.nom); });

} // namespace

namespace {

// One thread held where it is about to save attempt `essai` the first time from epoch
// `depuis` on, until the test lets it go: the system not running it, as far as the
// others can tell.
struct Retenue {
  int essai = 0, depuis = 0;
  std::mutex verrou;
  std::condition_variable relachement;
  bool retenu = false, relache = false;
};

Retenue *retenue = nullptr;

void retenir(int essai, int epoque) {
  Retenue &r = *retenue;
  std::unique_lock<std::mutex> garde(r.verrou);
  if (essai != r.essai || epoque < r.depuis || r.retenu)
    return;
  r.retenu = true;
  r.relachement.wait(garde, [&r] { return r.relache; });
}

// A plan of two threads or more, the attempt whose thread is held and from which epoch,
// and the threshold.
struct CasDeRetenue {
  Configuration configuration;
  int essai;
  int baisse; // index in BAISSES at whose mean it converges; -1: the program's threshold
  int depuis = 1;
};

void PrintTo(const CasDeRetenue &c, std::ostream *flux) {
  *flux << c.configuration.nom << ", attempt " << c.essai << " held from epoch " << c.depuis;
}

// Trains plan, attempts of nb_epoques epochs, with c's thread held: the run ends while
// the thread is held (else this test hangs), with the bytes of attendu; the thread let go
// afterwards ends too, the shared state still there.
void retenir_et_comparer(const CasDeRetenue &c, const PlanEssais &plan, double seuil,
                         const Aboutissement &attendu) {
  FilsSuivis fils;
  Retenue r;
  r.essai = c.essai;
  r.depuis = c.depuis;
  fils_suivis = &fils;
  retenue = &r;
  const MoyensEssais moyens = {bloc_essais, lancer_suivi, retenir};
  const Aboutissement a = aboutir([&](Reseau *un, Reseau *best) {
    return entrainer_selon_plan(un, best, seuil, plan, &lignes_des_tests, moyens);
  });
  bool retenu = false;
  {
    std::lock_guard<std::mutex> garde(r.verrou);
    retenu = r.retenu;
    r.relache = true;
  }
  r.relachement.notify_all();
  fils.attendre_la_fin();
  retenue = nullptr;
  fils_suivis = nullptr;
  EXPECT_TRUE(retenu) << "no thread was held";
  EXPECT_EQ(fils.nb, plan.nb_fils);
  comparer(attendu, a);
}

std::string nom_de_retenue(const ::testing::TestParamInfo<CasDeRetenue> &info) {
  return std::string(info.param.configuration.nom) + "_essai" + std::to_string(info.param.essai) +
         (info.param.baisse < 0 ? "" : "_baisse" + std::to_string(info.param.baisse)) +
         (info.param.depuis > 1 ? "_tard" : "");
}

class EssaisCompletsFilRetenu : public EssaisComplets,
                                public ::testing::WithParamInterface<CasDeRetenue> {};

TEST_P(EssaisCompletsFilRetenu, LesAutresFinissentSesEssaisSansLAttendre) {
  const CasDeRetenue &c = GetParam();
  const double seuil = c.baisse < 0 ? SEUIL_CONVERGENCE : reference->notes[c.baisse].moyenne;
  retenir_et_comparer(c, de_longueur(c.configuration.plan, EPOQUES_COURTES), seuil,
                      c.baisse < 0 ? static_cast<const Aboutissement &>(*reference)
                                   : converge_a(c.baisse));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, EssaisCompletsFilRetenu,
    ::testing::Values(
        // Fixed groups in lanes: the held thread's whole group, before or after the other's.
        CasDeRetenue{VOIES_DEUX_FILS, 1, -1}, CasDeRetenue{VOIES8_1A4_ET_5A6, 5, -1},
        CasDeRetenue{VOIES_DEUX_FILS, 4, 2},
        // Side by side, and this machine's plan for three CPUs.
        CasDeRetenue{COTE_3_ET_3, 2, -1},
        CasDeRetenue{Configuration{"plan_3_cpu", plan_du_programme(3)}, 3, -1},
        // One attempt a thread: the first printed, and one before the attempt that converges.
        CasDeRetenue{SIX_FILS, 1, -1}, CasDeRetenue{SIX_FILS, 4, 3},
        // In relay: the rounds go on without the held thread.
        CasDeRetenue{RELAIS_QUATRE_FILS, 1, -1}, CasDeRetenue{RELAIS_QUATRE_FILS, 3, 2},
        CasDeRetenue{Configuration{"relais_deux_fils", plan_en_relais(2, 1000)}, 6, -1},
        CasDeRetenue{RELAIS_VOIES_DEUX_FILS, 2, -1},
        CasDeRetenue{Configuration{"plan_5_cpu", plan_du_programme(5)}, 2, -1}),
    nom_de_retenue);

// At the program's length, against one reference run of the whole phase of 6 x
// NB_EPOQUES epochs, made once for both suites below.
class EssaisCompletsLongs : public ::testing::Test {
protected:
  static const Reference &reference() {
    static const Reference r = [] {
      init_exemples();
      return sequentielle(SEUIL_CONVERGENCE, {}, NB_EPOQUES);
    }();
    return r;
  }
};

TEST_F(EssaisCompletsLongs, ApprentissageSurTousLesCpu) {
  const Reference &attendu = reference();
  double x_avant[NB_EXEMPLES + 1], y_avant[NB_EXEMPLES + 1];
  std::memcpy(x_avant, X, sizeof X);
  std::memcpy(y_avant, Y, sizeof Y);
  const Aboutissement r =
      aboutir([](Reseau *un, Reseau *best) { return apprentissage(un, best, &lignes_des_tests); });
  // The kept network is the reference's: the first epoch that reached the lowest mean
  // of all, found from the exact means, not from printed texts (two can print alike).
  comparer(attendu, r);
  EXPECT_EQ(r.console.size(), attendu.console.size());
  EXPECT_TRUE(memes_octets(r.Un_Reseau, r.best_reseau));
  // The samples are the same after training.
  EXPECT_EQ(std::memcmp(X, x_avant, sizeof X), 0);
  EXPECT_EQ(std::memcmp(Y, y_avant, sizeof Y), 0);
}

class EssaisCompletsLongsFilRetenu : public EssaisCompletsLongs,
                                     public ::testing::WithParamInterface<CasDeRetenue> {};

TEST_P(EssaisCompletsLongsFilRetenu, LesAutresFinissentSesEssaisSansLAttendre) {
  const CasDeRetenue &c = GetParam();
  retenir_et_comparer(c, de_longueur(c.configuration.plan, NB_EPOQUES), SEUIL_CONVERGENCE,
                      reference());
}

// Held near the end of attempt 5, whose kept record is the run's: the others take it on
// from a save past its last low (its epoch 97102 with glibc's rand and exp), so the kept
// record is the saved one.
// Shorter attempts still lower their best at their last epoch.
INSTANTIATE_TEST_SUITE_P(Cas, EssaisCompletsLongsFilRetenu,
                         ::testing::Values(CasDeRetenue{VOIES_DEUX_FILS, 5, -1, NB_EPOQUES - 1000},
                                           CasDeRetenue{COTE_3_ET_3, 5, -1, NB_EPOQUES - 1000},
                                           CasDeRetenue{SIX_FILS, 5, -1, NB_EPOQUES - 1000}),
                         nom_de_retenue);

} // namespace
