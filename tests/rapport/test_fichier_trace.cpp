#include "dossier_temporaire.h"
#include "fichiers_texte.h"
#include "rapport/ecriture.h"
#include "rapport/fichier_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <ostream>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed with the fixture.
class FichierTraceDansUnDossier : public ::testing::Test {
protected:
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
  DossierTemporaire temporaire;
  const fs::path dossier{temporaire.racine()};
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
  EXPECT_EQ(lire_fichier(chemin("trace.txt")), "earlier\n");
  EXPECT_EQ(noms(), std::vector<std::string>{"trace.txt"});
}

TEST_F(FichierTraceDansUnDossier, TermineeRemplaceLeFichier) {
  std::ofstream(chemin("trace.txt")) << "earlier, and longer than the new one\n";
  FichierTrace trace(chemin("trace.txt").c_str());
  std::ostream flux(&trace);
  flux << 0.5 << std::endl;
  EXPECT_EQ(lire_fichier(chemin("trace.txt")), "earlier, and longer than the new one\n");
  EXPECT_EQ(trace.terminer(), 0);
  EXPECT_EQ(lire_fichier(chemin("trace.txt")), "0.5\n");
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
    EXPECT_EQ(lire_fichier(chemin("trace.txt")), "earlier\n");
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

// A file's access ACL as its extended attribute holds it, or "" where it has none.
static std::string acl_de(const std::string &chemin) {
  char acl[1024];
  const ssize_t taille = getxattr(chemin.c_str(), "system.posix_acl_access", acl, sizeof acl);
  return taille < 0 ? std::string() : std::string(acl, static_cast<size_t>(taille));
}

// An ACL in the form the kernel stores it: a version, then (tag, permissions, id) for
// each entry in tag order.
static std::string acl(std::initializer_list<std::array<uint32_t, 3>> entrees) {
  std::string octets;
  auto ajouter = [&](uint32_t valeur, int taille) {
    for (int n = 0; n < taille; n++)
      octets += static_cast<char>(valeur >> (8 * n) & 0xff);
  };
  ajouter(2, 4);
  for (const auto &e : entrees) {
    ajouter(e[0], 2);
    ajouter(e[1], 2);
    ajouter(e[2], 4);
  }
  return octets;
}
// Exit codes of the children of the tests below, beside terminer's answers.
constexpr int IMPOSSIBLE_ICI = 200, ANCIEN_CHANGE = 201, AUTRE_FICHIER = 202;

constexpr uint32_t ACL_PROPRIETAIRE = 1, ACL_UTILISATEUR = 2, ACL_GROUPE = 4, ACL_MASQUE = 0x10,
                   ACL_AUTRES = 0x20, SANS_ID = 0xffffffff, PERSONNE = 65534;

// The earlier file's owner, group, permission bits and access ACL go to the new one,
// which grants nothing more: an ACL for another user (whose mask is not the group's
// access), or none where the folder's default ACL would give the new file one.
TEST_F(FichierTraceDansUnDossier, DroitsDeLAncienFichierGardes) {
  struct Cas {
    const char *nom;
    std::string acl_dossier; // default ACL of the folder
    std::string acl_avant;   // access ACL of the earlier trace.txt
    int proprietaire;        // owner and group given to it, -1: the test's own
  };
  const std::string rw_personne = acl({{ACL_PROPRIETAIRE, 6, SANS_ID},
                                       {ACL_UTILISATEUR, 6, PERSONNE},
                                       {ACL_GROUPE, 0, SANS_ID},
                                       {ACL_MASQUE, 6, SANS_ID},
                                       {ACL_AUTRES, 0, SANS_ID}});
  const std::string rwx_personne = acl({{ACL_PROPRIETAIRE, 7, SANS_ID},
                                        {ACL_UTILISATEUR, 7, PERSONNE},
                                        {ACL_GROUPE, 5, SANS_ID},
                                        {ACL_MASQUE, 7, SANS_ID},
                                        {ACL_AUTRES, 5, SANS_ID}});
  const bool root = geteuid() == 0;
  for (const Cas &c :
       {Cas{"an ACL for user nobody on a 0600 trace", "", rw_personne, -1},
        Cas{"the same, another user's trace replaced by root", "", rw_personne, root ? 1234 : -1},
        Cas{"no ACL, in a folder whose default ACL grants nobody rwx", rwx_personne, "", -1}}) {
    SCOPED_TRACE(c.nom);
    const std::string sous_dossier = chemin(std::to_string(noms().size()));
    fs::create_directory(sous_dossier);
    const std::string nom = sous_dossier + "/trace.txt";
    if (!c.acl_dossier.empty() && setxattr(sous_dossier.c_str(), "system.posix_acl_default",
                                           c.acl_dossier.data(), c.acl_dossier.size(), 0) != 0) {
      std::printf("no ACL on this file system (%s): not checked\n", std::strerror(errno));
      continue;
    }
    std::ofstream(nom) << "earlier\n";
    ASSERT_EQ(chmod(nom.c_str(), 0600), 0);
    if (c.acl_avant.empty()) {
      removexattr(nom.c_str(), "system.posix_acl_access");
    } else if (setxattr(nom.c_str(), "system.posix_acl_access", c.acl_avant.data(),
                        c.acl_avant.size(), 0) != 0) {
      std::printf("no ACL on this file system (%s): not checked\n", std::strerror(errno));
      continue;
    }
    if (c.proprietaire >= 0) {
      ASSERT_EQ(chown(nom.c_str(), c.proprietaire, c.proprietaire), 0);
    }
    struct stat avant, apres;
    ASSERT_EQ(stat(nom.c_str(), &avant), 0);
    const std::string acl_avant = acl_de(nom);
    EXPECT_EQ(acl_avant, c.acl_avant);

    FichierTrace trace(nom.c_str());
    std::ostream(&trace) << 0.5 << std::endl;
    ASSERT_EQ(trace.terminer(), 0);
    ASSERT_EQ(lire_fichier(nom), "0.5\n");
    ASSERT_EQ(stat(nom.c_str(), &apres), 0);
    EXPECT_NE(apres.st_ino, avant.st_ino) << "written in place, not replaced";
    EXPECT_EQ(apres.st_uid, avant.st_uid);
    EXPECT_EQ(apres.st_gid, avant.st_gid);
    EXPECT_EQ(apres.st_mode, avant.st_mode);
    EXPECT_TRUE(acl_de(nom) == acl_avant);
  }
  if (geteuid() != 0)
    std::printf("another user's trace needs the tests to run as root: its owner not checked\n");
}

// Another user's trace that the run may write, in a folder where it may make files: the
// new file could not be given that owner, and would give the run more than writing, so
// the trace is written in place, owner and bits kept.
TEST_F(FichierTraceDansUnDossier, ProprietaireQueLeRunNePeutDonnerEcritureSurPlace) {
  if (geteuid() != 0)
    GTEST_SKIP() << "a trace of another user needs the tests to run as root";
  ASSERT_EQ(chmod(dossier.c_str(), 0777), 0);
  std::ofstream(chemin("trace.txt")) << "earlier, and longer than the new one\n";
  ASSERT_EQ(chmod(chemin("trace.txt").c_str(), 0666), 0);
  struct stat avant, apres;
  ASSERT_EQ(stat(chemin("trace.txt").c_str(), &avant), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(PERSONNE) != 0 || setuid(PERSONNE) != 0)
      _exit(IMPOSSIBLE_ICI);
    FichierTrace trace(chemin("trace.txt").c_str());
    std::ostream(&trace) << 0.5 << std::endl;
    _exit(trace.terminer());
  }
  int etat = 0;
  ASSERT_EQ(waitpid(pid, &etat, 0), pid);
  ASSERT_TRUE(WIFEXITED(etat)) << "status " << etat;
  ASSERT_NE(WEXITSTATUS(etat), IMPOSSIBLE_ICI) << "cannot run as user " << PERSONNE;
  EXPECT_EQ(WEXITSTATUS(etat), 0) << std::strerror(WEXITSTATUS(etat));
  EXPECT_EQ(lire_fichier(chemin("trace.txt")), "0.5\n");
  ASSERT_EQ(stat(chemin("trace.txt").c_str(), &apres), 0);
  EXPECT_EQ(apres.st_ino, avant.st_ino) << "replaced, not written in place";
  EXPECT_EQ(apres.st_uid, avant.st_uid);
  EXPECT_EQ(apres.st_mode, avant.st_mode);
  EXPECT_EQ(noms(), std::vector<std::string>{"trace.txt"});
}

