/*
 * Starts the program in a child process under chosen conditions and collects its exit state and
 * output. executer prepares descriptors, command and environment, forks, lets lancer set up the
 * child, waits with attendre_au_plus, then gathers the output from a file or a reader thread.
 * ProcessusEnCours instead keeps a run open, with a pipe to its input, so that a test can write to
 * it, read from it or kill it. en_parallele spreads independent tasks over threads.
 */
#include "execution.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <grp.h>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

std::vector<std::string> entrees(const std::string &dossier) {
  std::vector<std::string> noms;
  for (const auto &entree : std::filesystem::directory_iterator(dossier))
    noms.push_back(entree.path().filename().string());
  // directory_iterator gives no fixed order; sorting lets callers compare the list directly.
  std::sort(noms.begin(), noms.end());
  return noms;
}

// Drops every supplementary group, then takes `utilisateur` as group and user id.
static bool devenir(int utilisateur) {
  // The user id goes last: once it is no longer root, the two group calls would be refused.
  return setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(utilisateur)) == 0 &&
         setuid(static_cast<uid_t>(utilisateur)) == 0;
}

// Sets both the soft and the hard limit of `ressource` to `octets`, unless it is -1.
static bool limiter(int ressource, long long octets) {
  // With the hard limit lowered too, an unprivileged program cannot raise the soft one again.
  const rlimit limite = {static_cast<rlim_t>(octets), static_cast<rlim_t>(octets)};
  return octets < 0 || setrlimit(ressource, &limite) == 0;
}

// The command that starts cosinus with l's arguments, ending in nullptr; it points into l.
// In a cross build the program runs under the emulator, as ctest runs the tests.
static std::vector<const char *> commande_de(const Lancement &l) {
#if defined(EMULATEUR)
  // execve starts the first element, so the emulator leads and the program becomes its argument.
  std::vector<const char *> commande = {EMULATEUR, COSINUS};
#else
  std::vector<const char *> commande = {COSINUS};
#endif
  for (const std::string &argument : l.arguments)
    commande.push_back(argument.c_str());
  commande.push_back(nullptr);
  return commande;
}

