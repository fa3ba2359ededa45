#include "rapport/fichier_trace.h"

#include "rapport/ecriture.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Links followed before giving up, as many as the system follows when it opens a name.
constexpr int LIENS_MAX = 40;

// Appended to the replaced file's name to make the new file's: mkstemp's six letters.
static const char SUFFIXE_NOUVEAU[] = ".XXXXXX";

// The extended attribute that holds a file's access ACL, and the room for one read:
// 4 bytes of header and 8 a entry, so up to 127 entries.
static const char ATTRIBUT_ACL[] = "system.posix_acl_access";
constexpr size_t TAILLE_ACL = 1024;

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

// The folder that holds nom: all of it before the last '/', or "." for a bare name.
static void dossier_de(const char *nom, char (&dossier)[PATH_MAX]) {
  const char *barre = std::strrchr(nom, '/');
  if (barre == nullptr) {
    std::strcpy(dossier, ".");
  } else {
    const size_t longueur = barre == nom ? 1 : static_cast<size_t>(barre - nom);
    std::memcpy(dossier, nom, longueur);
    dossier[longueur] = '\0';
  }
}

// The system's own rule for links (fs.protected_symlinks), kept here whatever the
// system's setting, since the links are followed here: a link in a sticky folder open
// to all (as the system's temporary folder) is followed only by its owner, or where it
// belongs to the folder's owner. Anyone may plant a link there; following another
// user's would let them choose the file replaced.
static bool lien_interdit(const char *lien, const struct stat &etat_lien) {
  if (etat_lien.st_uid == geteuid()) {
    return false;
  }
  char dossier[PATH_MAX];
  dossier_de(lien, dossier);
  struct stat etat_dossier;
  return stat(dossier, &etat_dossier) == 0 &&
         (etat_dossier.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) &&
         etat_dossier.st_uid != etat_lien.st_uid;
}

