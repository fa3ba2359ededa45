// The trace file, replaced whole or not at all. The sweep is written into a new file
// beside the one it replaces, named after it with six more characters
// ("trace.txt.XXXXXX"), in the same folder, with the earlier file's owner, group,
// permission bits and access ACL (0666 less the umask for a first trace). That file
// takes the name only once it is complete, flushed, synced and closed; after any
// failure it is removed and the earlier file is as it was. A name that is a symbolic
// link is followed to the file it names, and that file is the one replaced, in its own
// folder (a dangling link gets its target made the same way); a link in a sticky folder
// open to all is followed only as the system itself would (its owner's, or the
// folder owner's). Where no file can be made beside it for want of the right (a folder
// the run may not write in, an owner it may not give), where the earlier file may not
// be written or, being another user's in a sticky folder, may not be renamed over, or
// where the name is not a regular file (a device, a fifo, a stream of /dev/stdout), the
// trace is written in place; a fifo is opened without waiting for a reader, so that one
// without a reader fails like any other file, and one whose reader leaves fails the
// trace, not the run. Any other failure to make the new file (no space, no quota, a
// name too long) fails the trace, the earlier file untouched. A name that reaches the
// run's own standard output, or the file of its standard error, is not written at all.
// Each name is looked at in its folder, opened once and held to the end (the new file
// is made and renamed there), and what is opened is what was looked at: the last name
// is opened without following a link, and the file opened must be the one checked, so
// that a name swapped in the meantime (by another user of a shared folder) is the
// failure "Permission denied", nothing written or emptied. While the new file exists,
// every signal that would end the run (a hang-up, interrupt, termination, broken pipe,
// alarm, user signal, real-time signal, a fault...) first removes it and then ends the
// run as that signal would have; only a kill that cannot be caught (SIGKILL, glibc's
// own signals 32 and 33), or a crash that leaves no stack to run on, leaves it behind.
// On Windows the same promise: names are taken as they are, a read-only file is a
// failure, and a console Ctrl handler (Ctrl-C, Ctrl-Break, a closed window) removes the
// new file instead. The flow is fichier_trace.cpp's, its steps the system's
// (systeme/fichiers.h).
#ifndef RAPPORT_FICHIER_TRACE_H
#define RAPPORT_FICHIER_TRACE_H

#include "rapport/ecriture.h"

#include <climits>
#include <cstring>

struct Emplacement;
struct Existant;

// terminer()'s answer where the name reaches the run's own standard output (the same
// file, fifo or socket, by any name or link), which the trace would replace or mix
// into: nothing is written. Not an errno.
constexpr int TRACE_EST_LA_SORTIE = -1;
// The same where the name reaches the file of the run's standard error, which holds the
// run's failure lines: replacing it would lose them. Not an errno.
constexpr int TRACE_EST_L_ERREUR = -2;

// The reason for a failure that terminer() returned, in words, for a one-line message.
inline const char *raison_trace(int erreur) {
  return erreur == TRACE_EST_LA_SORTIE  ? "the same file as standard output; nothing written"
         : erreur == TRACE_EST_L_ERREUR ? "the same file as standard error; nothing written"
                                        : std::strerror(erreur);
}

// The trace's stream buffer: lines go to the system at each flush; a failure to open
// is kept like a failure to write.
class FichierTrace : public TamponDescripteur {
public:
  // Opens the new file beside nom, or nom itself where it is written in place.
  explicit FichierTrace(const char *nom);
  FichierTrace(const FichierTrace &) = delete;
  FichierTrace &operator=(const FichierTrace &) = delete;
  // A new file that never got its name is removed.
  ~FichierTrace() override;

  // Writes what is buffered, syncs and closes the file and gives the new file its name.
  // Returns 0, or the errno of the first failure to open, write, sync, close or rename
  // (or TRACE_EST_LA_SORTIE, TRACE_EST_L_ERREUR), after which a new file is gone and the
  // earlier one untouched.
  int terminer();

protected:
  // Writes to the file; a reader that has gone gives EPIPE, without SIGPIPE.
  int ecrire(const char *debut, const char *fin) override;

private:
  // Opens the new file beside what emplacement and existant saw, or where it may not be
  // replaced (or that is refused for want of the right), that itself in place; takes the
  // folder from emplacement for a new file. Returns 0 or the failure.
  int ouvrir(Emplacement *emplacement, Existant *existant);
  // Makes "<cible>.XXXXXX" in dossier with existant's rights, guarded, and writes into
  // it from now. Returns 0 or the errno, nothing left behind then.
  int creer_a_cote(int dossier, const char *cible, const Existant &existant);

  bool remplace_ = false;  // writing into the new file, which takes cible_'s name at the end
  int dossier_ = -1;       // the folder of cible_ and nouveau_, held open while remplace_
  char cible_[PATH_MAX];   // the name, links followed, that ends up holding the trace, in
                           // that folder
  char nouveau_[PATH_MAX]; // the new file's name in that folder, while remplace_
  char tampon_[512];
};

#endif
