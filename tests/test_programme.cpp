#include "execution.h"
#include "lignes_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// The run stopped during its sweep.
struct Arret {
  bool possible = false; // a one-page pipe could be made
  bool nouveau_vu = false;
  bool fin_lue = false; // the test read up to the end of "fin"
  int signal = 0;
  std::string reste, erreurs; // standard output left in the pipe after "fin"; errors
};

// The runs that every test of the suite reads, each in its own directory, made at most
// RUNS_A_LA_FOIS at the same time (each is a few seconds of one core):
// - normal: standard input at its end, a longer trace.txt from before (mode 0640, with a
//   second name that keeps the earlier file in sight);
// - trace.txt a directory, a link to a full device, a fifo without a reader; standard
//   output to a full device;
// - trace.txt a chain of links to a file in a subfolder, and a link to a missing file;
// - a file-size limit below the trace's size and the console's;
// - a folder the run may not write in, and an earlier trace.txt it may not write (run as
//   an unprivileged user where the tests run as root);
// - standard output a non-blocking pipe read slowly; standard input a terminal;
// - a termination signal while the sweep is blocked on standard output.
class ExecutionComplete : public ::testing::Test {
protected:
  static constexpr unsigned RUNS_A_LA_FOIS = 4;
  // The user id of the unprivileged runs where the tests run as root.
  static constexpr int PERSONNE = 65534;
  // The file-size limit of one run: less than the trace and far less than the console.
  static constexpr long long LIMITE = 1024;

  static void SetUpTestSuite() {
    for (std::unique_ptr<DossierTemporaire> *d :
         {&normal, &trace_dossier, &trace_plein, &trace_fifo, &sortie_pleine, &lien, &lien_pendant,
          &limite, &lecture_seule, &protege, &non_bloquant, &terminal, &arret})
      *d = std::make_unique<DossierTemporaire>();
    for (int n = 0; n < 500; n++)
      ancien += "an earlier run's line " + std::to_string(n) + "\n";
    namespace fs = std::filesystem;

    ecrire_fichier(normal->chemin("trace.txt"), ancien);
    fs::permissions(normal->chemin("trace.txt"), fs::perms(0640));
    fs::create_hard_link(normal->chemin("trace.txt"), normal->chemin("trace-d-avant"));
    fs::create_directory(trace_dossier->chemin("trace.txt"));
    fs::create_symlink("/dev/full", trace_plein->chemin("trace.txt"));
    mkfifo(trace_fifo->chemin("trace.txt").c_str(), 0644);

    fs::create_directory(lien->chemin("cible"));
    ecrire_fichier(lien->chemin("cible/trace-reelle.txt"), ancien);
    fs::permissions(lien->chemin("cible/trace-reelle.txt"), fs::perms(0604));
    fs::create_hard_link(lien->chemin("cible/trace-reelle.txt"), lien->chemin("cible/avant"));
    fs::create_symlink("cible/trace-reelle.txt", lien->chemin("relais"));
    fs::create_symlink("relais", lien->chemin("trace.txt"));
    fs::create_symlink("nouvelle.txt", lien_pendant->chemin("trace.txt"));

    ecrire_fichier(limite->chemin("trace.txt"), ancien);
    for (const std::unique_ptr<DossierTemporaire> *d : {&lecture_seule, &protege})
      ecrire_fichier((*d)->chemin("trace.txt"), ancien);
    fs::permissions(lecture_seule->chemin("trace.txt"), fs::perms(0666));
    fs::permissions(lecture_seule->racine(), fs::perms(0555));
    fs::permissions(protege->chemin("trace.txt"), fs::perms(0444));
    fs::permissions(protege->racine(), fs::perms(0755));
    if (geteuid() == 0 && chown(protege->racine().c_str(), PERSONNE, PERSONNE) != 0)
      throw std::runtime_error("chown failed");
    sans_privilege = geteuid() != 0 || (executable_par(PERSONNE, *lecture_seule) &&
                                        executable_par(PERSONNE, *protege));
    ecrire_fichier(arret->chemin("trace.txt"), ancien);

    Lancement pendant, limite_basse, personne, tube, clavier;
    pendant.masque = 027;
    limite_basse.limite_fichier = LIMITE;
    personne.utilisateur = geteuid() == 0 ? PERSONNE : -1;
    tube.sortie_non_bloquante = true;
    clavier.entree_terminal = true;
    clavier.frappe = "4\n";
    std::promise<void> normal_fini;
    std::vector<std::function<void()>> taches = {
        [&normal_fini] {
          // Set even if the run fails, so that the stop below never waits for ever.
          const std::shared_ptr<void> signaler_la_fin(nullptr,
                                                      [&](void *) { normal_fini.set_value(); });
          r_normal = executer(*normal);
        },
        [] { r_trace_dossier = executer(*trace_dossier); },
        [] { r_trace_plein = executer(*trace_plein); },
        [] { r_trace_fifo = executer(*trace_fifo); },
        [] { r_sortie_pleine = executer(*sortie_pleine, "/dev/null", "/dev/full"); },
        [] { r_lien = executer(*lien); },
        [=] { r_lien_pendant = executer(*lien_pendant, pendant); },
        [=] { r_limite = executer(*limite, limite_basse); },
        [=] { r_non_bloquant = executer(*non_bloquant, tube); },
        [&normal_fini] {
          // Where the normal run's "fin" line ends.
          normal_fini.get_future().wait();
          const size_t fin = r_normal.sortie.find("\nfin\n");
          arreter_pendant_le_balayage(*arret, fin == std::string::npos ? 0 : fin + 5, &r_arret);
        }};
    if (sans_privilege) {
      taches.push_back([=] { r_lecture_seule = executer(*lecture_seule, personne); });
      taches.push_back([=] { r_protege = executer(*protege, personne); });
    }
    terminal_ok = terminal_possible();
    if (terminal_ok)
      taches.push_back([=] { r_terminal = executer(*terminal, clavier); });
    en_parallele(taches, RUNS_A_LA_FOIS);

    // Writable again, so that the folder can be removed by a user who is not root.
    fs::permissions(lecture_seule->racine(), fs::perms(0755));
    console = lignes(r_normal.sortie);
    trace_normale = lire_fichier(normal->chemin("trace.txt"));
    trace = lignes(trace_normale);
  }

