// The steps of a file replaced whole or not at all, in a file per system
// (fichiers_posix.cpp, fichiers_windows.cpp): a name looked at before anything is opened,
// the file it reaches opened as it was seen, a new file made beside it with the same
// rights, written, synced, closed and renamed over it or removed, the signals that would
// end the run meanwhile made to remove it first, and the refusal of a name that reaches
// the run's own standard output or error. rapport/fichier_trace.cpp strings them into the
// trace file's flow.
//
// POSIX: each name is looked at in its folder, opened once and held to the end (the new
// file is made and renamed there, relative to that folder's descriptor), and what is
// opened is what was looked at: the last name is opened without following a link
// (O_NOFOLLOW), and the file opened (fstat on its descriptor) must be the one checked, so
// that a name swapped in the meantime is the failure EACCES. Links are followed as the
// system would (a link in a sticky folder open to all only as fs.protected_symlinks
// allows, /proc's links by the system's own jump), fifos are opened without waiting for a
// reader, and the new file gets the earlier one's owner, group, mode and access ACL. The
// signals of the end remove the new file async-signal-safely (unlinkat in its folder).
// Windows: names are taken as they are, a read-only file may not be written, files are
// known by their volume and index, and a console Ctrl handler removes the new file.
#ifndef SYSTEME_FICHIERS_H
#define SYSTEME_FICHIERS_H

#include <climits>
#include <csignal>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

// The answers where a name reaches the file, fifo or socket of the run's standard output,
// or of its standard error (by any name or link): not errnos.
constexpr int EST_LA_SORTIE = -1;
constexpr int EST_L_ERREUR = -2;

// Appended to a name to make its new file's: a dot and six characters, drawn anew
// (creer_nom_libre) until a name is free.
constexpr char SUFFIXE_NOUVEAU[] = ".XXXXXX";

// Where a name ends up, as the checks saw it: the last name, in its folder opened once so
// that every later step reaches that same folder, and what it is there.
struct Emplacement {
  int dossier = -1;   // POSIX: the folder's descriptor; Windows: -1, names are the working
                      // folder's
  char nom[PATH_MAX]; // the name in that folder (Windows: the whole name)
  bool existe = false;
#if defined(_WIN32)
  bool regulier = false; // existe, and a file on a disk
#else
  struct stat etat;      // what nom is there, links not followed, where it exists
  int dossier_proc = -1; // the folder of the last link of /proc on the way, or -1
  char lien_proc[PATH_MAX];
  struct stat atteint_proc; // what that link reached
#endif
};

// The file found at an Emplacement, opened for writing as it was seen (POSIX), or looked
// at (Windows), and whether a new file may take its name.
struct Existant {
  int descripteur = -1; // open on it (POSIX), neither emptied nor waiting for a reader
  bool remplacable = false;
#if !defined(_WIN32)
  struct stat etat; // what is open, where descripteur >= 0
#endif
};

// EST_LA_SORTIE or EST_L_ERREUR where what nom reaches, every link followed, is the file,
// fifo or socket of standard output or error, or else 0 or the errno that keeps it from
// being looked at (a missing name is 0). Checked before anything is opened: even a stream
// that cannot be opened by a name (a socket) is refused. Opens nothing.
int flux_standard_du_nom(const char *nom);

// Follows the chain of links from nom and leaves in e where it ends (Windows: nom as it
// is). Returns 0, or the errno of a folder that cannot be opened, a link that cannot be
// read or may not be followed, or a name too long.
int localiser(const char *nom, Emplacement *e);

// Opens what e saw, where something is there, into x, and says whether a new file may
// replace it: a regular file (or nothing) that the run may write and rename over. Returns
// 0, the errno of the open (EACCES where it is not what was seen, or read-only on
// Windows), or EST_LA_SORTIE, EST_L_ERREUR, nothing left open then.
int ouvrir_l_existant(const Emplacement &e, Existant *x);

// Makes in dossier (an Emplacement's) a file named nom with its last six characters drawn
// anew until the name is free, created exclusively so that nothing found there (a link
// planted) is followed or reused; writes the name drawn into nom. Returns its descriptor,
// or -1 with errno.
int creer_nom_libre(int dossier, char *nom);

// Gives the new file open as descripteur what the existing file x carried, so that it
// grants the same access (POSIX: owner, group, mode, access ACL; 0666 less the umask
// where nothing was there; Windows: nothing to give). Returns 0 or the errno that failed.
int donner_droits(int descripteur, const Existant &x);

// True where erreur, a failure to make the new file beside the existing one x, lets the
// file be written in place instead: a replacing that is not allowed (POSIX: no right to
// write in the folder or give the owner or ACL, x open) or, on Windows, any failure.
bool en_place_faute_de_remplacer(const Existant &x, int erreur);

// Opens what e and x saw to be written in place, emptied (POSIX: x's descriptor, now
// known to be the one checked; Windows: the name, made if missing), into *descripteur,
// taken from x. Returns 0 or the errno.
int ouvrir_en_place(const Emplacement &e, Existant *x, int *descripteur);

// Closes what e and x still hold.
void liberer(Emplacement *e, Existant *x);

// Syncs the file's data to its disk. Returns 0 or the errno.
int synchroniser(int descripteur);

// Closes a descriptor (-1: nothing). Returns 0 or the errno.
int fermer_fichier(int descripteur);

// Closes the folder of an Emplacement (-1, and on Windows: nothing).
void fermer_dossier(int dossier);

// Gives nouveau the name cible, both in dossier, in place of what cible was. Returns 0
// or the errno.
int remplacer(int dossier, const char *nouveau, const char *cible);

// Removes nom from dossier.
void retirer(int dossier, const char *nom);

// Held while a new file is made: from its start, no signal or event that would end the
// run passes before the new file is guarded (POSIX: they are blocked; Windows: the
// Ctrl handler is in place, with nothing to remove yet). Once armed, they remove the
// file before the run ends as they would have, until lever_la_garde().
class PoseDeLaGarde {
public:
  PoseDeLaGarde();
  // POSIX: the signals unblocked; Windows: the handler taken away unless armed.
  ~PoseDeLaGarde();
  PoseDeLaGarde(const PoseDeLaGarde &) = delete;
  PoseDeLaGarde &operator=(const PoseDeLaGarde &) = delete;

  // From now the end removes nom from dossier (kept open till lever_la_garde()). A
  // signal that the run was started to ignore, or that something else handles, is left
  // alone. One new file at a time.
  void armer(int dossier, const char *nom);

private:
#if !defined(_WIN32)
  sigset_t masque_d_avant_;
#endif
  bool armee_ = false;
};

// Puts back what the signals or events did before armer, the new file renamed or removed.
void lever_la_garde();

#endif