// A new file that cannot be made for want of room, or of a name, is the trace's failure:
// the earlier file is kept whole, not written in place. Each case runs in a child of its
// own (the tmpfs in a mount namespace of its own), which exits with terminer's answer
// once it has found the earlier file whole and alone, or with one of the codes above.
TEST_F(FichierTraceDansUnDossier, NouveauFichierImpossibleAncienGarde) {
  struct Cas {
    const char *nom;
    std::function<bool(const std::string &dossier)> preparer; // false: impossible here
    std::string fichier;                                      // the trace's name in dossier
    int erreur;
  };
  const std::string long_nom(250, 't'); // room for the name, not for seven more characters
  for (const Cas &c :
       {Cas{"no inode left for the new file (a tmpfs of two inodes, the earlier trace's one)",
            [](const std::string &d) {
              return unshare(CLONE_NEWNS) == 0 &&
                     mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                     mount("cosinus", d.c_str(), "tmpfs", 0, "size=64k,nr_inodes=2") == 0;
            },
            "trace.txt", ENOSPC},
        Cas{"the new file's name longer than the system allows",
            [](const std::string &) { return true; }, long_nom, ENAMETOOLONG}}) {
    SCOPED_TRACE(c.nom);
    const std::string sous_dossier = chemin(std::to_string(noms().size()));
    fs::create_directory(sous_dossier);
    const std::string nom = sous_dossier + "/" + c.fichier;
    const pid_t pid = fork();
    if (pid == 0) {
      if (!c.preparer(sous_dossier))
        _exit(IMPOSSIBLE_ICI);
      std::ofstream(nom) << "earlier\n";
      FichierTrace trace(nom.c_str());
      std::ostream(&trace) << 0.5 << std::endl << "the sweep" << std::endl;
      const int erreur = trace.terminer();
      if (lire_fichier(nom) != "earlier\n")
        _exit(ANCIEN_CHANGE);
      if (std::distance(fs::directory_iterator(sous_dossier), fs::directory_iterator()) != 1)
        _exit(AUTRE_FICHIER);
      _exit(erreur);
    }
    int etat = 0;
    ASSERT_EQ(waitpid(pid, &etat, 0), pid);
    ASSERT_TRUE(WIFEXITED(etat)) << "status " << etat;
    if (WEXITSTATUS(etat) == IMPOSSIBLE_ICI) {
      std::printf("%s: cannot be set up here (no mount namespace): not checked\n", c.nom);
      continue;
    }
    EXPECT_NE(WEXITSTATUS(etat), ANCIEN_CHANGE) << "the earlier trace was written over";
    EXPECT_NE(WEXITSTATUS(etat), AUTRE_FICHIER) << "a file was left beside the trace";
    EXPECT_EQ(WEXITSTATUS(etat), c.erreur) << std::strerror(WEXITSTATUS(etat));
  }
}

