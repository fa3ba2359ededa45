#include "systeme/fichiers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

// Links followed before giving up, as many as the system follows when it opens a name.
constexpr int LIENS_MAX = 40;

// The new file's six characters, drawn among letters and digits as mkstemp's.
constexpr int LETTRES_NOUVEAU = 6;
constexpr int TIRAGES_NOUVEAU = 100;
static const char LETTRES[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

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

// Called between the checks of the trace's name and its open, null in the program. The
// tests set it to swap the name there, as another user could, and see that what is
// opened is what was checked. Declared by the tests themselves.
void (*crochet_avant_ouverture)() = nullptr;

// What the handler needs, set while the new file exists: the folder that holds it, kept
// open by the one who armed the guard, its name there, and the actions that the signals
// had before, by signal number. The run has one new file at a time.
static int dossier_du_nouveau = -1;
static char nouveau_a_retirer[PATH_MAX];
static volatile sig_atomic_t nouveau_present = 0;
static struct sigaction actions_d_avant[NSIG];
static bool signal_intercepte[NSIG];

static void retirer_puis_finir(int signal) {
  if (nouveau_present) {
    unlinkat(dossier_du_nouveau, nouveau_a_retirer, 0);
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

PoseDeLaGarde::PoseDeLaGarde() {
  sigset_t signaux;
  signaux_de_fin(&signaux);
  sigprocmask(SIG_BLOCK, &signaux, &masque_d_avant_);
}

PoseDeLaGarde::~PoseDeLaGarde() {
  sigprocmask(SIG_SETMASK, &masque_d_avant_, nullptr);
}

void PoseDeLaGarde::armer(int dossier, const char *nouveau) {
  armee_ = true;
  dossier_du_nouveau = dossier;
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

void lever_la_garde() {
  for (int signal = 1; signal < NSIG; signal++) {
    if (signal_intercepte[signal]) {
      sigaction(signal, &actions_d_avant[signal], nullptr);
      signal_intercepte[signal] = false;
    }
  }
  nouveau_present = 0;
  dossier_du_nouveau = -1;
}

static void fermer(int &descripteur) {
  if (descripteur >= 0) {
    close(descripteur);
    descripteur = -1;
  }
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
// user's would let them choose the file replaced. dossier: the folder that holds it.
static bool lien_interdit(int dossier, const struct stat &etat_lien) {
  if (etat_lien.st_uid == geteuid()) {
    return false;
  }
  struct stat etat_dossier;
  return fstat(dossier, &etat_dossier) == 0 &&
         (etat_dossier.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) &&
         etat_dossier.st_uid != etat_lien.st_uid;
}

// True for a folder of /proc, whose links (as /proc/self/fd/1) the system follows
// straight to an open file, whatever name their text gives.
static bool dans_proc(int dossier) {
  struct statfs systeme;
  return fstatfs(dossier, &systeme) == 0 && systeme.f_type == PROC_SUPER_MAGIC;
}

static bool meme_fichier(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The chain of links from nom, each name looked at in its folder opened once. What the
// name is at the end: not a link, or missing. The last link of /proc on the way (as
// /dev/stdout's /proc/self/fd/1) is kept too, with what it reaches: its text may name no
// file ("pipe:[N]") or no longer that one. A relative link is read from the link's own
// folder.
int localiser(const char *nom, Emplacement *e) {
  Emplacement &fin = *e;
  char chemin[PATH_MAX];
  const size_t longueur = std::strlen(nom);
  if (longueur >= sizeof chemin) {
    return ENAMETOOLONG;
  }
  std::memcpy(chemin, nom, longueur + 1);
  for (int n = 0;; n++) {
    // chemin is relative to the working folder at first, then to the link's folder.
    char dossier[PATH_MAX];
    dossier_de(chemin, dossier);
    const int suivant = openat(fin.dossier >= 0 ? fin.dossier : AT_FDCWD, dossier,
                               O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int erreur = errno;
    fermer(fin.dossier);
    fin.dossier = suivant;
    if (fin.dossier < 0) {
      return erreur;
    }
    const char *barre = std::strrchr(chemin, '/');
    std::strcpy(fin.nom, barre == nullptr ? chemin : barre + 1);
    if (fin.nom[0] == '\0') {
      return EISDIR; // a name that ends with '/' is a folder's
    }
    fin.existe = fstatat(fin.dossier, fin.nom, &fin.etat, AT_SYMLINK_NOFOLLOW) == 0;
    if (!fin.existe) {
      return errno == ENOENT ? 0 : errno;
    }
    if (!S_ISLNK(fin.etat.st_mode)) {
      return 0;
    }
    if (n == LIENS_MAX) {
      return ELOOP;
    }
    if (lien_interdit(fin.dossier, fin.etat)) {
      return EACCES;
    }
    if (dans_proc(fin.dossier)) {
      fermer(fin.dossier_proc);
      fin.dossier_proc = fcntl(fin.dossier, F_DUPFD_CLOEXEC, 0);
      if (fin.dossier_proc < 0 || fstatat(fin.dossier_proc, fin.nom, &fin.atteint_proc, 0) != 0) {
        return errno;
      }
      std::strcpy(fin.lien_proc, fin.nom);
    }
    const ssize_t taille = readlinkat(fin.dossier, fin.nom, chemin, sizeof chemin);
    if (taille < 0) {
      return errno;
    }
    if (static_cast<size_t>(taille) == sizeof chemin) {
      return ENAMETOOLONG;
    }
    chemin[taille] = '\0';
  }
}

// True where the chain ends on a name that holds what the system reaches: a file in a
// folder, opened there by that name and replaced there. Not so where a link of /proc
// reaches a stream with no name in a folder, or a file that its text no longer names.
static bool bout_atteint(const Emplacement &fin) {
  return fin.existe && (fin.dossier_proc < 0 || meme_fichier(fin.etat, fin.atteint_proc));
}

// The answer where etat, what a name reaches, is the file, fifo or socket of the run's
// standard output (EST_LA_SORTIE) or standard error (EST_L_ERREUR), or 0: a file written
// there would replace the console's lines or the failure lines, or mix into them. A
// device (a terminal, /dev/null) takes all without harm.
static int flux_standard_atteint(const struct stat &etat) {
  if (!S_ISREG(etat.st_mode) && !S_ISFIFO(etat.st_mode) && !S_ISSOCK(etat.st_mode)) {
    return 0;
  }
  struct stat flux;
  if (fstat(STDOUT_FILENO, &flux) == 0 && meme_fichier(etat, flux)) {
    return EST_LA_SORTIE;
  }
  if (fstat(STDERR_FILENO, &flux) == 0 && meme_fichier(etat, flux)) {
    return EST_L_ERREUR;
  }
  return 0;
}

// Opens for writing what the checks of fin saw, neither emptied nor waiting for a
// fifo's reader (O_NONBLOCK makes a fifo without one fail, ENXIO; it is cleared once
// open, so that writes wait as usual): the end of the chain by its name in its folder,
// a link found there not followed (the links were judged before), or else the link of
// /proc by the system's own jump. The file opened must be the one the checks saw (the
// same device and inode): a name swapped since then is the failure EACCES, nothing
// written. Leaves in ouvert what was opened. Returns the descriptor, or -1 with errno.
static int ouvrir_ce_qui_a_ete_vu(const Emplacement &fin, struct stat *ouvert) {
  const bool au_bout = bout_atteint(fin);
  if (crochet_avant_ouverture != nullptr) {
    crochet_avant_ouverture();
  }
  const int drapeaux = O_WRONLY | O_NONBLOCK | O_CLOEXEC;
  const int descripteur = au_bout ? openat(fin.dossier, fin.nom, drapeaux | O_NOFOLLOW)
                                  : openat(fin.dossier_proc, fin.lien_proc, drapeaux);
  if (descripteur < 0) {
    if (au_bout && errno == ELOOP) {
      errno = EACCES; // the name has become a link since it was checked
    }
    return -1;
  }
  int erreur = 0;
  if (fstat(descripteur, ouvert) != 0) {
    erreur = errno;
  } else if (!meme_fichier(*ouvert, au_bout ? fin.etat : fin.atteint_proc)) {
    erreur = EACCES;
  } else {
    const int etats = fcntl(descripteur, F_GETFL);
    if (etats < 0 || fcntl(descripteur, F_SETFL, etats & ~O_NONBLOCK) != 0) {
      erreur = errno;
    }
  }
  if (erreur != 0) {
    close(descripteur);
    errno = erreur;
    return -1;
  }
  return descripteur;
}

int flux_standard_du_nom(const char *nom) {
  // What the name reaches as the system resolves it, every link followed (the magic ones
  // of /dev/stdout and /proc/self/fd included).
  struct stat atteint;
  if (stat(nom, &atteint) == 0) {
    return flux_standard_atteint(atteint);
  }
  return errno == ENOENT ? 0 : errno;
}

// True where etat, an existing file of another user, sits in dossier, a sticky folder of
// another user (as the system's temporary folder): there only those owners may rename
// over it (and root, who may do all). Such a file can be written, not replaced.
static bool remplacement_interdit(int dossier, const struct stat &etat) {
  const uid_t moi = geteuid();
  if (moi == 0 || etat.st_uid == moi) {
    return false;
  }
  struct stat etat_dossier;
  return fstat(dossier, &etat_dossier) == 0 && (etat_dossier.st_mode & S_ISVTX) != 0 &&
         etat_dossier.st_uid != moi;
}

int ouvrir_l_existant(const Emplacement &e, Existant *x) {
  if (e.existe || e.dossier_proc >= 0) {
    x->descripteur = ouvrir_ce_qui_a_ete_vu(e, &x->etat);
    if (x->descripteur < 0) {
      return errno;
    }
    // The descriptor checked again: the name may have reached another file than stat saw.
    const int flux = flux_standard_atteint(x->etat);
    if (flux != 0) {
      fermer(x->descripteur);
      return flux;
    }
  }
  // The earlier file is replaced only where the run may write it, which its open for
  // writing has just shown: replacing never allows more than writing in place would.
  x->remplacable = x->descripteur < 0 || (S_ISREG(x->etat.st_mode) && bout_atteint(e) &&
                                          !remplacement_interdit(e.dossier, x->etat));
  return 0;
}

int creer_nom_libre(int dossier, char *nom) {
  char *lettres = nom + std::strlen(nom) - LETTRES_NOUVEAU;
  for (int tirage = 1; tirage <= TIRAGES_NOUVEAU; tirage++) {
    // Six bytes, far under the 256 that getrandom always gives whole.
    unsigned char hasard[LETTRES_NOUVEAU];
    if (getrandom(hasard, sizeof hasard, 0) != static_cast<ssize_t>(sizeof hasard)) {
      return -1;
    }
    for (int n = 1; n <= LETTRES_NOUVEAU; n++) {
      lettres[n - 1] = LETTRES[hasard[n - 1] % (sizeof LETTRES - 1)];
    }
    const int descripteur =
        openat(dossier, nom, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descripteur >= 0 || errno != EEXIST) {
      return descripteur;
    }
  }
  return -1;
}

// The permission bits that open gives a new file: 0666 less the umask, which can only
// be read by setting it.
static mode_t bits_d_un_nouveau_fichier() {
  const mode_t masque = umask(0);
  umask(masque);
  return 0666 & ~masque;
}

// An earlier file's access ACL goes to the new file, or none where it had none (a default
// ACL of the folder would otherwise give it more).
int donner_droits(int descripteur, const Existant &x) {
  const bool avant = x.descripteur >= 0;
  // The owner first: a change of owner clears the set-id bits that the mode then sets.
  if (avant && fchown(descripteur, x.etat.st_uid, x.etat.st_gid) != 0) {
    return errno;
  }
  const mode_t mode = avant ? x.etat.st_mode & 07777 : bits_d_un_nouveau_fichier();
  if (fchmod(descripteur, mode) != 0) {
    return errno;
  }
  if (!avant) {
    return 0;
  }
  char acl[TAILLE_ACL];
  const ssize_t taille = fgetxattr(x.descripteur, ATTRIBUT_ACL, acl, sizeof acl);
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

// Not allowed: a folder the run may not write in, an owner or ACL it may not give, an ACL
// too large to copy. Any other (no space, no quota, a name too long) fails the file with
// the earlier one untouched; so does any failure where nothing was there to write.
bool en_place_faute_de_remplacer(const Existant &x, int erreur) {
  return x.descripteur >= 0 &&
         (erreur == EACCES || erreur == EPERM || erreur == ENOTSUP || erreur == ERANGE);
}

int ouvrir_en_place(const Emplacement &, Existant *x, int *descripteur) {
  // A regular file is emptied only now that it is known to be the one checked.
  if (S_ISREG(x->etat.st_mode) && ftruncate(x->descripteur, 0) != 0) {
    const int erreur = errno;
    fermer(x->descripteur);
    return erreur;
  }
  *descripteur = x->descripteur;
  x->descripteur = -1;
  return 0;
}

void liberer(Emplacement *e, Existant *x) {
  fermer(e->dossier);
  fermer(e->dossier_proc);
  fermer(x->descripteur);
}

int synchroniser(int descripteur) {
  return fsync(descripteur) == 0 ? 0 : errno;
}

int fermer_fichier(int descripteur) {
  return descripteur < 0 || close(descripteur) == 0 ? 0 : errno;
}

void fermer_dossier(int dossier) {
  fermer(dossier);
}

// In the folder kept open: a name swapped on the way to it is replaced, not followed.
int remplacer(int dossier, const char *nouveau, const char *cible) {
  return renameat(dossier, nouveau, dossier, cible) == 0 ? 0 : errno;
}

void retirer(int dossier, const char *nom) {
  unlinkat(dossier, nom, 0);
}
