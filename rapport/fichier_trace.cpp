#include "rapport/fichier_trace.h"

#include "rapport/ecriture.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Links followed before giving up, as many as the system follows when it opens a name.
constexpr int LIENS_MAX = 40;

// Appended to the replaced file's name to make the new file's: mkstemp's six letters.
static const char SUFFIXE_NOUVEAU[] = ".XXXXXX";

// The signals whose default action ends the process and that can be caught (signal(7):
// actions Term and Core), with the real-time ones from SIGRTMIN to SIGRTMAX. SIGXFSZ is
// not among them: the run ignores it.
static const int SIGNAUX_DE_FIN[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// What the handler needs, set while the new file exists: its name, and the actions
// that the signals had before, by signal number.
static char nouveau_a_retirer[PATH_MAX];
static volatile sig_atomic_t nouveau_present = 0;
static struct sigaction actions_d_avant[NSIG];
static bool signal_intercepte[NSIG];

static void retirer_puis_finir(int signal) {
  if (nouveau_present) {
    unlink(nouveau_a_retirer);
  }
  // SA_RESETHAND has put back the default action; the signal, blocked while the handler
  // runs, takes it as soon as the handler returns.
  raise(signal);
}

static void signaux_de_fin(sigset_t *ensemble) {
  sigemptyset(ensemble);
  for (const int signal : SIGNAUX_DE_FIN) {
    sigaddset(ensemble, signal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; signal++) {
    sigaddset(ensemble, signal);
  }
}

// Has the signals of the end remove nouveau before they end the run. A signal that
// the run was started to ignore, or that something else already handles, is left alone.
static void intercepter(const char *nouveau) {
  std::memcpy(nouveau_a_retirer, nouveau, sizeof nouveau_a_retirer);
  nouveau_present = 1;
  struct sigaction action = {};
  action.sa_handler = retirer_puis_finir;
  signaux_de_fin(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int signal = 1; signal < NSIG; signal++) {
    if (sigismember(&action.sa_mask, signal) == 1) {
      sigaction(signal, nullptr, &actions_d_avant[signal]);
      signal_intercepte[signal] = actions_d_avant[signal].sa_handler == SIG_DFL;
      if (signal_intercepte[signal]) {
        sigaction(signal, &action, nullptr);
      }
    }
  }
}

// Puts back the actions of before, once the new file has been renamed or removed.
static void relacher() {
  for (int signal = 1; signal < NSIG; signal++) {
    if (signal_intercepte[signal]) {
      sigaction(signal, &actions_d_avant[signal], nullptr);
      signal_intercepte[signal] = false;
    }
  }
  nouveau_present = 0;
}

// Follows the chain of links from nom and leaves in cible the last name of it, which is
// not a link or does not exist. A relative link is read from the link's own folder.
// Returns 0, or the errno of a link that cannot be read or followed.
static int suivre_liens(const char *nom, char (&cible)[PATH_MAX]) {
  const size_t longueur = std::strlen(nom);
  if (longueur >= sizeof cible) {
    return ENAMETOOLONG;
  }
  std::memcpy(cible, nom, longueur + 1);
  for (int n = 0;; n++) {
    struct stat etat;
    if (lstat(cible, &etat) != 0 || !S_ISLNK(etat.st_mode)) {
      return 0;
    }
    if (n == LIENS_MAX) {
      return ELOOP;
    }
    char lu[PATH_MAX];
    const ssize_t taille = readlink(cible, lu, sizeof lu);
    if (taille < 0) {
      return errno;
    }
    const char *barre = lu[0] == '/' ? nullptr : std::strrchr(cible, '/');
    const size_t dossier = barre == nullptr ? 0 : static_cast<size_t>(barre - cible) + 1;
    if (dossier + static_cast<size_t>(taille) >= sizeof cible) {
      return ENAMETOOLONG;
    }
    std::memcpy(cible + dossier, lu, static_cast<size_t>(taille));
    cible[dossier + static_cast<size_t>(taille)] = '\0';
  }
}

// The permission bits that open gives a new file: 0666 less the umask, which can only
// be read by setting it.
static mode_t bits_d_un_nouveau_fichier() {
  const mode_t masque = umask(0);
  umask(masque);
  return 0666 & ~masque;
}

// True where cible, an existing file of another user, sits in a sticky folder of another
// user (as the system's temporary folder): there only those owners may rename over it
// (and root, who may do all). Such a file can be written, not replaced.
static bool remplacement_interdit(const char *cible, const struct stat &etat) {
  const uid_t moi = geteuid();
  if (moi == 0 || etat.st_uid == moi) {
    return false;
  }
  char dossier[PATH_MAX];
  const char *barre = std::strrchr(cible, '/');
  if (barre == nullptr) {
    std::strcpy(dossier, ".");
  } else {
    const size_t longueur = barre == cible ? 1 : static_cast<size_t>(barre - cible);
    std::memcpy(dossier, cible, longueur);
    dossier[longueur] = '\0';
  }
  struct stat etat_dossier;
  return stat(dossier, &etat_dossier) == 0 && (etat_dossier.st_mode & S_ISVTX) != 0 &&
         etat_dossier.st_uid != moi;
}

// Makes the new file "<cible>.XXXXXX" with the given permission bits, its name in
// nouveau, and has the signals of the end remove it. Returns its descriptor, or -1
// where no file can be made there.
static int creer_a_cote(const char *cible, mode_t mode, char (&nouveau)[PATH_MAX]) {
  const size_t longueur = std::strlen(cible);
  if (longueur + sizeof SUFFIXE_NOUVEAU > sizeof nouveau) {
    return -1;
  }
  std::memcpy(nouveau, cible, longueur);
  std::memcpy(nouveau + longueur, SUFFIXE_NOUVEAU, sizeof SUFFIXE_NOUVEAU);
  // No signal between the creation and the handler that would remove the file.
  sigset_t signaux, masque_d_avant;
  signaux_de_fin(&signaux);
  sigprocmask(SIG_BLOCK, &signaux, &masque_d_avant);
  int descripteur = mkostemp(nouveau, O_CLOEXEC);
  if (descripteur >= 0 && fchmod(descripteur, mode) != 0) {
    close(descripteur);
    unlink(nouveau);
    descripteur = -1;
  }
  if (descripteur >= 0) {
    intercepter(nouveau);
  }
  sigprocmask(SIG_SETMASK, &masque_d_avant, nullptr);
  return descripteur;
}

// Opens cible itself, created if missing, emptied if a regular file. O_NONBLOCK makes
// the open of a fifo without a reader fail (ENXIO) instead of waiting for one; it is
// cleared at once, so that writes wait as usual. An existing file is opened without
// O_CREAT, which a sticky folder may refuse for a file of another user
// (fs.protected_regular). Returns the descriptor, or -1 with errno.
static int ouvrir_en_place(const char *cible) {
  const int drapeaux = O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC;
  int descripteur = open(cible, drapeaux);
  if (descripteur < 0 && errno == ENOENT) {
    descripteur = open(cible, drapeaux | O_CREAT, 0666);
  }
  if (descripteur < 0) {
    return -1;
  }
  const int etats = fcntl(descripteur, F_GETFL);
  if (etats < 0 || fcntl(descripteur, F_SETFL, etats & ~O_NONBLOCK) != 0) {
    const int erreur = errno;
    close(descripteur);
    errno = erreur;
    return -1;
  }
  return descripteur;
}

FichierTrace::FichierTrace(const char *nom) {
  setp(tampon_, tampon_ + sizeof tampon_);
  noter(suivre_liens(nom, cible_));
  if (erreur() != 0) {
    return;
  }
  struct stat etat;
  const bool existe = stat(cible_, &etat) == 0;
  // Replacing never allows more than writing in place would: an earlier file the run
  // may not write stays the run's failure.
  if (!existe || (S_ISREG(etat.st_mode) && faccessat(AT_FDCWD, cible_, W_OK, AT_EACCESS) == 0 &&
                  !remplacement_interdit(cible_, etat))) {
    const mode_t mode = existe ? etat.st_mode & 07777 : bits_d_un_nouveau_fichier();
    descripteur_ = creer_a_cote(cible_, mode, nouveau_);
    remplace_ = descripteur_ >= 0;
  }
  if (!remplace_) {
    descripteur_ = ouvrir_en_place(cible_);
    if (descripteur_ < 0) {
      noter(errno);
    }
  }
}

FichierTrace::~FichierTrace() {
  if (descripteur_ >= 0) {
    close(descripteur_);
  }
  if (remplace_) {
    unlink(nouveau_);
    relacher();
  }
}

int FichierTrace::terminer() {
  vider();
  if (descripteur_ >= 0) {
    // The data on the disk before the name: a crash leaves the earlier file or this one.
    if (remplace_ && erreur() == 0 && fsync(descripteur_) != 0) {
      noter(errno);
    }
    if (close(descripteur_) != 0) {
      noter(errno);
    }
    descripteur_ = -1;
  }
  if (remplace_) {
    if (erreur() == 0 && rename(nouveau_, cible_) != 0) {
      noter(errno);
    }
    if (erreur() != 0) {
      unlink(nouveau_);
    }
    relacher();
    remplace_ = false;
  }
  return erreur();
}