// Links in a sticky folder open to all, run by root (as the system's temporary folder
// with a link planted by another user): followed only where the link is root's own or
// the folder owner's, as the system's fs.protected_symlinks rule has it, whatever the
// system's setting; otherwise the failure "Permission denied" and nothing written.
TEST_F(FichierTraceDansUnDossier, LienDUnAutreDansUnDossierCollantNonSuivi) {
  if (geteuid() != 0)
    GTEST_SKIP() << "links of another user need the tests to run as root";
  struct Cas {
    const char *nom;
    uid_t proprietaire_lien;
    uid_t proprietaire_dossier;
    int erreur;
  };
  for (const Cas &c : {Cas{"a link of another user", PERSONNE, 0, EACCES},
                       Cas{"a link of the folder's owner", PERSONNE, PERSONNE, 0},
                       Cas{"the run's own link", 0, PERSONNE, 0}}) {
    SCOPED_TRACE(c.nom);
    const std::string collant = chemin("collant");
    fs::create_directory(collant);
    ASSERT_EQ(chmod(collant.c_str(), 01777), 0);
    ASSERT_EQ(chown(collant.c_str(), c.proprietaire_dossier, c.proprietaire_dossier), 0);
    std::ofstream(chemin("de-root")) << "root's own\n";
    ASSERT_EQ(chmod(chemin("de-root").c_str(), 0600), 0);
    fs::create_symlink("../de-root", collant + "/trace.txt");
    ASSERT_EQ(lchown((collant + "/trace.txt").c_str(), c.proprietaire_lien, c.proprietaire_lien),
              0);
    FichierTrace trace((collant + "/trace.txt").c_str());
    std::ostream(&trace) << 0.5 << std::endl;
    EXPECT_EQ(trace.terminer(), c.erreur) << std::strerror(c.erreur);
    EXPECT_EQ(lire_fichier(chemin("de-root")), c.erreur == 0 ? "0.5\n" : "root's own\n");
    EXPECT_EQ(noms(), (std::vector<std::string>{"collant", "de-root"}));
    EXPECT_TRUE(fs::is_symlink(collant + "/trace.txt"));
    fs::remove_all(collant);
  }
}

