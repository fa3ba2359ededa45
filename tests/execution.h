// Runs the built cosinus as a separate process in a fresh temporary directory,
// with chosen standard input and output, and reads back what it printed and wrote.
#ifndef TESTS_EXECUTION_H
#define TESTS_EXECUTION_H

#include <string>
#include <vector>

// A fresh directory under the system's temporary directory, removed with the object.
class DossierTemporaire {
public:
  DossierTemporaire();
  ~DossierTemporaire();
  DossierTemporaire(const DossierTemporaire &) = delete;
  DossierTemporaire &operator=(const DossierTemporaire &) = delete;
  std::string chemin(const std::string &nom) const;
  const std::string &racine() const {
    return racine_;
  }

private:
  std::string racine_;
};

struct Resultat {
  int statut = -1;     // exit status, or -1 if the process did not exit normally
  std::string sortie;  // what it wrote to standard output (empty if it went elsewhere)
  std::string erreurs; // what it wrote to standard error
};

// Runs cosinus in dossier. entree: path of standard input. sortie: path of standard
// output, or empty to capture it into Resultat::sortie.
Resultat executer(const DossierTemporaire &dossier, const std::string &entree = "/dev/null",
                  const std::string &sortie = "");

// Runs cosinus in dossier with standard input at its end and standard output on the
// descriptor sortie; Resultat::sortie stays empty.
Resultat executer_vers(const DossierTemporaire &dossier, int sortie);

std::string lire_fichier(const std::string &chemin);
void ecrire_fichier(const std::string &chemin, const std::string &contenu);
std::vector<std::string> lignes(const std::string &texte);

// Standard output into a pipe that the test reads; standard error into a file.
struct SortieEnTube {
  std::string fichier_erreurs;
};

// A running cosinus whose standard input is a pipe held by the test.
class ProcessusEnCours {
public:
  // Standard output goes to fichier_sortie, standard error to a file beside it.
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
  int pid_ = -1;
  int tube_ = -1;   // its standard input
  int sortie_ = -1; // its standard output, when piped
  int statut_ = -1;
  bool fini_ = false;
};

#endif
