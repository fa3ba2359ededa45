#include "apprentissage/suivi_essais.h"
#include "cpu_limites.h"
#include "ecritures.h"
#include "execution.h"
#include "lignes_console.h"
#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "rapport/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Built with the address sanitizer, which maps terabytes of shadow memory at start-up.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SOUS_ASAN = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SOUS_ASAN = true;
#else
constexpr bool SOUS_ASAN = false;
#endif
#else
constexpr bool SOUS_ASAN = false;
#endif

// Built with the thread sanitizer, whose allocator, like the address sanitizer's, must
// be the first library loaded.
#if defined(__SANITIZE_THREAD__)
constexpr bool SOUS_TSAN = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool SOUS_TSAN = true;
#else
constexpr bool SOUS_TSAN = false;
#endif
#else
constexpr bool SOUS_TSAN = false;
#endif

// A number in a stream's default format: general notation, 6 significant digits.
static std::string format_par_defaut(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

static bool termine_par(const std::string &texte, const std::string &fin) {
  return texte.size() >= fin.size() &&
         texte.compare(texte.size() - fin.size(), fin.size(), fin) == 0;
}

// The sweep's abscissas: 0.1 added to itself while below 9.0.
static std::vector<double> abscisses() {
  std::vector<double> x;
  for (double v = 0.1; 9.0 > v; v = v + 0.1)
    x.push_back(v);
  return x;
}

// The runs that every test of the suite reads, each in its own directory, made at most
// RUNS_A_LA_FOIS at the same time (each is a few seconds of one core):
// - normal: standard input at its end, a longer trace.txt from before (mode 0640, with a
//   second name that keeps the earlier file in sight);
// - trace.txt a directory, a link to a full device, a fifo without a reader; standard
//   output to a full device;
// - trace.txt a chain of links to a file in a subfolder, and a link to a missing file;
// - a file-size limit below the trace's size and the console's;
// - a folder the run may not write in, and an earlier trace.txt it may not write (run as
//   an unprivileged user where the tests run as root); a sticky folder open to all holding
//   another user's trace.txt that all may write (run likewise);
// - an address-space limit below what the threaded training needs, at two sizes, and a
//   64 KiB stack limit, each over an earlier trace.txt;
// - standard output a non-blocking pipe read slowly; standard input a terminal;
// - standard output a socket that shows each write;
// - standard output trace.txt itself (`cosinus > trace.txt`);
// - standard output a pipe whose reader goes after five lines (`cosinus | head -5`), with
//   SIGPIPE at its default action and ignored, each over an earlier trace.txt;
class ExecutionComplete : public ::testing::Test {
protected:
  static constexpr unsigned RUNS_A_LA_FOIS = 4;
  // The user id of the unprivileged runs where the tests run as root.
  static constexpr int PERSONNE = 65534;
  // The file-size limit of one run: less than the trace and far less than the console.
  static constexpr long long LIMITE = 1024;
  // Address-space limits of the runs short of memory: room for the program and its
  // libraries (about 6 MB), not for the threaded training as well (about 14 MB).
  static constexpr long long MEMOIRE[2] = {11000 * 1024, 12500 * 1024};
  // The stack limit of one run, as `ulimit -s 64` sets it.
  static constexpr long long PILE = 64 * 1024;

  static void SetUpTestSuite() {
    for (std::unique_ptr<DossierTemporaire> *d :
         {&normal,       &trace_dossier, &trace_plein,  &trace_fifo,    &sortie_pleine,
          &lien,         &lien_pendant,  &limite,       &lecture_seule, &protege,
          &collant,      &non_bloquant,  &terminal,     &par_paquets,   &memoire[0],
          &memoire[1],   &pile,          &sortie_trace, &tete,          &tete_sans_sigpipe,
          &erreur_trace, &lien_erreur})
      *d = std::make_unique<DossierTemporaire>();
    ecritures = std::make_unique<EcrituresObservees>();
    for (int n = 0; n < 500; n++)
      ancien += "an earlier run's line " + std::to_string(n) + "\n";
    namespace fs = std::filesystem;

    ecrire_fichier(normal->chemin("trace.txt"), ancien);
    fs::permissions(normal->chemin("trace.txt"), fs::perms(0640));
    fs::create_hard_link(normal->chemin("trace.txt"), normal->chemin("trace-d-avant"));
    fs::create_directory(trace_dossier->chemin("trace.txt"));
    fs::create_symlink("/dev/full", trace_plein->chemin("trace.txt"));
    mkfifo(trace_fifo->chemin("trace.txt").c_str(), 0644);
    // `cosinus 2>trace.txt`: the run's standard error, which executer makes at the folder's
    // name and ".stderr", made first with trace.txt as its other name.
    ecrire_fichier(erreur_trace->racine() + ".stderr", ancien);
    fs::create_hard_link(erreur_trace->racine() + ".stderr", erreur_trace->chemin("trace.txt"));
    fs::create_symlink("/dev/stderr", lien_erreur->chemin("trace.txt"));

    fs::create_directory(lien->chemin("cible"));
    ecrire_fichier(lien->chemin("cible/trace-reelle.txt"), ancien);
    fs::permissions(lien->chemin("cible/trace-reelle.txt"), fs::perms(0604));
    fs::create_hard_link(lien->chemin("cible/trace-reelle.txt"), lien->chemin("cible/avant"));
    fs::create_symlink("cible/trace-reelle.txt", lien->chemin("relais"));
    fs::create_symlink("relais", lien->chemin("trace.txt"));
    fs::create_symlink("nouvelle.txt", lien_pendant->chemin("trace.txt"));

    for (const std::unique_ptr<DossierTemporaire> *d :
         {&limite, &memoire[0], &memoire[1], &pile, &tete, &tete_sans_sigpipe})
      ecrire_fichier((*d)->chemin("trace.txt"), ancien);
    for (const std::unique_ptr<DossierTemporaire> *d : {&lecture_seule, &protege})
      ecrire_fichier((*d)->chemin("trace.txt"), ancien);
    fs::permissions(lecture_seule->chemin("trace.txt"), fs::perms(0666));
    fs::permissions(lecture_seule->racine(), fs::perms(0555));
    fs::permissions(protege->chemin("trace.txt"), fs::perms(0444));
    fs::permissions(protege->racine(), fs::perms(0755));
    if (geteuid() == 0 && chown(protege->racine().c_str(), PERSONNE, PERSONNE) != 0)
      throw std::runtime_error("chown failed");
    // Open to all and sticky, as the system's temporary folder: a file in it may be
    // renamed over only by its owner, here the test's own user.
    ecrire_fichier(collant->chemin("trace.txt"), ancien);
    fs::permissions(collant->chemin("trace.txt"), fs::perms(0666));
    fs::permissions(collant->racine(), fs::perms(01777));
    sans_privilege = geteuid() != 0 || (executable_par(PERSONNE, *lecture_seule) &&
                                        executable_par(PERSONNE, *protege));
    collant_ok = executable_par(PERSONNE, *collant);

    Lancement pendant, limite_basse, personne, tube, clavier, peu_de_memoire[2], petite_pile,
        cinq_lignes, cinq_lignes_sans_sigpipe;
    cinq_lignes.lignes_puis_fermer = 5;
    cinq_lignes_sans_sigpipe.lignes_puis_fermer = 5;
    cinq_lignes_sans_sigpipe.ignorer_sigpipe = true;
    pendant.masque = 027;
    limite_basse.limite_fichier = LIMITE;
    for (int n = 0; n < 2; n++)
      peu_de_memoire[n].limite_memoire = MEMOIRE[n];
    petite_pile.limite_pile = PILE;
    personne.utilisateur = geteuid() == 0 ? PERSONNE : -1;
    tube.sortie_non_bloquante = true;
    clavier.entree_terminal = true;
    clavier.frappe = "4\n";
    std::vector<std::function<void()>> taches = {
        [] { r_normal = executer(*normal); },
        [] { r_trace_dossier = executer(*trace_dossier); },
        [] { r_trace_plein = executer(*trace_plein); },
        [] { r_trace_fifo = executer(*trace_fifo); },
        [] { r_sortie_pleine = executer(*sortie_pleine, "/dev/null", "/dev/full"); },
        [] { r_lien = executer(*lien); },
        [=] { r_lien_pendant = executer(*lien_pendant, pendant); },
        [=] { r_limite = executer(*limite, limite_basse); },
        [=] { r_non_bloquant = executer(*non_bloquant, tube); },
        [=] { r_pile = executer(*pile, petite_pile); },
        [=] { r_tete = executer(*tete, cinq_lignes); },
        [=] { r_tete_sans_sigpipe = executer(*tete_sans_sigpipe, cinq_lignes_sans_sigpipe); },
        [] {
          r_sortie_trace = executer(*sortie_trace, "/dev/null", sortie_trace->chemin("trace.txt"));
        },
        [] { r_erreur_trace = executer(*erreur_trace); },
        [] { r_lien_erreur = executer(*lien_erreur, "/dev/null", "/dev/full"); },
        [] {
          const auto debut = std::chrono::steady_clock::now();
          r_par_paquets = executer_vers(*par_paquets, ecritures->descripteur());
          duree_par_paquets = std::chrono::steady_clock::now() - debut;
        }};
    if (sans_privilege) {
      taches.push_back([=] { r_lecture_seule = executer(*lecture_seule, personne); });
      taches.push_back([=] { r_protege = executer(*protege, personne); });
    }
    if (collant_ok)
      taches.push_back([=] { r_collant = executer(*collant, personne); });
    if (!SOUS_ASAN && !SOUS_TSAN)
      for (int n = 0; n < 2; n++)
        taches.push_back([=] { r_memoire[n] = executer(*memoire[n], peu_de_memoire[n]); });
    terminal_ok = terminal_possible();
    if (terminal_ok)
      taches.push_back([=] { r_terminal = executer(*terminal, clavier); });
    en_parallele(taches, RUNS_A_LA_FOIS);
    ecritures->fermer();

    // Writable again, so that the folder can be removed by a user who is not root.
    fs::permissions(lecture_seule->racine(), fs::perms(0755));
    console = lignes(r_normal.sortie);
    trace_normale = lire_fichier(normal->chemin("trace.txt"));
    trace = lignes(trace_normale);
  }

  // Index of the first line after training: "fin".
  static size_t ligne_fin() {
    for (size_t n = 0; n < console.size(); n++)
      if (console[n] == "fin")
        return n;
    return console.size();
  }

  static inline std::unique_ptr<DossierTemporaire> normal, trace_dossier, trace_plein, trace_fifo,
      sortie_pleine, lien, lien_pendant, limite, lecture_seule, protege, collant, non_bloquant,
      terminal, par_paquets, memoire[2], pile, sortie_trace, tete, tete_sans_sigpipe, erreur_trace,
      lien_erreur;
  static inline std::unique_ptr<EcrituresObservees> ecritures;
  static inline std::chrono::steady_clock::duration duree_par_paquets{};
  static inline Resultat r_normal, r_trace_dossier, r_trace_plein, r_trace_fifo, r_sortie_pleine,
      r_lien, r_lien_pendant, r_limite, r_lecture_seule, r_protege, r_collant, r_non_bloquant,
      r_terminal, r_par_paquets, r_memoire[2], r_pile, r_sortie_trace, r_tete, r_tete_sans_sigpipe,
      r_erreur_trace, r_lien_erreur;
  static inline bool sans_privilege = false, collant_ok = false, terminal_ok = false;
  static inline std::string ancien, trace_normale;
  static inline std::vector<std::string> console, trace;

  static void TearDownTestSuite() {
    for (std::unique_ptr<DossierTemporaire> *d :
         {&normal,       &trace_dossier, &trace_plein,  &trace_fifo,    &sortie_pleine,
          &lien,         &lien_pendant,  &limite,       &lecture_seule, &protege,
          &collant,      &non_bloquant,  &terminal,     &par_paquets,   &memoire[0],
          &memoire[1],   &pile,          &sortie_trace, &tete,          &tete_sans_sigpipe,
          &erreur_trace, &lien_erreur})
      d->reset();
    ecritures.reset();
  }
};

TEST_F(ExecutionComplete, BanniereDAbordEtFinNormale) {
  EXPECT_EQ(r_normal.statut, 0);
  EXPECT_EQ(r_normal.erreurs, "");
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console[0], "---------- debut ------------");
  EXPECT_EQ(r_normal.sortie.back(), '\n');
}