// The hook that the trace file calls between the checks of its name and its open, set
// here alone (in children of the tests), and the swap it makes there: echange_de renamed
// over echange_vers, as another user's rename in a shared folder would do, with root's
// rights where the child runs as root.
extern void (*crochet_avant_ouverture)();
static std::string echange_de, echange_vers;
static void echanger() {
  const uid_t moi = geteuid();
  const bool root = getuid() == 0;
  if ((root && seteuid(0) != 0) || rename(echange_de.c_str(), echange_vers.c_str()) != 0 ||
      (root && seteuid(moi) != 0))
    _exit(IMPOSSIBLE_ICI);
}

// A name swapped between its checks and its open, as another user of a shared folder
// could swap it (renameat2 RENAME_EXCHANGE in a loop), for a link to a file of the
// run's user or for another name of that file: the failure "Permission denied", that file
// keeps every byte, and nothing is left beside. As root, also as in a sticky folder open
// to all: another user's file that the run's user may write but not replace, so written
// in place. Each case runs in a child, which exits with terminer's answer.
TEST_F(FichierTraceDansUnDossier, NomEchangeApresLesVerificationsRefuse) {
  struct Cas {
    const char *nom;
    bool fifo;  // trace.txt a fifo with a reader, or a regular file
    bool lien;  // swapped for a symbolic link to the file, or for a hard link
    bool autre; // trace.txt user AUTRE's 0666 file in a sticky folder, the run user PERSONNE's
  };
  constexpr uid_t AUTRE = 12345;
  const std::string victime = chemin("victime.txt"), commun = chemin("commun");
  const std::string contenu = "the run's user's own file\n";
  echange_de = commun + "/echange";
  echange_vers = commun + "/trace.txt";
  for (const Cas &c :
       {Cas{"a fifo with a reader, swapped for a link", true, true, false},
        Cas{"a fifo with a reader, swapped for a hard link", true, false, false},
        Cas{"the run's own trace, swapped for a link", false, true, false},
        Cas{"the run's own trace, swapped for a hard link", false, false, false},
        Cas{"another user's trace in a sticky folder, swapped for a link", false, true, true},
        Cas{"another user's trace in a sticky folder, swapped for a hard link", false, false,
            true}}) {
    SCOPED_TRACE(c.nom);
    if (c.autre && geteuid() != 0) {
      std::printf("%s: needs the tests to run as root, not checked\n", c.nom);
      continue;
    }
    fs::create_directory(commun);
    std::ofstream(victime) << contenu;
    ASSERT_EQ(chmod(victime.c_str(), 0600), 0);
    if (c.fifo) {
      ASSERT_EQ(mkfifo(echange_vers.c_str(), 0644), 0);
    } else {
      std::ofstream(echange_vers) << "earlier\n";
    }
    if (c.lien) {
      fs::create_symlink("../victime.txt", echange_de);
    } else {
      fs::create_hard_link(victime, echange_de);
    }
    if (c.autre) {
      ASSERT_EQ(chmod(dossier.c_str(), 0755), 0);
      ASSERT_EQ(chmod(commun.c_str(), 01777), 0);
      ASSERT_EQ(chmod(echange_vers.c_str(), 0666), 0);
      ASSERT_EQ(chown(echange_vers.c_str(), AUTRE, AUTRE), 0);
      ASSERT_EQ(lchown(echange_de.c_str(), AUTRE, AUTRE), 0);
      ASSERT_EQ(chown(victime.c_str(), PERSONNE, PERSONNE), 0);
    }
    const pid_t pid = fork();
    if (pid == 0) {
      const int lecture = c.fifo ? open(echange_vers.c_str(), O_RDONLY | O_NONBLOCK) : 0;
      if (lecture < 0 || (c.autre && (setegid(PERSONNE) != 0 || seteuid(PERSONNE) != 0)))
        _exit(IMPOSSIBLE_ICI);
      crochet_avant_ouverture = echanger;
      FichierTrace trace(echange_vers.c_str());
      std::ostream(&trace) << 0.5 << std::endl;
      _exit(trace.terminer());
    }
    int etat = 0;
    ASSERT_EQ(waitpid(pid, &etat, 0), pid);
    ASSERT_TRUE(WIFEXITED(etat)) << "status " << etat;
    ASSERT_NE(WEXITSTATUS(etat), IMPOSSIBLE_ICI) << "the swap or the user could not be made";
    EXPECT_EQ(WEXITSTATUS(etat), EACCES) << std::strerror(WEXITSTATUS(etat));
    EXPECT_EQ(lire_fichier(victime), contenu);
    EXPECT_EQ(fs::is_symlink(echange_vers), c.lien);
    EXPECT_EQ(std::distance(fs::directory_iterator(commun), fs::directory_iterator()), 1);
    fs::remove_all(commun);
  }
}

