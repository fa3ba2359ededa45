// Windows runs of cosinus (execution_windows.cpp) whose standard output or standard error
// is a file of the test's choosing, opened as cmd opens it for `>` and `>>`: the runs that
// execution.h's plain ones cannot make there.
#ifndef TESTS_EXECUTION_WINDOWS_H
#define TESTS_EXECUTION_WINDOWS_H

#include "execution.h"

#include <string>

// Where one standard stream of the run goes.
struct Redirection {
  std::string chemin; // the file; empty: captured into Resultat
  bool ajout = false; // appended to, as `>>` does; otherwise emptied first, as `>` does
};

// Runs cosinus in dossier, standard input the NUL device, standard output and standard
// error as given; a stream sent to a file leaves its part of Resultat empty.
Resultat executer_redirige(const DossierTemporaire &dossier, const Redirection &sortie,
                           const Redirection &erreurs);

#endif