// Follows the chain of links from nom and leaves in cible the last name of it, which is
// not a link or does not exist. A relative link is read from the link's own folder.
// Returns 0, or the errno of a link that cannot be read or may not be followed.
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
    if (lien_interdit(cible, etat)) {
      return EACCES;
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

static bool meme_fichier(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True where etat, what the trace's name reaches, is the file, fifo or socket of the
// run's standard output: the trace would replace the console's lines or mix into them.
// A device (a terminal, /dev/null) takes both without harm.
static bool est_la_sortie_standard(const struct stat &etat) {
  struct stat sortie;
  return (S_ISREG(etat.st_mode) || S_ISFIFO(etat.st_mode) || S_ISSOCK(etat.st_mode)) &&
         fstat(STDOUT_FILENO, &sortie) == 0 && meme_fichier(etat, sortie);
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
  dossier_de(cible, dossier);
  struct stat etat_dossier;
  return stat(dossier, &etat_dossier) == 0 && (etat_dossier.st_mode & S_ISVTX) != 0 &&
         etat_dossier.st_uid != moi;
}

// Gives the new file what the earlier one carried, so that it grants the same access:
// owner and group, permission bits (0666 less the umask for a first trace), and the
// access ACL, or none where the earlier file had none (a default ACL of the folder
// would otherwise give it more). Returns 0 or the errno of the step that failed.
static int copier_droits(int descripteur, const char *cible, const struct stat *avant) {
  // The owner first: a change of owner clears the set-id bits that the mode then sets.
  if (avant != nullptr && fchown(descripteur, avant->st_uid, avant->st_gid) != 0) {
    return errno;
  }
  const mode_t mode = avant != nullptr ? avant->st_mode & 07777 : bits_d_un_nouveau_fichier();
  if (fchmod(descripteur, mode) != 0) {
    return errno;
  }
  if (avant == nullptr) {
    return 0;
  }
  char acl[TAILLE_ACL];
  const ssize_t taille = getxattr(cible, ATTRIBUT_ACL, acl, sizeof acl);
  if (taille >= 0) {
    return fsetxattr(descripteur, ATTRIBUT_ACL, acl, static_cast<size_t>(taille), 0) == 0 ? 0
                                                                                          : errno;
  }
  if (errno != ENODATA && errno != ENOTSUP) {
    return errno;
  }
  if (fremovexattr(descripteur, ATTRIBUT_ACL) != 0 && errno != ENODATA && errno != ENOTSUP) {
    return errno;
  }
  return 0;
}

// True for a failure to make the new file that says replacing is not allowed here (a
// folder the run may not write in, an owner or ACL it may not give, an ACL too large
// to copy): then the trace is written in place, as the run may. Any other (no space,
// no quota, a name too long) fails the trace with the earlier file untouched.
static bool remplacement_refuse(int erreur) {
  return erreur == EACCES || erreur == EPERM || erreur == ENOTSUP || erreur == ERANGE;
}

// Makes the new file "<cible>.XXXXXX" with the rights of the earlier file avant (null
// for a first trace), its name in nouveau, and has the signals of the end remove it.
// Returns its descriptor, or -1 with errno where it cannot be made.
static int creer_a_cote(const char *cible, const struct stat *avant, char (&nouveau)[PATH_MAX]) {
  const size_t longueur = std::strlen(cible);
  if (longueur + sizeof SUFFIXE_NOUVEAU > sizeof nouveau) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(nouveau, cible, longueur);
  std::memcpy(nouveau + longueur, SUFFIXE_NOUVEAU, sizeof SUFFIXE_NOUVEAU);
  // No signal between the creation and the handler that would remove the file.
  sigset_t signaux, masque_d_avant;
  signaux_de_fin(&signaux);
  sigprocmask(SIG_BLOCK, &signaux, &masque_d_avant);
  int descripteur = mkostemp(nouveau, O_CLOEXEC);
  int erreur = descripteur >= 0 ? copier_droits(descripteur, cible, avant) : errno;
  if (descripteur >= 0 && erreur != 0) {
    close(descripteur);
    unlink(nouveau);
    descripteur = -1;
  }
  if (descripteur >= 0) {
    intercepter(nouveau);
  }
  sigprocmask(SIG_SETMASK, &masque_d_avant, nullptr);
  errno = erreur;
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
  // What the name reaches as the system resolves it, every link followed (the magic
  // ones of /dev/stdout and /proc/self/fd included); missing for a dangling link.
  struct stat atteint;
  const bool existe = stat(nom, &atteint) == 0;
  if (!existe && errno != ENOENT) {
    noter(errno);
    return;
  }
  if (existe && est_la_sortie_standard(atteint)) {
    noter(TRACE_EST_LA_SORTIE);
    return;
  }
  noter(suivre_liens(nom, cible_));
  if (erreur() != 0) {
    return;
  }
  // The file is replaced only where the chain of links followed here ends on what the
  // system reaches: not a device, fifo or socket, nor a file whose name the chain does
  // not give (a link of /proc/self/fd to a stream with no name in a folder).
  struct stat etat;
  const bool cible_existe = stat(cible_, &etat) == 0;
  const bool fichier = existe
                           ? S_ISREG(atteint.st_mode) && cible_existe && meme_fichier(etat, atteint)
                           : !cible_existe;
  if (!fichier) {
    descripteur_ = ouvrir_en_place(nom);
    if (descripteur_ < 0) {
      noter(errno);
    }
    return;
  }
  // Replacing never allows more than writing in place would: an earlier file the run
  // may not write stays the run's failure.
  if (!cible_existe || (faccessat(AT_FDCWD, cible_, W_OK, AT_EACCESS) == 0 &&
                        !remplacement_interdit(cible_, etat))) {
    descripteur_ = creer_a_cote(cible_, cible_existe ? &etat : nullptr, nouveau_);
    remplace_ = descripteur_ >= 0;
    if (!remplace_ && !remplacement_refuse(errno)) {
      noter(errno);
      return;
    }
  }
  if (!remplace_) {
    descripteur_ = ouvrir_en_place(cible_);
    if (descripteur_ < 0) {
      noter(errno);
    }
  }
}

bool FichierTrace::vider() {
  // A reader of a fifo or socket that has gone is a failure of the trace (EPIPE), not
  // the end of the run: SIGPIPE is held for this thread while it writes, and the one
  // that its write raised is taken back before it is let through.
  sigset_t tube, masque_d_avant, en_attente;
  sigemptyset(&tube);
  sigaddset(&tube, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &tube, &masque_d_avant);
  const bool deja_la = sigpending(&en_attente) == 0 && sigismember(&en_attente, SIGPIPE) == 1;
  const bool avant = erreur() == 0;
  const bool reussi = TamponDescripteur::vider();
  if (avant && erreur() == EPIPE && !deja_la) {
    const timespec aucune_attente = {0, 0};
    sigtimedwait(&tube, nullptr, &aucune_attente);
  }
  pthread_sigmask(SIG_SETMASK, &masque_d_avant, nullptr);
  return reussi;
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
