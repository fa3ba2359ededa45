#include "rapport/ecriture.h"
#include "rapport/fichier_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed with the fixture.
class FichierTraceDansUnDossier : public ::testing::Test {
protected:
  void SetUp() override {
    std::string modele = (fs::temp_directory_path() / "cosinus-XXXXXX").string();
    if (mkdtemp(modele.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    dossier = modele;
  }
  void TearDown() override {
    std::error_code ignore;
    fs::remove_all(dossier, ignore);
  }
  std::string chemin(const std::string &nom) const {
    return (dossier / nom).string();
  }
  std::vector<std::string> noms() const {
    std::vector<std::string> resultat;
    for (const auto &entree : fs::directory_iterator(dossier))
      resultat.push_back(entree.path().filename().string());
    std::sort(resultat.begin(), resultat.end());
    return resultat;
  }
  static std::string lire(const std::string &chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream contenu;
    contenu << f.rdbuf();
    return contenu.str();
  }
  fs::path dossier;
};

// Ended without terminer, as when the run stops on an exception: the earlier file stays.
TEST_F(FichierTraceDansUnDossier, AbandonneeLaisseLAncienFichier) {
  std::ofstream(chemin("trace.txt")) << "earlier\n";
  {
    FichierTrace trace(chemin("trace.txt").c_str());
    std::ostream flux(&trace);
    flux << 0.5 << std::endl << "more" << std::endl;
    EXPECT_EQ(noms().size(), 2u) << "the new file is written beside the earlier one";
  }
  EXPECT_EQ(lire(chemin("trace.txt")), "earlier\n");
  EXPECT_EQ(noms(), std::vector<std::string>{"trace.txt"});
}

TEST_F(FichierTraceDansUnDossier, TermineeRemplaceLeFichier) {
  std::ofstream(chemin("trace.txt")) << "earlier, and longer than the new one\n";
  FichierTrace trace(chemin("trace.txt").c_str());
  std::ostream flux(&trace);
  flux << 0.5 << std::endl;
  EXPECT_EQ(lire(chemin("trace.txt")), "earlier, and longer than the new one\n");
  EXPECT_EQ(trace.terminer(), 0);
  EXPECT_EQ(lire(chemin("trace.txt")), "0.5\n");
  EXPECT_EQ(noms(), std::vector<std::string>{"trace.txt"});
}

// Every signal whose default action ends the process and that can be caught
// (signal(7): actions Term and Core), SIGXFSZ aside, which the run ignores; then the
// real-time signals, SIGRTMIN to SIGRTMAX.
static std::vector<int> signaux_de_fin() {
  std::vector<int> signaux = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS};
#ifdef SIGSTKFLT
  signaux.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  signaux.push_back(SIGPWR);
#endif
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; signal++)
    signaux.push_back(signal);
  return signaux;
}

// Whether the signal, at its default action, ends a process here at all: an emulator
// may keep some real-time signals for itself (qemu-user keeps the last two).
static bool signal_livrable(int signal) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(signal, SIG_DFL);
    prctl(PR_SET_DUMPABLE, 0);
    raise(signal);
    _exit(0);
  }
  int etat = 0;
  return waitpid(pid, &etat, 0) == pid && WIFSIGNALED(etat) && WTERMSIG(etat) == signal;
}

// A run ended by a signal while the new file is written: the new file is removed, the
// earlier one is as it was, and the run ends as that signal ends it.
TEST_F(FichierTraceDansUnDossier, SignalPendantLEcritureRetireLeNouveauFichier) {
  for (const int signal : signaux_de_fin()) {
    SCOPED_TRACE(std::to_string(signal) + " " + strsignal(signal));
    if (!signal_livrable(signal)) {
      // Only a real-time signal may be missing, and only under an emulator.
      EXPECT_GE(signal, SIGRTMIN) << "a standard signal that ends no process";
      std::printf("signal %d ends no process on this platform: not checked\n", signal);
      continue;
    }
    std::ofstream(chemin("trace.txt")) << "earlier\n";
    const pid_t pid = fork();
    if (pid == 0) {
      // The signal at its default action (a sanitizer catches the faults), and those of
      // action Core ending the child without a core file.
      std::signal(signal, SIG_DFL);
      prctl(PR_SET_DUMPABLE, 0);
      FichierTrace trace(chemin("trace.txt").c_str());
      std::ostream flux(&trace);
      flux << 0.5 << std::endl << "half a sweep" << std::endl;
      raise(signal);
      _exit(0);
    }
    int etat = 0;
    ASSERT_EQ(waitpid(pid, &etat, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(etat) && WTERMSIG(etat) == signal) << "status " << etat;
    EXPECT_EQ(lire(chemin("trace.txt")), "earlier\n");
    EXPECT_EQ(noms(), std::vector<std::string>{"trace.txt"});
  }
}

// Names that cannot be opened: each gives its reason at terminer and leaves nothing new.
TEST_F(FichierTraceDansUnDossier, EchecsDOuvertureSignales) {
  fs::create_symlink("boucle", chemin("boucle"));
  fs::create_symlink("absent/trace.txt", chemin("vers-un-dossier-absent"));
  mkfifo(chemin("fifo").c_str(), 0644);
  struct Cas {
    const char *nom;
    int erreur;
  };
  for (const Cas &c :
       {Cas{"boucle", ELOOP}, Cas{"vers-un-dossier-absent", ENOENT}, Cas{"fifo", ENXIO}}) {
    SCOPED_TRACE(c.nom);
    const auto debut = std::chrono::steady_clock::now();
    FichierTrace trace(chemin(c.nom).c_str());
    std::ostream flux(&trace);
    flux << 0.5 << std::endl;
    EXPECT_EQ(trace.terminer(), c.erreur);
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(5));
  }
  EXPECT_EQ(noms(), (std::vector<std::string>{"boucle", "fifo", "vers-un-dossier-absent"}));
}

// A pipe set non-blocking and read late: every byte arrives, in order.
TEST(EcrireTout, AttendQuUnTubeNonBloquantPleinSeVide) {
  int tube[2];
  ASSERT_EQ(pipe(tube), 0);
  ASSERT_EQ(fcntl(tube[1], F_SETFL, O_NONBLOCK), 0);
  std::string donnees;
  for (int n = 0; donnees.size() < (1u << 20); n++)
    donnees += std::to_string(n) + "\n";
  auto lecture = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string lu;
    char bloc[4096];
    for (ssize_t n; (n = read(tube[0], bloc, sizeof bloc)) > 0;)
      lu.append(bloc, static_cast<size_t>(n));
    return lu;
  });
  EXPECT_EQ(ecrire_tout(tube[1], donnees.data(), donnees.data() + donnees.size()), 0);
  close(tube[1]);
  EXPECT_TRUE(lecture.get() == donnees);
  close(tube[0]);
}

TEST(EcrireTout, UneVraieErreurEstRendue) {
  int tube[2];
  ASSERT_EQ(pipe(tube), 0);
  close(tube[0]);
  // Without a reader the write fails with EPIPE once SIGPIPE is ignored.
  struct sigaction ignorer = {}, avant;
  ignorer.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignorer, &avant);
  const char texte[] = "line\n";
  EXPECT_EQ(ecrire_tout(tube[1], texte, texte + 5), EPIPE);
  sigaction(SIGPIPE, &avant, nullptr);
  close(tube[1]);
  EXPECT_EQ(ecrire_tout(-1, texte, texte + 5), EBADF);
}