// Standard error made trace.txt between the checks of the name and its open (the hook
// points descriptor 2 there): what is opened is compared with the standard streams again,
// and the trace is refused, trace.txt as it was. In a child, which exits with 0 for that
// refusal.
static int vers_l_erreur = -1;
static void detourner_l_erreur() {
  if (dup2(vers_l_erreur, STDERR_FILENO) < 0)
    _exit(IMPOSSIBLE_ICI);
}
TEST_F(FichierTraceDansUnDossier, ErreurStandardDevenueLaTraceApresLesVerificationsRefusee) {
  std::ofstream(chemin("trace.txt")) << "earlier\n";
  const pid_t pid = fork();
  if (pid == 0) {
    vers_l_erreur = open(chemin("trace.txt").c_str(), O_WRONLY | O_APPEND);
    if (vers_l_erreur < 0)
      _exit(IMPOSSIBLE_ICI);
    crochet_avant_ouverture = detourner_l_erreur;
    FichierTrace trace(chemin("trace.txt").c_str());
    std::ostream(&trace) << 0.5 << std::endl;
    _exit(trace.terminer() == TRACE_EST_L_ERREUR ? 0 : AUTRE_FICHIER);
  }
  int etat = 0;
  ASSERT_EQ(waitpid(pid, &etat, 0), pid);
  ASSERT_TRUE(WIFEXITED(etat)) << "status " << etat;
  ASSERT_NE(WEXITSTATUS(etat), IMPOSSIBLE_ICI);
  EXPECT_EQ(WEXITSTATUS(etat), 0) << "not refused as the file of standard error";
  EXPECT_EQ(lire_fichier(chemin("trace.txt")), "earlier\n");
  EXPECT_EQ(noms(), std::vector<std::string>{"trace.txt"});
}

// Descriptor n of the test pointed elsewhere for a scope, then put back (or closed, where
// it was not open).
class FluxDetourne {
public:
  FluxDetourne(int n, int vers) : n_(n), sauve_(dup(n)) {
    dup2(vers, n);
  }
  ~FluxDetourne() {
    if (sauve_ >= 0) {
      dup2(sauve_, n_);
      close(sauve_);
    } else {
      close(n_);
    }
  }
  FluxDetourne(const FluxDetourne &) = delete;
  FluxDetourne &operator=(const FluxDetourne &) = delete;

private:
  int n_, sauve_;
};

