// The trace file, replaced whole or not at all. The sweep is written into a new file
// beside the one it replaces, named after it with six more characters
// ("trace.txt.XXXXXX"), in the same folder and with the earlier file's permission bits
// (0666 less the umask for a first trace). That file takes the name only once it is
// complete, flushed, synced and closed; after any failure it is removed and the earlier
// file is as it was. A name that is a symbolic link is followed to the file it names,
// and that file is the one replaced, in its own folder (a dangling link gets its target
// made the same way). Where no file can be made beside it (a folder the run may not
// write in), where the earlier file may not be written or, being another user's in a
// sticky folder, may not be renamed over, or where the name is not a regular file (a
// device, a fifo), the trace is written in place; a fifo is opened without waiting for a
// reader, so that one without a reader fails like any other file. While the new file
// exists, every signal that would end the run (a hang-up, interrupt, termination, broken
// pipe, alarm, user signal, real-time signal, a fault...) first removes it and then ends
// the run as that signal would have; only a kill that cannot be caught, or a crash that
// leaves no stack to run on, leaves it behind. On Windows (fichier_trace_windows.cpp) the
// same promise: names are taken as they are, a read-only file is a failure, and a console
// Ctrl handler (Ctrl-C, Ctrl-Break, a closed window) removes the new file instead.
#ifndef RAPPORT_FICHIER_TRACE_H
#define RAPPORT_FICHIER_TRACE_H

#include "rapport/ecriture.h"

#include <climits>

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
  // Returns 0, or the errno of the first failure to open, write, sync, close or rename,
  // after which a new file is gone and the earlier one untouched.
  int terminer();

private:
  bool remplace_ = false;  // writing into the new file, which takes cible_'s name at the end
  char cible_[PATH_MAX];   // the file that ends up holding the trace: nom, links followed
  char nouveau_[PATH_MAX]; // the new file beside it, while remplace_
  char tampon_[512];
};

#endif