TEST_F(ExecutionComplete, LignesDeProgressionEtDeBilan) {
  int essai = 1, epoque = 0;
  double best_precedent = 1e9, dernier_bilan = 1e9, derniere_moyenne = 1e9;
  const size_t fin = ligne_fin();
  for (size_t n = 1; n < fin; n++) {
    Progression p;
    Bilan b;
    if (lire_progression(console[n], &p)) {
      ASSERT_EQ(p.essai, essai) << console[n];
      ASSERT_EQ(p.epoque, epoque + 1) << console[n];
      epoque++;
      derniere_moyenne = std::stod(p.moyenne);
      const double best = std::stod(p.best);
      ASSERT_LE(best, derniere_moyenne) << console[n];
      ASSERT_LE(best, best_precedent) << console[n];
      best_precedent = best;
    } else if (lire_bilan(console[n], &b)) {
      ASSERT_EQ(b.essai, essai) << console[n];
      ASSERT_GE(epoque, 1);
      ASSERT_LE(epoque, 100000);
      const double best = std::stod(b.best);
      ASSERT_EQ(best, best_precedent) << console[n];
      ASSERT_LE(best, dernier_bilan) << console[n];
      dernier_bilan = best;
      // An attempt ends early only when it converged, and then training ends.
      if (epoque < 100000) {
        EXPECT_LE(derniere_moyenne, 0.01);
        EXPECT_EQ(console[n + 1], "fin");
      }
      essai++;
      epoque = 0;
    } else {
      FAIL() << "line " << n << " is neither a progress nor a summary line: " << console[n];
    }
  }
  EXPECT_EQ(epoque, 0) << "the last attempt has no summary line";
  EXPECT_GE(essai, 2);
  EXPECT_LE(essai, 7);
}

