// Runs the built cosinus as a separate process in a fresh temporary directory,
// with chosen standard input and output, limits, umask and user, and reads back what it
// printed and wrote.
#ifndef TESTS_EXECUTION_H
#define TESTS_EXECUTION_H

#include "dossier_temporaire.h"
#include "fichiers_texte.h"
#include <functional>

#include <string>
#include <vector>

// How a run is started; the defaults give a plain run.
struct Lancement {
  std::vector<std::string> arguments; // the program's arguments after its name
  std::string entree = "/dev/null";   // path of standard input
  int descripteur_entree = -1;        // or this open descriptor, if set
  bool entree_terminal = false;       // or a new pseudo-terminal on which `frappe` is typed
  std::string frappe;
  std::string sortie;                // path of standard output; empty: captured
  int descripteur_sortie = -1;       // or this open descriptor (a pipe the test reads), if set
  bool sortie_non_bloquante = false; // or a pipe set O_NONBLOCK, read slowly and captured
  int lignes_puis_fermer = -1;       // or a pipe whose reader takes this many lines and goes, as
                                     // `| head -n N` does; those lines captured
  bool ignorer_sigpipe = false;      // SIGPIPE ignored in the run; otherwise its default action
  long long limite_fichier = -1;     // RLIMIT_FSIZE of the run in bytes; -1: inherited
  long long limite_memoire = -1;     // RLIMIT_AS of the run in bytes; -1: inherited
  long long limite_pile = -1;        // RLIMIT_STACK of the run in bytes; -1: inherited
  int masque = -1;                   // umask of the run; -1: inherited
  int utilisateur = -1;              // user and group id to run as (a root test); -1: its own
  int delai = 300;                   // seconds after which the run counts as hung and is killed
  std::vector<std::string> environnement; // "NAME=value" added to the inherited environment
};

struct Resultat {
  int statut = -1;     // exit status, or -1 if the process did not exit normally
  int signal = 0;      // the signal that ended it, 0 if it exited
  bool bloque = false; // killed after Lancement::delai
  std::string sortie;  // what it wrote to standard output (empty if it went elsewhere)
  std::string erreurs; // what it wrote to standard error
};

Resultat executer(const DossierTemporaire &dossier, const Lancement &lancement);

// Runs cosinus in dossier. entree: path of standard input. sortie: path of standard
// output, or empty to capture it into Resultat::sortie.
Resultat executer(const DossierTemporaire &dossier, const std::string &entree = "/dev/null",
                  const std::string &sortie = "");

// Runs cosinus in dossier with standard input at its end and standard output on the
// descriptor sortie; Resultat::sortie stays empty.
Resultat executer_vers(const DossierTemporaire &dossier, int sortie);

// True where the tests can open a pseudo-terminal.
bool terminal_possible();

// True where the test runs as root and a run as user `utilisateur` can reach the program
// and dossier; false where it does not run as root.
bool executable_par(int utilisateur, const DossierTemporaire &dossier);

// Runs the tasks, at most `a_la_fois` at the same time.
void en_parallele(const std::vector<std::function<void()>> &taches, unsigned a_la_fois);

// Names in a directory, sorted, without "." and "..".
std::vector<std::string> entrees(const std::string &dossier);

// Standard output into a pipe that the test reads; standard error into a file.
struct SortieEnTube {
  std::string fichier_erreurs;
};

// A running cosinus.
class ProcessusEnCours {
public:
  // Standard input a pipe held by the test; standard output to fichier_sortie and
  // standard error to a file beside it.
  ProcessusEnCours(const DossierTemporaire &dossier, const std::string &fichier_sortie);
  // Standard output goes to a pipe read with lire.
  ProcessusEnCours(const DossierTemporaire &dossier, const SortieEnTube &tube);
  ~ProcessusEnCours();
  ProcessusEnCours(const ProcessusEnCours &) = delete;
  ProcessusEnCours &operator=(const ProcessusEnCours &) = delete;
  void ecrire(const std::string &texte); // to its standard input
  bool lire(std::string *bloc);          // next bytes of its piped output; false at its end
  bool en_cours();                       // still running
  int attendre();                        // waits for the end: exit status or -1
  void tuer();                           // SIGKILL, then waits

private:
  void noter_fin(int etat);

  int pid_ = -1;
  int tube_ = -1;   // its standard input
  int sortie_ = -1; // its standard output, when piped
  int statut_ = -1;
  bool fini_ = false;
};

#endif