// In the child: standard streams redirected, working directory, umask, limits and user
// set, then the command made beforehand by commande_de. Only async-signal-safe calls: the
// test has threads.
[[noreturn]] static void lancer(const std::string &dossier, const Lancement &l,
                                const std::string &sortie, const std::string &erreurs,
                                const char *const commande[],
                                char *const environnement[] = environ) {
  const int fd_entree =
      l.descripteur_entree >= 0 ? l.descripteur_entree : open(l.entree.c_str(), O_RDONLY);
  const int fd_sortie = l.descripteur_sortie >= 0
                            ? l.descripteur_sortie
                            : open(sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int fd_erreurs = open(erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // dup2 leaves close-on-exec off on 0, 1 and 2, so pipe ends made with O_CLOEXEC survive as
  // standard streams while the originals close. chdir comes after the opens, so relative paths are
  // resolved from the test's working directory.
  if (fd_entree < 0 || fd_sortie < 0 || fd_erreurs < 0 || dup2(fd_entree, 0) < 0 ||
      dup2(fd_sortie, 1) < 0 || dup2(fd_erreurs, 2) < 0 || chdir(dossier.c_str()) != 0)
    _exit(127);
  // An ignored or blocked SIGPIPE survives execve, so both the action and the mask are set here
  // rather than inherited from the test.
  struct sigaction tube = {};
  tube.sa_handler = l.ignorer_sigpipe ? SIG_IGN : SIG_DFL;
  sigemptyset(&tube.sa_mask);
  sigset_t seul;
  sigemptyset(&seul);
  sigaddset(&seul, SIGPIPE);
  if (sigaction(SIGPIPE, &tube, nullptr) != 0 || sigprocmask(SIG_UNBLOCK, &seul, nullptr) != 0)
    _exit(127);
  // Set after the output files are opened, so their mode does not depend on masque.
  if (l.masque >= 0)
    umask(static_cast<mode_t>(l.masque));
  if (!limiter(RLIMIT_FSIZE, l.limite_fichier) || !limiter(RLIMIT_AS, l.limite_memoire) ||
      !limiter(RLIMIT_STACK, l.limite_pile))
    _exit(127);
  // The change of user follows the opens, chdir and the limits, which therefore still run with the
  // test's own rights.
  if (l.utilisateur >= 0 && !devenir(l.utilisateur))
    _exit(127);
  execve(commande[0], const_cast<char *const *>(commande), environnement);
  // Reached only if execve fails. _exit skips the exit handlers and stdio buffers that fork copied
  // from the test.
  _exit(127);
}

// Splits a wait status in two: exit code 3 gives statut 3 and signal 0, death by SIGKILL gives
// statut -1 and signal 9.
static void noter_etat(int etat, int *statut, int *signal) {
  *statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
  *signal = WIFSIGNALED(etat) ? WTERMSIG(etat) : 0;
}

// Waits for pid, killing it once `delai` seconds have gone by.
static void attendre_au_plus(pid_t pid, int delai, Resultat *r) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(delai);
  int etat = 0;
  for (;;) {
    const pid_t fini = waitpid(pid, &etat, WNOHANG);
    if (fini == pid)
      break;
    if (fini < 0 && errno != EINTR)
      throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > limite) {
      kill(pid, SIGKILL);
      // This blocking wait reaps the killed child; bloque then tells a timeout from a SIGKILL sent
      // by someone else.
      waitpid(pid, &etat, 0);
      r->bloque = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  noter_etat(etat, &r->statut, &r->signal);
}

// A new pseudo-terminal: its controlling side and the terminal side.
static bool ouvrir_terminal(int *maitre, int *esclave) {
  *maitre = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (*maitre < 0)
    return false;
  // Stays null if grantpt, unlockpt or ptsname fails, so one test below covers those failures and
  // a failed open.
  const char *nom = nullptr;
  if (grantpt(*maitre) == 0 && unlockpt(*maitre) == 0 && (nom = ptsname(*maitre)) != nullptr)
    *esclave = open(nom, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (nom == nullptr || *esclave < 0) {
    close(*maitre);
    return false;
  }
  return true;
}

// Opens a terminal pair and closes it again, so a caller can learn beforehand whether
// entree_terminal can work here.
bool terminal_possible() {
  int maitre = -1, esclave = -1;
  if (!ouvrir_terminal(&maitre, &esclave))
    return false;
  close(esclave);
  close(maitre);
  return true;
}

// Reads the pipe to its end, late and with pauses, so that the writer finds it full
// again and again: first after a fifth of a second, then after every mebibyte.
static std::string lire_lentement(int tube) {
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::string lu;
  char bloc[65536];
  size_t depuis_pause = 0;
  for (;;) {
    const ssize_t n = read(tube, bloc, sizeof bloc);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    lu.append(bloc, static_cast<size_t>(n));
    // Bytes are counted, not reads, since a read may return less than the block; 16 full blocks of
    // 65536 make one mebibyte.
    depuis_pause += static_cast<size_t>(n);
    if (depuis_pause >= (1u << 20)) {
      depuis_pause = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return lu;
}

// Reads the pipe up to its nombre-th newline, or its end, then closes it: the reader gone.
static std::string lire_lignes_puis_fermer(int tube, int nombre) {
  std::string lu;
  char bloc[4096];
  int lignes = 0;
  // With nombre = 0 nothing is read and the pipe is closed at once.
  while (lignes < nombre) {
    const ssize_t n = read(tube, bloc, sizeof bloc);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    // Bytes after the last wanted newline are dropped: for nombre = 1, a block "a\nb\n" adds only
    // "a\n".
    for (ssize_t k = 0; k < n && lignes < nombre; k++) {
      lu += bloc[k];
      lignes += bloc[k] == '\n' ? 1 : 0;
    }
  }
  close(tube);
  return lu;
}

// Blocks until the program has ended or been killed after l.delai seconds. r.sortie is filled from
// the capture file or a pipe; when the caller names a file or descriptor, the output stays there.
Resultat executer(const DossierTemporaire &dossier, const Lancement &lancement) {
  // Beside the folder, not in it, so that a listing of the folder does not show the captures.
  const std::string capture = dossier.racine() + ".stdout";
  const std::string erreurs = dossier.racine() + ".stderr";
  // A copy, because the descriptors opened below are written into it.
  Lancement l = lancement;
  const bool en_tube = l.sortie_non_bloquante || l.lignes_puis_fermer >= 0;
  const bool capturer = l.sortie.empty() && l.descripteur_sortie < 0 && !en_tube;

  int maitre = -1, esclave = -1;
  if (l.entree_terminal) {
    if (!ouvrir_terminal(&maitre, &esclave))
      throw std::runtime_error("no pseudo-terminal");
    // Typed ahead: the terminal keeps it until the program reads.
    if (write(maitre, l.frappe.data(), l.frappe.size()) != static_cast<ssize_t>(l.frappe.size()))
      throw std::runtime_error("typing on the pseudo-terminal failed");
    l.descripteur_entree = esclave;
  }
  int tube[2] = {-1, -1};
  std::future<std::string> lecture;
  if (l.sortie_non_bloquante) {
    // O_NONBLOCK goes on the writing end alone: the program's writes fail with EAGAIN when the
    // pipe is full, while the reader still blocks.
    if (pipe2(tube, O_CLOEXEC) != 0 || fcntl(tube[1], F_SETFL, O_NONBLOCK) != 0)
      throw std::runtime_error("pipe failed");
    l.descripteur_sortie = tube[1];
    lecture = std::async(std::launch::async, lire_lentement, tube[0]);
  } else if (l.lignes_puis_fermer >= 0) {
    if (pipe2(tube, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    l.descripteur_sortie = tube[1];
    // Read on another thread because this one waits for the child: left unread, a full pipe would
    // hold the program until the delay ran out.
    lecture =
        std::async(std::launch::async, lire_lignes_puis_fermer, tube[0], l.lignes_puis_fermer);
  }

  // The run's command and environment, made before the fork: the child may not allocate.
  const std::vector<const char *> commande = commande_de(l);
  std::vector<char *> environnement;
  for (char **v = environ; *v != nullptr; v++)
    environnement.push_back(*v);
  for (const std::string &v : l.environnement)
    environnement.push_back(const_cast<char *>(v.c_str()));
  environnement.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0)
    lancer(dossier.racine(), l, capturer ? capture : l.sortie, erreurs, commande.data(),
           environnement.data());
  // The child holds its own copies: the reader sees the end of the pipe when it ends.
  if (esclave >= 0)
    close(esclave);
  if (tube[1] >= 0)
    close(tube[1]);

  Resultat r;
  attendre_au_plus(pid, l.delai, &r);
  // Kept open until the child has ended; closing it sooner would hang up the terminal the program
  // reads from.
  if (maitre >= 0)
    close(maitre);
  if (l.sortie_non_bloquante) {
    // get waits for the reader to reach the end of the pipe; only then can its descriptor be
    // closed.
    r.sortie = lecture.get();
    close(tube[0]);
  } else if (l.lignes_puis_fermer >= 0) {
    r.sortie = lecture.get(); // the reader closed its end
  } else if (capturer) {
    r.sortie = lire_fichier(capture);
  }
  r.erreurs = lire_fichier(erreurs);
  std::remove(capture.c_str());
  std::remove(erreurs.c_str());
  return r;
}

Resultat executer_vers(const DossierTemporaire &dossier, int sortie) {
  Lancement l;
  l.descripteur_sortie = sortie;
  return executer(dossier, l);
}

Resultat executer(const DossierTemporaire &dossier, const std::string &entree,
                  const std::string &sortie) {
  Lancement l;
  l.entree = entree;
  l.sortie = sortie;
  return executer(dossier, l);
}

// Tried in a child, because a process that gives up root this way cannot take it back. Without
// root the answer is false, as devenir needs it. X_OK on the folder means that the user may enter
// it.
bool executable_par(int utilisateur, const DossierTemporaire &dossier) {
  if (geteuid() != 0)
    return false;
  const pid_t pid = fork();
  if (pid == 0)
    _exit(devenir(utilisateur) && access(COSINUS, X_OK) == 0 &&
                  access(dossier.racine().c_str(), X_OK) == 0
              ? 0
              : 1);
  int etat = 0;
  waitpid(pid, &etat, 0);
  return WIFEXITED(etat) && WEXITSTATUS(etat) == 0;
}

// Each worker takes the next index from an atomic counter, so no task runs twice and a long one
// does not hold up the rest. Three tasks with a_la_fois = 8 start three threads; a_la_fois = 0
// still starts one. A task that throws does not stop the others.
void en_parallele(const std::vector<std::function<void()>> &taches, unsigned a_la_fois) {
  std::atomic<size_t> suivante{0};
  std::exception_ptr premiere_exception;
  std::mutex garde;
  std::vector<std::thread> ouvriers;
  for (unsigned n = 0; n < std::max(1u, a_la_fois) && n < taches.size(); n++)
    ouvriers.emplace_back([&] {
      for (size_t t; (t = suivante++) < taches.size();) {
        try {
          taches[t]();
        } catch (...) {
          const std::lock_guard<std::mutex> verrou(garde);
          if (!premiere_exception)
            premiere_exception = std::current_exception();
        }
      }
    });
  for (std::thread &ouvrier : ouvriers)
    ouvrier.join();
  // Rethrown only after every join, since destroying a joinable thread ends the process.
  if (premiere_exception)
    std::rethrow_exception(premiere_exception);
}

ProcessusEnCours::ProcessusEnCours(const DossierTemporaire &dossier,
                                   const std::string &fichier_sortie) {
  int tube[2];
  // O_CLOEXEC keeps the writing end out of the started program, which would otherwise hold its own
  // input open and never see its end.
  if (pipe2(tube, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  Lancement l;
  l.descripteur_entree = tube[0];
  l.sortie = fichier_sortie;
  const std::string erreurs = fichier_sortie + ".stderr";
  const std::vector<const char *> commande = commande_de(l);
  pid_ = fork();
  if (pid_ == 0)
    lancer(dossier.racine(), l, fichier_sortie, erreurs, commande.data());
  close(tube[0]);
  tube_ = tube[1];
}

// Like the other constructor, but the output goes to a pipe that lire reads, and the errors to the
// file named by en_tube.
ProcessusEnCours::ProcessusEnCours(const DossierTemporaire &dossier, const SortieEnTube &en_tube) {
  int tube[2], sortie[2];
  if (pipe2(tube, O_CLOEXEC) != 0 || pipe2(sortie, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  Lancement l;
  l.descripteur_entree = tube[0];
  l.descripteur_sortie = sortie[1];
  const std::vector<const char *> commande = commande_de(l);
  pid_ = fork();
  if (pid_ == 0)
    lancer(dossier.racine(), l, "", en_tube.fichier_erreurs, commande.data());
  close(tube[0]);
  // While this copy stayed open, lire would block instead of seeing the end of the output.
  close(sortie[1]);
  tube_ = tube[1];
  sortie_ = sortie[0];
}

// The program is killed and reaped before the pipes close, so closing them cannot give it an end
// of input to act on.
ProcessusEnCours::~ProcessusEnCours() {
  if (!fini_)
    tuer();
  if (tube_ >= 0)
    close(tube_);
  if (sortie_ >= 0)
    close(sortie_);
}

void ProcessusEnCours::ecrire(const std::string &texte) {
  // A partial write counts as a failure; the rest is not retried.
  if (write(tube_, texte.data(), texte.size()) != static_cast<ssize_t>(texte.size()))
    throw std::runtime_error("write to the program's input failed");
}

// Replaces *bloc with whatever one read returns, which need not end at a line. At the end of the
// output or on an error it returns false and leaves *bloc as it was.
bool ProcessusEnCours::lire(std::string *bloc) {
  char octets[65536];
  for (;;) {
    const ssize_t lus = read(sortie_, octets, sizeof octets);
    if (lus > 0) {
      bloc->assign(octets, static_cast<size_t>(lus));
      return true;
    }
    if (lus == 0 || errno != EINTR)
      return false;
  }
}

// Records the end once. After the wait the system may give the pid to another process, so fini_
// keeps the other methods from waiting for it or killing it again.
void ProcessusEnCours::noter_fin(int etat) {
  fini_ = true;
  int signal = 0;
  noter_etat(etat, &statut_, &signal);
}

bool ProcessusEnCours::en_cours() {
  if (fini_)
    return false;
  int etat = 0;
  // waitpid returns 0 while the program runs; once it has ended, this call also reaps it, and
  // attendre then returns the stored status.
  if (waitpid(pid_, &etat, WNOHANG) == pid_)
    noter_fin(etat);
  return !fini_;
}

// Has no time limit. The result is the exit code, or -1 if a signal ended the program; later calls
// return it again.
int ProcessusEnCours::attendre() {
  if (!fini_) {
    int etat = 0;
    waitpid(pid_, &etat, 0);
    noter_fin(etat);
  }
  return statut_;
}

void ProcessusEnCours::tuer() {
  if (!fini_) {
    kill(pid_, SIGKILL);
    // kill only sends the signal; waiting here means the program is gone when tuer returns.
    attendre();
  }
}