TEST_F(ExecutionComplete, VidageDesPoidsPuisBalayage) {
  const size_t fin = ligne_fin();
  ASSERT_EQ(console.size(), fin + 1 + 27 + 2 + 90);
  // A dump line: `nombre` numbers of 4 decimals, each followed by a blank.
  auto ligne_de_poids = [](const std::string &ligne, int nombre) {
    size_t pos = 0;
    std::string v;
    for (int n = 0; n < nombre; n++)
      if (!lire_reel4(ligne, &pos, &v) || !lire_litteral(ligne, &pos, " "))
        return false;
    return pos == ligne.size();
  };
  EXPECT_EQ(console[fin + 1], "W= ");
  for (size_t n = fin + 2; n < fin + 12; n++)
    EXPECT_TRUE(ligne_de_poids(console[n], 15)) << console[n];
  EXPECT_EQ(console[fin + 12], "Z= ");
  for (size_t n = fin + 13; n < fin + 28; n++)
    EXPECT_TRUE(ligne_de_poids(console[n], 1)) << console[n];
  EXPECT_EQ(console[fin + 28], "");
  EXPECT_EQ(console[fin + 29], " test....");

  const std::vector<double> x = abscisses();
  ASSERT_EQ(x.size(), 90u);
  for (size_t p = 0; p < 90; p++) {
    const std::string &ligne = console[fin + 30 + p];
    size_t pos = 0;
    std::string abscisse, estimation, reference;
    ASSERT_TRUE(lire_reel4(ligne, &pos, &abscisse) && lire_litteral(ligne, &pos, "      ") &&
                lire_reel4(ligne, &pos, &estimation) && lire_litteral(ligne, &pos, " / ") &&
                lire_reel4(ligne, &pos, &reference) && lire_litteral(ligne, &pos, "      ") &&
                pos == ligne.size())
        << ligne;
    EXPECT_EQ(abscisse, quatre_decimales(x[p])) << ligne;
    EXPECT_EQ(reference, quatre_decimales(std::cos(x[p]))) << ligne;
  }
  EXPECT_EQ(console.back().substr(0, 12), "9.0000      ");
  EXPECT_TRUE(termine_par(console.back(), " / -0.9111      ")) << console.back();
}

TEST_F(ExecutionComplete, FichierTrace) {
  // The 500 lines of the earlier run are gone.
  ASSERT_EQ(trace.size(), 93u);
  const size_t fin = ligne_fin();
  const std::string dernier_bilan = console[fin - 1].substr(console[fin - 1].find(" : ") + 3);
  EXPECT_EQ(quatre_decimales(std::stod(trace[0])), dernier_bilan);
  EXPECT_EQ(trace[0], format_par_defaut(std::stod(trace[0])));

  const std::vector<double> x = abscisses();
  double somme = 0.0;
  for (size_t p = 0; p < 90; p++) {
    const std::string &ligne = trace[1 + p];
    std::istringstream champs(ligne);
    std::string abscisse, estimation, barre, reference;
    champs >> abscisse >> estimation >> barre >> reference;
    EXPECT_EQ(ligne, abscisse + "      " + estimation + " / " + reference + "      ");
    EXPECT_EQ(abscisse, format_par_defaut(x[p]));
    EXPECT_EQ(reference, format_par_defaut(std::cos(x[p])));
    EXPECT_EQ(estimation, format_par_defaut(std::stod(estimation)));
    // The console shows the same estimate with 4 decimals.
    const std::string &sur_console = console[fin + 30 + p];
    EXPECT_NEAR(std::stod(sur_console.substr(12)), std::stod(estimation), 5.01e-5) << ligne;
    somme += std::fabs(std::stod(estimation) - std::stod(reference));
  }
  EXPECT_EQ(trace[1].substr(0, 5), "0.1  ");
  EXPECT_EQ(trace[10].substr(0, 2), "1 ");
  EXPECT_EQ(trace[90].substr(0, 2), "9 ");
  EXPECT_TRUE(termine_par(trace[90], " / -0.91113      ")) << trace[90];
  const double somme_ecarts = std::stod(trace[91]);
  const double ecart_moyen = std::stod(trace[92]);
  EXPECT_NEAR(somme_ecarts, somme, 1e-4);
  EXPECT_NEAR(ecart_moyen, somme_ecarts / 90.0, 1e-5 * ecart_moyen);
}