// A trace named fichier written while each descriptor of flux is trace.txt (opened for
// appending) or, with tube, the writing end of a pipe. A folder of the test holds
// trace.txt ("earlier"), a hard link "autre-nom" to it, and links to /dev/stdout,
// /dev/stderr, /proc/self/fd/2 and /proc/self/fd/9.
class FichierTraceEtFluxStandards : public FichierTraceDansUnDossier {
protected:
  struct Cas {
    const char *nom;
    const char *fichier;   // the trace's name in the folder, or an absolute one
    std::vector<int> flux; // the descriptors that are trace.txt, or the pipe
    bool tube;
    int erreur;
  };

  void SetUp() override {
    std::ofstream(chemin("trace.txt")) << "earlier\n";
    fs::create_hard_link(chemin("trace.txt"), chemin("autre-nom"));
    fs::create_symlink("/dev/stdout", chemin("vers-stdout"));
    fs::create_symlink("/dev/stderr", chemin("vers-stderr"));
    fs::create_symlink("/proc/self/fd/2", chemin("vers-fd-2"));
    fs::create_symlink("/proc/self/fd/9", chemin("vers-fd-9"));
  }

  // Runs each case: terminer's answer, what the pipe got, and nothing else changed.
  void verifier(std::initializer_list<Cas> cas) {
    const std::vector<std::string> avant = noms();
    for (const Cas &c : cas) {
      SCOPED_TRACE(c.nom);
      int tube[2];
      ASSERT_EQ(pipe2(tube, O_NONBLOCK), 0);
      const int flux = c.tube ? tube[1] : open(chemin("trace.txt").c_str(), O_WRONLY | O_APPEND);
      const std::string nom = c.fichier[0] == '/' ? c.fichier : chemin(c.fichier);
      int erreur;
      {
        std::vector<std::unique_ptr<FluxDetourne>> detournes;
        for (const int n : c.flux)
          detournes.push_back(std::make_unique<FluxDetourne>(n, flux));
        FichierTrace trace(nom.c_str());
        std::ostream(&trace) << 0.5 << std::endl;
        erreur = trace.terminer();
      }
      char lu[64];
      const ssize_t n = read(tube[0], lu, sizeof lu);
      const std::string dans_le_tube = n > 0 ? std::string(lu, static_cast<size_t>(n)) : "";
      close(tube[0]);
      close(tube[1]);
      if (!c.tube)
        close(flux);
      EXPECT_EQ(erreur, c.erreur) << raison_trace(erreur);
      EXPECT_EQ(dans_le_tube, c.erreur == 0 ? "0.5\n" : "");
      EXPECT_EQ(lire_fichier(chemin("trace.txt")), "earlier\n");
      EXPECT_EQ(noms(), avant);
    }
  }
};

// The run's own standard output, reached by any name, is not written (the trace would
// replace the console's lines or mix into them); another stream with no name, reached
// by a link, is written through.
TEST_F(FichierTraceEtFluxStandards, SortieStandardJamaisEcrite) {
  verifier(
      {Cas{"standard output trace.txt itself", "trace.txt", {1}, false, TRACE_EST_LA_SORTIE},
       Cas{"standard output trace.txt, by another name",
           "autre-nom",
           {1},
           false,
           TRACE_EST_LA_SORTIE},
       Cas{"a link to /dev/stdout, standard output trace.txt",
           "vers-stdout",
           {1},
           false,
           TRACE_EST_LA_SORTIE},
       Cas{"a link to /dev/stdout, standard output a pipe",
           "vers-stdout",
           {1},
           true,
           TRACE_EST_LA_SORTIE},
       Cas{"a link to /proc/self/fd/9, a pipe of no standard stream", "vers-fd-9", {9}, true, 0}});
  EXPECT_EQ(std::string(raison_trace(TRACE_EST_LA_SORTIE)),
            "the same file as standard output; nothing written");
}