  // Stops the run with SIGTERM in the middle of its sweep, where it can be made to wait.
  // Standard output is a pipe of one page, 4096 bytes, that the test reads up to the end
  // of "fin" and no further: a run prints the same bytes as the normal one, so it knows
  // where that is. The program then waits once it has filled the pipe's page: the page
  // began where the pipe was last empty, at most a few lines before "fin" while the test
  // keeps up, so the program waits some 4000 bytes after "fin". There, past about 1300
  // bytes of weights and banner, it is within the 3150 bytes of its sweep. The test tells
  // from what is left in the pipe whether it waited there.
  static void arreter_pendant_le_balayage(const DossierTemporaire &dossier, size_t fin, Arret *a) {
    int tube[2];
    if (pipe2(tube, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    a->possible = fcntl(tube[1], F_SETPIPE_SZ, 4096) == 4096;
    const std::string erreurs = dossier.racine() + ".stderr";
    char bloc[4096];
    {
      Lancement l;
      l.descripteur_sortie = tube[1];
      ProcessusEnCours p(dossier, l, erreurs);
      close(tube[1]);
      std::string dernier;
      for (size_t lus = 0; lus < fin;) {
        const ssize_t n = read(tube[0], bloc, std::min(sizeof bloc, fin - lus));
        if (n <= 0)
          break;
        lus += static_cast<size_t>(n);
        dernier.append(bloc, static_cast<size_t>(n));
        dernier.erase(0, dernier.size() - std::min<size_t>(dernier.size(), 5));
      }
      a->fin_lue = termine_par(dernier, "\nfin\n");
      // The new file appears when the sweep begins; give it two seconds.
      for (int n = 0; n < 200 && !a->nouveau_vu && p.en_cours(); n++) {
        for (const std::string &nom : entrees(dossier.racine()))
          a->nouveau_vu = a->nouveau_vu || nom.rfind("trace.txt.", 0) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      p.signaler(SIGTERM);
      p.attendre();
      a->signal = p.signal_de_fin();
    }
    for (ssize_t n; (n = read(tube[0], bloc, sizeof bloc)) > 0;)
      a->reste.append(bloc, static_cast<size_t>(n));
    close(tube[0]);
    a->erreurs = lire_fichier(erreurs);
    std::remove(erreurs.c_str());
  }

  // Index of the first line after training: "fin".
  static size_t ligne_fin() {
    for (size_t n = 0; n < console.size(); n++)
      if (console[n] == "fin")
        return n;
    return console.size();
  }

  static inline std::unique_ptr<DossierTemporaire> normal, trace_dossier, trace_plein, trace_fifo,
      sortie_pleine, lien, lien_pendant, limite, lecture_seule, protege, non_bloquant, terminal,
      arret;
  static inline Resultat r_normal, r_trace_dossier, r_trace_plein, r_trace_fifo, r_sortie_pleine,
      r_lien, r_lien_pendant, r_limite, r_lecture_seule, r_protege, r_non_bloquant, r_terminal;
  static inline Arret r_arret;
  static inline bool sans_privilege = false, terminal_ok = false;
  static inline std::string ancien, trace_normale;
  static inline std::vector<std::string> console, trace;

  static void TearDownTestSuite() {
    for (std::unique_ptr<DossierTemporaire> *d :
         {&normal, &trace_dossier, &trace_plein, &trace_fifo, &sortie_pleine, &lien, &lien_pendant,
          &limite, &lecture_seule, &protege, &non_bloquant, &terminal, &arret})
      d->reset();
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

// Stopped by SIGTERM while the sweep waits on standard output: the new file is removed,
// the earlier trace.txt kept, and the run ends as the signal ends it.
TEST_F(ExecutionComplete, ArretPendantLeBalayageLaisseLAncienneTrace) {
  if (!r_arret.possible)
    GTEST_SKIP() << "the pipe cannot be made one page long here";
  ASSERT_TRUE(r_arret.fin_lue) << "the run's output differs from the normal run's";
  // What was left in the pipe tells where the program waited: after the banner, before
  // the last point.
  const bool dans_le_balayage = r_arret.reste.find(" test....\n") != std::string::npos &&
                                r_arret.reste.find(" / -0.9111      \n") == std::string::npos;
  if (!dans_le_balayage)
    GTEST_SKIP() << "the program did not wait within its sweep this time (the pipe had not "
                    "been empty for a page before \"fin\"): not covered by this run";
  EXPECT_EQ(r_arret.signal, SIGTERM);
  EXPECT_TRUE(r_arret.nouveau_vu) << "no trace.txt.XXXXXX while the sweep was waiting";
  EXPECT_EQ(r_arret.erreurs, "");
  EXPECT_TRUE(lire_fichier(arret->chemin("trace.txt")) == ancien);
  EXPECT_EQ(entrees(arret->racine()), std::vector<std::string>{"trace.txt"});
}

// Digests of a full run's console output and trace.txt, recorded from the build
// before the hot path was made faster: every later build must print the same bytes.
// They follow from this platform's rand and exp, fingerprinted here.
static const char *const EMPREINTE_CONSOLE =
    "91f949f26188a8aec9e73352988933f07518741d28af5a0a497419396b98a640";
static const char *const EMPREINTE_TRACE =
    "03a76c49fb20d7804b85d5af2dce55d29eb50245276041c78e6375df03e4709e";

// True where rand and exp give what they gave when the digests were recorded.
static bool plateforme_des_empreintes() {
  std::srand(12346);
  const int a = std::rand(), b = std::rand();
  std::srand(12396);
  const int c = std::rand();
  std::uint64_t h = 1469598103934665603ull; // FNV-1a over the bits of 10001 values of exp
  for (int n = -5000; n <= 5000; n++) {
    const double e = std::exp(n * 0.004);
    std::uint64_t bits;
    std::memcpy(&bits, &e, sizeof bits);
    h = (h ^ bits) * 1099511628211ull;
  }
  return a == 1149326459 && b == 1739906213 && c == 979677467 && h == 0xb7e726c6574877d5ull;
}

static std::string sha256(const std::string &chemin) {
  const std::string commande = "sha256sum '" + chemin + "'";
  std::FILE *tube = popen(commande.c_str(), "r");
  if (tube == nullptr)
    return "";
  char hex[65] = {};
  const size_t lus = std::fread(hex, 1, 64, tube);
  pclose(tube);
  return std::string(hex, lus);
}

TEST_F(ExecutionComplete, MemesOctetsQueLaVersionDeReference) {
  if (!plateforme_des_empreintes())
    GTEST_SKIP() << "the recorded digests belong to glibc's rand and exp on x86-64; this "
                    "platform's rand or exp differ, so its run prints other digits";
  const std::string console_fichier = normal->chemin("console.txt");
  ecrire_fichier(console_fichier, r_normal.sortie);
  EXPECT_EQ(sha256(console_fichier), EMPREINTE_CONSOLE);
  EXPECT_EQ(sha256(normal->chemin("trace.txt")), EMPREINTE_TRACE);
}

// Waits until the program's standard output holds `texte` or it ends.
static bool attendre_texte(ProcessusEnCours &p, const std::string &chemin, const std::string &texte,
                           size_t fois = 1) {
  for (;;) {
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