TEST_F(ExecutionComplete, TraceInaccessibleSignaleeSansChangerLaConsole) {
  struct Cas {
    const char *nom;
    const Resultat &r;
    const DossierTemporaire &dossier;
    const char *raison;
  };
  for (const Cas &c :
       {Cas{"trace.txt is a directory", r_trace_dossier, *trace_dossier, "Is a directory"},
        Cas{"trace.txt links to /dev/full", r_trace_plein, *trace_plein, "No space left"},
        Cas{"trace.txt is a fifo without a reader", r_trace_fifo, *trace_fifo,
            "No such device or address"}}) {
    SCOPED_TRACE(c.nom);
    ASSERT_FALSE(c.r.bloque) << "the run never ended";
    EXPECT_EQ(c.r.statut, 1);
    EXPECT_TRUE(c.r.sortie == r_normal.sortie);
    EXPECT_EQ(lignes(c.r.erreurs).size(), 1u) << c.r.erreurs;
    EXPECT_NE(c.r.erreurs.find("trace.txt"), std::string::npos) << c.r.erreurs;
    EXPECT_NE(c.r.erreurs.find(c.raison), std::string::npos) << c.r.erreurs;
    EXPECT_EQ(entrees(c.dossier.racine()), std::vector<std::string>{"trace.txt"});
  }
}

TEST_F(ExecutionComplete, SortieStandardPleineSignalee) {
  EXPECT_EQ(r_sortie_pleine.statut, 1);
  EXPECT_EQ(lignes(r_sortie_pleine.erreurs).size(), 1u) << r_sortie_pleine.erreurs;
  EXPECT_NE(r_sortie_pleine.erreurs.find("standard output"), std::string::npos);
  EXPECT_NE(r_sortie_pleine.erreurs.find("No space left"), std::string::npos);
  // The run went on: the trace file is the normal run's.
  EXPECT_EQ(lire_fichier(sortie_pleine->chemin("trace.txt")), trace_normale);
}

static std::filesystem::perms bits(const std::string &chemin) {
  return std::filesystem::status(chemin).permissions();
}

static bool est_un_lien_vers(const std::string &chemin, const std::string &cible) {
  return std::filesystem::is_symlink(chemin) && std::filesystem::read_symlink(chemin) == cible;
}

// The earlier trace.txt is replaced, not rewritten: under a second name it still holds
// what it held, and the new file has its permission bits.
TEST_F(ExecutionComplete, TraceRemplaceeEntiereAvecSesDroits) {
  EXPECT_TRUE(lire_fichier(normal->chemin("trace-d-avant")) == ancien)
      << "the earlier file was written over in place";
  EXPECT_EQ(bits(normal->chemin("trace.txt")), std::filesystem::perms(0640));
  EXPECT_EQ(entrees(normal->racine()), (std::vector<std::string>{"trace-d-avant", "trace.txt"}));
}

// trace.txt -> relais -> cible/trace-reelle.txt: the last file is replaced in its own
// folder, and the links stay as they were.
TEST_F(ExecutionComplete, LienSuiviJusquAuFichierRemplace) {
  EXPECT_EQ(r_lien.statut, 0);
  EXPECT_EQ(r_lien.erreurs, "");
  EXPECT_TRUE(est_un_lien_vers(lien->chemin("trace.txt"), "relais"));
  EXPECT_TRUE(est_un_lien_vers(lien->chemin("relais"), "cible/trace-reelle.txt"));
  EXPECT_TRUE(lire_fichier(lien->chemin("cible/trace-reelle.txt")) == trace_normale);
  EXPECT_EQ(bits(lien->chemin("cible/trace-reelle.txt")), std::filesystem::perms(0604));
  EXPECT_TRUE(lire_fichier(lien->chemin("cible/avant")) == ancien)
      << "the earlier file was written over in place";
  EXPECT_EQ(entrees(lien->racine()), (std::vector<std::string>{"cible", "relais", "trace.txt"}));
  EXPECT_EQ(entrees(lien->chemin("cible")),
            (std::vector<std::string>{"avant", "trace-reelle.txt"}));
}

// trace.txt -> nouvelle.txt, missing: made as a new file is, 0666 less the umask (027).
TEST_F(ExecutionComplete, LienPendantDonneUnNouveauFichier) {
  EXPECT_EQ(r_lien_pendant.statut, 0);
  EXPECT_EQ(r_lien_pendant.erreurs, "");
  EXPECT_TRUE(est_un_lien_vers(lien_pendant->chemin("trace.txt"), "nouvelle.txt"));
  EXPECT_TRUE(lire_fichier(lien_pendant->chemin("nouvelle.txt")) == trace_normale);
  EXPECT_EQ(bits(lien_pendant->chemin("nouvelle.txt")), std::filesystem::perms(0640));
  EXPECT_EQ(entrees(lien_pendant->racine()),
            (std::vector<std::string>{"nouvelle.txt", "trace.txt"}));
}

// Under a file-size limit below both the trace and the console, each write that meets it
// fails with "File too large": two failures, two lines, status 1, the earlier trace kept.
TEST_F(ExecutionComplete, LimiteDeTailleSignaleeEtAncienneTraceGardee) {
  EXPECT_EQ(r_limite.signal, 0) << "ended by signal " << r_limite.signal;
  EXPECT_EQ(r_limite.statut, 1);
  EXPECT_EQ(lignes(r_limite.erreurs),
            (std::vector<std::string>{"cosinus: trace.txt: File too large",
                                      "cosinus: standard output: File too large"}));
  EXPECT_TRUE(lire_fichier(limite->chemin("trace.txt")) == ancien);
  EXPECT_EQ(entrees(limite->racine()), std::vector<std::string>{"trace.txt"});
  EXPECT_TRUE(r_limite.sortie == r_normal.sortie.substr(0, LIMITE));
}

// Runs as an unprivileged user where the tests run as root: root may write anywhere.
#define SANS_PRIVILEGE_OU_PASSER()                                                                 \
  if (!sans_privilege)                                                                             \
  GTEST_SKIP() << "the tests run as root and user " << PERSONNE                                    \
               << " cannot reach the program or the temporary folder: not covered here"