// The file of the run's standard error, reached by any name, is not written either: it
// holds the failure lines, the one that says so among them, which would be lost with
// the earlier lines. Where standard output is that same file, that is the answer.
TEST_F(FichierTraceEtFluxStandards, ErreurStandardJamaisEcrite) {
  verifier({Cas{"standard error trace.txt itself", "trace.txt", {2}, false, TRACE_EST_L_ERREUR},
            Cas{"standard error trace.txt, by another name",
                "autre-nom",
                {2},
                false,
                TRACE_EST_L_ERREUR},
            Cas{"a link to /dev/stderr, standard error trace.txt",
                "vers-stderr",
                {2},
                false,
                TRACE_EST_L_ERREUR},
            Cas{"a link to /proc/self/fd/2, standard error trace.txt",
                "vers-fd-2",
                {2},
                false,
                TRACE_EST_L_ERREUR},
            Cas{"/proc/self/fd/2 itself, standard error trace.txt",
                "/proc/self/fd/2",
                {2},
                false,
                TRACE_EST_L_ERREUR},
            Cas{"a link to /dev/stderr, standard error a pipe",
                "vers-stderr",
                {2},
                true,
                TRACE_EST_L_ERREUR},
            Cas{"standard output and standard error both trace.txt",
                "trace.txt",
                {1, 2},
                false,
                TRACE_EST_LA_SORTIE},
            Cas{"a link to /dev/stderr, both standard streams trace.txt",
                "vers-stderr",
                {1, 2},
                false,
                TRACE_EST_LA_SORTIE}});
  EXPECT_EQ(std::string(raison_trace(TRACE_EST_L_ERREUR)),
            "the same file as standard error; nothing written");
}

// A reader of the trace that goes away: the failure "Broken pipe", and the run goes on,
// SIGPIPE neither delivered nor left pending or blocked. Each case in a child of its
// own, which a SIGPIPE would end, and which exits with terminer's answer.
TEST_F(FichierTraceDansUnDossier, LecteurPartiEchecSansSignal) {
  struct Cas {
    const char *nom;
    // Makes the trace's stream (at fifo where it is one); returns its name.
    std::function<std::string(const std::string &fifo, int *lecture)> ouvrir;
  };
  for (const Cas &c :
       {Cas{"a fifo",
            [](const std::string &fifo, int *lecture) {
              mkfifo(fifo.c_str(), 0644);
              *lecture = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
              return fifo;
            }},
        Cas{"a pipe by its name in /proc/self/fd", [](const std::string &, int *lecture) {
              int tube[2];
              if (pipe(tube) != 0)
                return std::string();
              *lecture = tube[0];
              return "/proc/self/fd/" + std::to_string(tube[1]);
            }}}) {
    SCOPED_TRACE(c.nom);
    const pid_t pid = fork();
    if (pid == 0) {
      std::signal(SIGPIPE, SIG_DFL);
      int lecture = -1;
      const std::string nom = c.ouvrir(chemin("fifo"), &lecture);
      FichierTrace trace(nom.c_str());
      std::ostream flux(&trace);
      flux << 0.5 << std::endl;
      char lu[100];
      if (read(lecture, lu, sizeof lu) != 4)
        _exit(IMPOSSIBLE_ICI);
      close(lecture);
      for (int n = 1; n <= 100; n++)
        flux << n << "      the sweep" << std::endl;
      const int erreur = trace.terminer();
      sigset_t en_attente, bloques;
      sigpending(&en_attente);
      sigprocmask(SIG_BLOCK, nullptr, &bloques);
      if (sigismember(&en_attente, SIGPIPE) == 1 || sigismember(&bloques, SIGPIPE) == 1)
        _exit(AUTRE_FICHIER);
      _exit(erreur);
    }
    int etat = 0;
    ASSERT_EQ(waitpid(pid, &etat, 0), pid);
    ASSERT_TRUE(WIFEXITED(etat)) << "ended by signal " << WTERMSIG(etat);
    EXPECT_NE(WEXITSTATUS(etat), IMPOSSIBLE_ICI) << "the reader did not get the first line";
    EXPECT_NE(WEXITSTATUS(etat), AUTRE_FICHIER) << "SIGPIPE left pending or blocked";
    EXPECT_EQ(WEXITSTATUS(etat), EPIPE) << std::strerror(WEXITSTATUS(etat));
  }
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