// A folder the run may not write in, holding a trace.txt it may write: written in place.
TEST_F(ExecutionComplete, DossierSansDroitDEcritureTraceEcriteSurPlace) {
  SANS_PRIVILEGE_OU_PASSER();
  EXPECT_EQ(r_lecture_seule.statut, 0);
  EXPECT_EQ(r_lecture_seule.erreurs, "");
  EXPECT_TRUE(lire_fichier(lecture_seule->chemin("trace.txt")) == trace_normale);
  EXPECT_EQ(entrees(lecture_seule->racine()), std::vector<std::string>{"trace.txt"});
}

// A trace.txt the run may not write, in a folder it may: not replaced, the failure as
// when it is opened in place.
TEST_F(ExecutionComplete, TraceSansDroitDEcritureNonRemplacee) {
  SANS_PRIVILEGE_OU_PASSER();
  EXPECT_EQ(r_protege.statut, 1);
  EXPECT_EQ(lignes(r_protege.erreurs),
            std::vector<std::string>{"cosinus: trace.txt: Permission denied"});
  EXPECT_TRUE(lire_fichier(protege->chemin("trace.txt")) == ancien);
  EXPECT_EQ(entrees(protege->racine()), std::vector<std::string>{"trace.txt"});
}

// A sticky folder open to all, holding a trace.txt of another user that all may write:
// it may not be renamed over, so it is written in place, as where the folder is closed.
TEST_F(ExecutionComplete, DossierCollantTraceDUnAutreEcriteSurPlace) {
  if (!collant_ok)
    GTEST_SKIP() << "a trace.txt of another user needs the tests to run as root, and user "
                 << PERSONNE << " to reach the program and the temporary folder";
  EXPECT_EQ(r_collant.statut, 0);
  EXPECT_EQ(r_collant.erreurs, "");
  EXPECT_TRUE(r_collant.sortie == r_normal.sortie);
  EXPECT_TRUE(lire_fichier(collant->chemin("trace.txt")) == trace_normale);
  EXPECT_EQ(entrees(collant->racine()), std::vector<std::string>{"trace.txt"});
}

// Under an address-space limit that the threaded training may or may not fit in, the
// run never aborts: it goes on with the same bytes, or fails in one line with the earlier
// trace.txt kept. Which way it goes depends on the machine; ReplisDeLApprentissage
// forces each one.
TEST_F(ExecutionComplete, MemoireLimiteeSansInterruption) {
  if (SOUS_ASAN || SOUS_TSAN)
    GTEST_SKIP() << "a sanitizer reserves far more address space than any limit here";
  for (int n = 0; n < 2; n++) {
    const Resultat &r = r_memoire[n];
    SCOPED_TRACE("address space limited to " + std::to_string(MEMOIRE[n] / 1024) + " KiB");
    ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal << ": " << r.erreurs;
    if (r.statut == 0) {
      EXPECT_EQ(r.erreurs, "");
      EXPECT_TRUE(r.sortie == r_normal.sortie);
      EXPECT_TRUE(lire_fichier(memoire[n]->chemin("trace.txt")) == trace_normale);
    } else {
      EXPECT_EQ(r.statut, 1);
      ASSERT_EQ(lignes(r.erreurs).size(), 1u) << r.erreurs;
      EXPECT_EQ(r.erreurs.rfind("cosinus: ", 0), 0u) << r.erreurs;
      EXPECT_TRUE(lire_fichier(memoire[n]->chemin("trace.txt")) == ancien);
    }
    EXPECT_EQ(entrees(memoire[n]->racine()), std::vector<std::string>{"trace.txt"});
  }
}

// Under a 64 KiB stack limit (the main thread's; the workers have their own size) the run
// is the normal one.
TEST_F(ExecutionComplete, PetitePileMemesOctets) {
  EXPECT_EQ(r_pile.signal, 0) << "ended by signal " << r_pile.signal;
  EXPECT_EQ(r_pile.statut, 0);
  EXPECT_EQ(r_pile.erreurs, "");
  EXPECT_TRUE(r_pile.sortie == r_normal.sortie);
  EXPECT_TRUE(lire_fichier(pile->chemin("trace.txt")) == trace_normale);
}

// `cosinus > trace.txt`: the trace would replace the console's lines; it is not written,
// and the console output is whole.
TEST_F(ExecutionComplete, TraceQuiEstLaSortieStandardNonEcrite) {
  EXPECT_EQ(r_sortie_trace.statut, 1);
  EXPECT_EQ(lignes(r_sortie_trace.erreurs),
            std::vector<std::string>{
                "cosinus: trace.txt: the same file as standard output; nothing written"});
  EXPECT_TRUE(lire_fichier(sortie_trace->chemin("trace.txt")) == r_normal.sortie);
  EXPECT_EQ(entrees(sortie_trace->racine()), std::vector<std::string>{"trace.txt"});
}

// `cosinus 2>trace.txt`, and `ln -s /dev/stderr trace.txt; cosinus >/dev/full`: the trace
// would replace the file that holds the failure lines, the one that says so among them.
// It is not written: that line reaches standard error, beside the other failure's, and
// trace.txt is as it was, the file of standard error or the link.
TEST_F(ExecutionComplete, TraceQuiEstLErreurStandardNonEcrite) {
  const std::string refus = "cosinus: trace.txt: the same file as standard error; nothing written";
  EXPECT_EQ(r_erreur_trace.statut, 1);
  EXPECT_EQ(lignes(r_erreur_trace.erreurs), std::vector<std::string>{refus});
  EXPECT_TRUE(r_erreur_trace.sortie == r_normal.sortie);
  EXPECT_EQ(lire_fichier(erreur_trace->chemin("trace.txt")), r_erreur_trace.erreurs);
  EXPECT_EQ(entrees(erreur_trace->racine()), std::vector<std::string>{"trace.txt"});

  EXPECT_EQ(r_lien_erreur.statut, 1);
  EXPECT_EQ(lignes(r_lien_erreur.erreurs),
            (std::vector<std::string>{refus, "cosinus: standard output: No space left on device"}));
  EXPECT_TRUE(est_un_lien_vers(lien_erreur->chemin("trace.txt"), "/dev/stderr"));
  EXPECT_EQ(entrees(lien_erreur->racine()), std::vector<std::string>{"trace.txt"});
}

// `cosinus | head -5`: the reader has its five lines and goes. With SIGPIPE at its
// default action the next write ends the run by that signal (status 141 in the shell),
// the earlier trace.txt as it was; with SIGPIPE ignored that write fails, which is said
// in one line, and the run goes on to its end as with any standard output that fails:
// status 1, trace.txt the normal run's.
TEST_F(ExecutionComplete, LecteurPartiApresCinqLignes) {
  struct Cas {
    const char *nom;
    const Resultat &r;
    const DossierTemporaire &dossier;
    int signal, statut;
    std::string erreurs, trace;
  };
  const size_t cinq = [] {
    size_t fin = 0;
    for (int n = 0; n < 5; n++)
      fin = r_normal.sortie.find('\n', fin) + 1;
    return fin;
  }();
  for (const Cas &c : {Cas{"SIGPIPE at its default action", r_tete, *tete, SIGPIPE, -1, "", ancien},
                       Cas{"SIGPIPE ignored", r_tete_sans_sigpipe, *tete_sans_sigpipe, 0, 1,
                           "cosinus: standard output: Broken pipe\n", trace_normale}}) {
    SCOPED_TRACE(c.nom);
    ASSERT_FALSE(c.r.bloque) << "the run never ended";
    EXPECT_EQ(c.r.signal, c.signal);
    EXPECT_EQ(c.r.statut, c.statut);
    EXPECT_EQ(c.r.erreurs, c.erreurs);
    EXPECT_EQ(c.r.sortie, r_normal.sortie.substr(0, cinq));
    EXPECT_TRUE(lire_fichier(c.dossier.chemin("trace.txt")) == c.trace);
    EXPECT_EQ(entrees(c.dossier.racine()), std::vector<std::string>{"trace.txt"});
  }
}

// Standard output a pipe left non-blocking, full again and again: the program waits.
TEST_F(ExecutionComplete, SortieNonBloquanteAttendueEtComplete) {
  EXPECT_EQ(r_non_bloquant.statut, 0);
  EXPECT_EQ(r_non_bloquant.erreurs, "");
  EXPECT_EQ(r_non_bloquant.sortie.size(), r_normal.sortie.size());
  EXPECT_TRUE(r_non_bloquant.sortie == r_normal.sortie);
  EXPECT_TRUE(lire_fichier(non_bloquant->chemin("trace.txt")) == trace_normale);
}

// At a terminal the final read says what it waits for, on standard error only; the
// other runs, from /dev/null, print nothing there.
TEST_F(ExecutionComplete, InviteSurErreurStandardAuTerminal) {
  if (!terminal_ok)
    GTEST_SKIP() << "no pseudo-terminal can be opened here";
  EXPECT_EQ(r_terminal.statut, 0);
  const std::vector<std::string> erreurs = lignes(r_terminal.erreurs);
  ASSERT_EQ(erreurs.size(), 1u) << r_terminal.erreurs;
  EXPECT_EQ(erreurs[0].rfind("cosinus: ", 0), 0u) << erreurs[0];
  EXPECT_NE(erreurs[0].find("Ctrl-D"), std::string::npos) << erreurs[0];
  EXPECT_TRUE(r_terminal.sortie == r_normal.sortie);
  EXPECT_EQ(r_normal.erreurs, "");
}

// Off a terminal the lines go out in large writes, not one write per line, and the
// bytes are those of the run to a file.
TEST_F(ExecutionComplete, HorsTerminalLaSortieVaParGrandsBlocs) {
  EXPECT_EQ(r_par_paquets.statut, 0);
  EXPECT_EQ(r_par_paquets.erreurs, "");
  EXPECT_TRUE(ecritures->contenu() == r_normal.sortie);
  // A write empties a full buffer, or comes a period after the last, or is forced
  // at the end of a stage of the run (a few dozen at most).
  const size_t periodes =
      static_cast<size_t>(duree_par_paquets / std::chrono::milliseconds(PERIODE_CONSOLE_MS));
  const size_t au_plus = r_normal.sortie.size() / TAILLE_TAMPON_CONSOLE + periodes + 50;
  EXPECT_LE(ecritures->messages().size(), au_plus)
      << "for " << console.size() << " lines in " << periodes << " periods";
}

#if defined(ALLOCATION_EN_ECHEC) && !defined(EMULATEUR)
// Each allocation of a run failing in turn, then all of them, as a run short of memory
// meets them (a library loaded first makes them fail): the run goes on with the same
// bytes, or fails in one line with the earlier trace.txt kept; it never aborts.
TEST(AllocationsEnEchec, MemesOctetsOuUneLigne) {
  if (SOUS_ASAN || SOUS_TSAN)
    GTEST_SKIP() << "a sanitizer's allocator must be loaded first: no allocation can be made "
                    "to fail before it";
  const std::string ancien = "an earlier run's trace\n";
  auto lancement = [](const std::string &consigne) {
    Lancement l;
    l.environnement = {"LD_PRELOAD=" ALLOCATION_EN_ECHEC,
                       "COSINUS_ALLOCATION_EN_ECHEC=" + consigne};
    return l;
  };
  // A run that fails none: the bytes to compare with, and the count of its allocations.
  DossierTemporaire sans_echec;
  const Resultat reference = executer(sans_echec, lancement("0"));
  ASSERT_EQ(reference.statut, 0) << reference.erreurs;
  ASSERT_EQ(reference.erreurs.rfind("allocations: ", 0), 0u) << reference.erreurs;
  const int nombre = std::stoi(reference.erreurs.substr(13));
  ASSERT_GT(nombre, 0);
  const std::string trace_reference = lire_fichier(sans_echec.chemin("trace.txt"));

  std::vector<std::string> consignes;
  for (int n = 1; n <= nombre; n++)
    consignes.push_back(std::to_string(n));
  consignes.push_back("1+");
  std::vector<std::unique_ptr<DossierTemporaire>> dossiers;
  std::vector<Resultat> resultats(consignes.size());
  std::vector<std::function<void()>> taches;
  for (size_t c = 0; c < consignes.size(); c++) {
    dossiers.push_back(std::make_unique<DossierTemporaire>());
    ecrire_fichier(dossiers[c]->chemin("trace.txt"), ancien);
    taches.push_back([&, c] { resultats[c] = executer(*dossiers[c], lancement(consignes[c])); });
  }
  en_parallele(taches, 4);
  for (size_t c = 0; c < consignes.size(); c++) {
    const Resultat &r = resultats[c];
    SCOPED_TRACE("allocation " + consignes[c] + " failing, of " + std::to_string(nombre));
    ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal << ": " << r.erreurs;
    if (r.statut == 0) {
      EXPECT_EQ(r.erreurs, "");
      EXPECT_TRUE(r.sortie == reference.sortie);
      EXPECT_TRUE(lire_fichier(dossiers[c]->chemin("trace.txt")) == trace_reference);
    } else {
      EXPECT_EQ(r.statut, 1);
      ASSERT_EQ(lignes(r.erreurs).size(), 1u) << r.erreurs;
      EXPECT_EQ(r.erreurs.rfind("cosinus: ", 0), 0u) << r.erreurs;
      EXPECT_EQ(lire_fichier(dossiers[c]->chemin("trace.txt")), ancien);
    }
    EXPECT_EQ(entrees(dossiers[c]->racine()), std::vector<std::string>{"trace.txt"});
  }
}
#endif

#if defined(ALLOCATION_EN_ECHEC) && !defined(EMULATEUR)
// Each way the training goes without what it asks for, forced by a library loaded first
// (the lanes' state on one CPU, where every plan trains several attempts per group in
// lanes where there are lanes), and seen from what the run asked of the C library: the
// normal run's bytes each time.
// - No memory for the attempts' shared record: the attempts one after another on the
//   calling thread, no thread asked for.
// - No thread: one asked for and refused, the groups trained on the calling thread.
// - No lanes state: each group of several attempts asks for it once, in vain.
TEST(ReplisDeLApprentissage, CheminPrisEtMemesOctets) {
  if (SOUS_ASAN || SOUS_TSAN)
    GTEST_SKIP() << "a sanitizer's allocator must be loaded first";
  struct Cas {
    const char *nom;
    std::string consigne;
    bool sans_fil;
    long refusees; // -1: at least one
    long fils;     // -1: at least one
    int cpu;       // CPUs of the run: on one, every plan puts several attempts in lanes
  };
  const std::vector<Cas> cas = {
      {"no memory for the attempts' records", "=" + std::to_string(sizeof(SuiviEssais)), false, 1,
       0, 2},
      {"no thread", "", true, 0, 1, 2},
      {"no lanes state", "=" + std::to_string(sizeof(EssaisVoies)), false, -1, -1, 1},
  };
  DossierTemporaire normal;
  const Resultat reference = executer(normal);
  ASSERT_EQ(reference.statut, 0) << reference.erreurs;
  const std::string trace_reference = lire_fichier(normal.chemin("trace.txt"));
  for (const Cas &c : cas) {
    SCOPED_TRACE(c.nom);
    if (c.refusees < 0 && !noyau_essais_disponible()) {
      std::cout << "no vector lanes here: no lanes state is asked for\n";
      continue;
    }
    const CpuLimites cpu(c.cpu);
    DossierTemporaire dossier;
    ecrire_fichier(dossier.chemin("trace.txt"), "an earlier run's trace\n");
    Lancement l;
    l.environnement = {"LD_PRELOAD=" ALLOCATION_EN_ECHEC};
    if (!c.consigne.empty())
      l.environnement.push_back("COSINUS_ALLOCATION_EN_ECHEC=" + c.consigne);
    if (c.sans_fil)
      l.environnement.push_back("COSINUS_FILS_EN_ECHEC=1");
    const Resultat r = executer(dossier, l);
    ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal << ": " << r.erreurs;
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    long refusees = -2, fils = -2;
    ASSERT_EQ(std::sscanf(r.erreurs.c_str(), "refused: %ld, threads: %ld\n", &refusees, &fils), 2)
        << r.erreurs;
    EXPECT_EQ(lignes(r.erreurs).size(), 1u) << r.erreurs;
    if (c.refusees < 0)
      EXPECT_GE(refusees, 1);
    else
      EXPECT_EQ(refusees, c.refusees);
    if (c.fils < 0)
      EXPECT_GE(fils, 1);
    else
      EXPECT_EQ(fils, c.fils);
    EXPECT_TRUE(r.sortie == reference.sortie);
    EXPECT_TRUE(lire_fichier(dossier.chemin("trace.txt")) == trace_reference);
    EXPECT_EQ(entrees(dossier.racine()), std::vector<std::string>{"trace.txt"});
  }
}
#endif

// The command line, each case in a folder holding an earlier trace.txt: an answer on
// standard output, or one line on standard error, and no training: trace.txt stays as it
// was and nothing is made beside it.
TEST(LigneDeCommande, RepondSansEntrainerNiToucherLaTrace) {
  enum Sortie { vide, aide, version };
  struct Cas {
    std::vector<std::string> arguments;
    std::string sortie_standard; // path of standard output; empty: captured
    int statut;
    Sortie sortie;
    std::string erreurs;
  };
  const std::string refus = "cosinus: unknown argument '";
  const std::string conseil = "'; try 'cosinus --help'\n";
  const Cas cas[] = {
      {{"--help"}, "", 0, aide, ""},
      {{"-h"}, "", 0, aide, ""},
      {{"--version"}, "", 0, version, ""},
      {{"--help", "--version"}, "", 0, aide, ""},
      {{"--version", "-h"}, "", 0, version, ""},
      {{"--hepl"}, "", 2, vide, refus + "--hepl" + conseil},
      {{"trace.txt"}, "", 2, vide, refus + "trace.txt" + conseil},
      {{""}, "", 2, vide, refus + conseil},
      {{"--"}, "", 2, vide, refus + "--" + conseil},
      {{"--help", "-v"}, "", 2, vide, refus + "-v" + conseil},
      {{"--version=2"}, "", 2, vide, refus + "--version=2" + conseil},
      {{"a\nb\tc\x1b"}, "", 2, vide, refus + "a\\nb\\tc\\x1b" + conseil},
      // Bytes from 0x80 up, C1's CSI and a UTF-8 letter among them, escaped as well.
      {{"\x9b"
        "31m\xc3\xa9\x7f\xff"},
       "",
       2,
       vide,
       refus + "\\x9b31m\\xc3\\xa9\\x7f\\xff" + conseil},
      {{"--help"}, "/dev/full", 1, vide, "cosinus: standard output: No space left on device\n"},
      {{"--version"}, "/dev/full", 1, vide, "cosinus: standard output: No space left on device\n"},
  };
  const std::string voies = noyau_essais_disponible()
                                ? std::string(nom_cible_essais()) + ", blocks of up to " +
                                      std::to_string(largeur_essais())
                                : std::string("none");
  const std::string texte_version = std::string("cosinus ") + COSINUS_VERSION +
                                    "\nkernel: " + nom_noyau() + "\nattempt lanes: " + voies + "\n";
  for (const Cas &c : cas) {
    std::string vu;
    for (const std::string &a : c.arguments)
      vu += " [" + a + "]";
    SCOPED_TRACE("cosinus" + vu + (c.sortie_standard.empty() ? "" : " > " + c.sortie_standard));
    DossierTemporaire dossier;
    ecrire_fichier(dossier.chemin("trace.txt"), "an earlier run's trace\n");
    Lancement l;
    l.arguments = c.arguments;
    l.sortie = c.sortie_standard;
    const Resultat r = executer(dossier, l);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.statut, c.statut);
    EXPECT_EQ(r.erreurs, c.erreurs);
    switch (c.sortie) {
    case vide:
      EXPECT_EQ(r.sortie, "");
      break;
    case aide:
      EXPECT_EQ(r.sortie.rfind("Usage: cosinus [--help | --version]\n", 0), 0u) << r.sortie;
      EXPECT_TRUE(termine_par(r.sortie, "cosinus(1).\n")) << r.sortie;
      break;
    case version:
      EXPECT_EQ(r.sortie, texte_version);
      break;
    }
    EXPECT_EQ(lire_fichier(dossier.chemin("trace.txt")), "an earlier run's trace\n");
    EXPECT_EQ(entrees(dossier.racine()), std::vector<std::string>{"trace.txt"});
  }
}

// Waits until the program's standard output holds `texte`, or it ends, or five
// minutes have passed (far beyond a full run): a program stuck with its last lines
// unwritten fails the test instead of hanging it.
static bool attendre_texte(ProcessusEnCours &p, const std::string &chemin, const std::string &texte,
                           size_t fois = 1) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (std::chrono::steady_clock::now() < limite) {
    const std::string sortie = lire_fichier(chemin);
    size_t trouves = 0;
    for (size_t at = sortie.find(texte); at != std::string::npos; at = sortie.find(texte, at + 1))
      trouves++;
    if (trouves >= fois)
      return true;
    if (!p.en_cours())
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(Interruption, ArretPendantLApprentissageLaisseLAncienneTrace) {
  DossierTemporaire dossier;
  ecrire_fichier(dossier.chemin("trace.txt"), "an earlier run's trace\n");
  const std::string sortie = dossier.racine() + ".stdout";
  {
    ProcessusEnCours p(dossier, sortie);
    ASSERT_TRUE(attendre_texte(p, sortie, "1 : 200 --->  "));
    p.tuer();
  }
  EXPECT_EQ(lire_fichier(dossier.chemin("trace.txt")), "an earlier run's trace\n");
  EXPECT_EQ(lire_fichier(sortie).find("fin\n"), std::string::npos);
  std::remove(sortie.c_str());
  std::remove((sortie + ".stderr").c_str());
}

TEST(SortieEnTube, PremiereLigneDeProgressionPendantLApprentissage) {
  // A reader of the pipe sees the first progress line long before "fin": the lines
  // come out while the attempts train, not once training is over.
  DossierTemporaire dossier;
  const std::string erreurs = dossier.racine() + ".stderr";
  using horloge = std::chrono::steady_clock;
  const horloge::time_point debut = horloge::now();
  horloge::duration premiere{-1}, fin{-1};
  std::string recu, bloc;
  {
    ProcessusEnCours p(dossier, SortieEnTube{erreurs});
    while (p.lire(&bloc)) {
      const size_t depuis = recu.size() < 16 ? 0 : recu.size() - 16;
      recu += bloc;
      if (premiere.count() < 0 && recu.find("\n1 : 1 --->  ", depuis) != std::string::npos)
        premiere = horloge::now() - debut;
      if (fin.count() < 0 && recu.find("\nfin\n", depuis) != std::string::npos) {
        fin = horloge::now() - debut;
        p.ecrire("0\n");
      }
    }
    EXPECT_EQ(p.attendre(), 0);
  }
  std::remove(erreurs.c_str());
  ASSERT_GE(premiere.count(), 0) << "no progress line";
  ASSERT_GE(fin.count(), 0) << "no \"fin\" line";
  EXPECT_LT(premiere * 4, fin) << "first line after "
                               << std::chrono::duration<double>(premiere).count()
                               << " s, \"fin\" after " << std::chrono::duration<double>(fin).count()
                               << " s";
  EXPECT_EQ(lignes(recu).back().substr(0, 12), "9.0000      ");
}

// The final read: blank lines do not end it, one token does, number or not.
class LectureFinale : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(LectureFinale, UnJetonTermineAvecLeStatutZero) {
  DossierTemporaire dossier;
  const std::string sortie = dossier.racine() + ".stdout";
  ProcessusEnCours p(dossier, sortie);
  // The sweep's last point ends with the reference of 8.999999999999984.
  ASSERT_TRUE(attendre_texte(p, sortie, " / -0.9111      \n"));
  const std::vector<std::string> &envois = GetParam();
  for (size_t n = 0; n + 1 < envois.size(); n++) {
    p.ecrire(envois[n]);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(p.en_cours()) << "ended after " << n + 1 << " blank input(s)";
  }
  p.ecrire(envois.back());
  EXPECT_EQ(p.attendre(), 0);
  EXPECT_EQ(lignes(lire_fichier(dossier.chemin("trace.txt"))).size(), 93u);
  // Standard input is a pipe, not a terminal: nothing on standard error.
  EXPECT_EQ(lire_fichier(sortie + ".stderr"), "");
  std::remove(sortie.c_str());
  std::remove((sortie + ".stderr").c_str());
}

INSTANTIATE_TEST_SUITE_P(Jetons, LectureFinale,
                         ::testing::Values(std::vector<std::string>{"42\n"},
                                           std::vector<std::string>{"abc\n"},
                                           std::vector<std::string>{"\n", "\n\n", "  7\n"}));
