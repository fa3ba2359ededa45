#include "execution.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

DossierTemporaire::DossierTemporaire() {
  std::string modele = (std::filesystem::temp_directory_path() / "cosinus-XXXXXX").string();
  if (mkdtemp(modele.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  racine_ = modele;
}

DossierTemporaire::~DossierTemporaire() {
  std::error_code ignore;
  std::filesystem::remove_all(racine_, ignore);
}

std::string DossierTemporaire::chemin(const std::string &nom) const {
  return racine_ + "/" + nom;
}

std::string lire_fichier(const std::string &chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream contenu;
  contenu << f.rdbuf();
  return contenu.str();
}

void ecrire_fichier(const std::string &chemin, const std::string &contenu) {
  std::ofstream(chemin, std::ios::binary) << contenu;
}

std::vector<std::string> lignes(const std::string &texte) {
  std::vector<std::string> resultat;
  std::istringstream flux(texte);
  for (std::string ligne; std::getline(flux, ligne);)
    resultat.push_back(ligne);
  return resultat;
}

static int creer(const std::string &chemin) {
  return open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

// In the child: standard streams redirected, working directory set, then cosinus.
[[noreturn]] static void lancer(const std::string &dossier, int entree, int sortie,
                                const std::string &erreurs) {
  const int fd_erreurs = creer(erreurs);
  if (entree < 0 || sortie < 0 || fd_erreurs < 0 || dup2(entree, 0) < 0 || dup2(sortie, 1) < 0 ||
      dup2(fd_erreurs, 2) < 0 || chdir(dossier.c_str()) != 0)
    _exit(127);
  execl(COSINUS, "cosinus", static_cast<char *>(nullptr));
  _exit(127);
}

static int statut_de(int etat) {
  return WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
}

Resultat executer(const DossierTemporaire &dossier, const std::string &entree,
                  const std::string &sortie) {
  const std::string capture = dossier.racine() + ".stdout";
  const std::string erreurs = dossier.racine() + ".stderr";
  const std::string vers = sortie.empty() ? capture : sortie;
  const pid_t pid = fork();
  if (pid == 0)
    lancer(dossier.racine(), open(entree.c_str(), O_RDONLY), creer(vers), erreurs);
  int etat = 0;
  waitpid(pid, &etat, 0);
  Resultat r;
  r.statut = statut_de(etat);
  if (sortie.empty())
    r.sortie = lire_fichier(capture);
  r.erreurs = lire_fichier(erreurs);
  std::remove(capture.c_str());
  std::remove(erreurs.c_str());
  return r;
}

Resultat executer_vers(const DossierTemporaire &dossier, int sortie) {
  const std::string erreurs = dossier.racine() + ".stderr";
  const pid_t pid = fork();
  if (pid == 0)
    lancer(dossier.racine(), open("/dev/null", O_RDONLY), sortie, erreurs);
  int etat = 0;
  waitpid(pid, &etat, 0);
  Resultat r;
  r.statut = statut_de(etat);
  r.erreurs = lire_fichier(erreurs);
  std::remove(erreurs.c_str());
  return r;
}

ProcessusEnCours::ProcessusEnCours(const DossierTemporaire &dossier,
                                   const std::string &fichier_sortie) {
  int tube[2];
  if (pipe(tube) != 0)
    throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    close(tube[1]);
    lancer(dossier.racine(), tube[0], creer(fichier_sortie), fichier_sortie + ".stderr");
  }
  close(tube[0]);
  tube_ = tube[1];
}

ProcessusEnCours::ProcessusEnCours(const DossierTemporaire &dossier, const SortieEnTube &en_tube) {
  int tube[2], sortie[2];
  if (pipe(tube) != 0 || pipe(sortie) != 0)
    throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    close(tube[1]);
    close(sortie[0]);
    lancer(dossier.racine(), tube[0], sortie[1], en_tube.fichier_erreurs);
  }
  close(tube[0]);
  close(sortie[1]);
  tube_ = tube[1];
  sortie_ = sortie[0];
}

ProcessusEnCours::~ProcessusEnCours() {
  if (!fini_)
    tuer();
  if (tube_ >= 0)
    close(tube_);
  if (sortie_ >= 0)
    close(sortie_);
}

void ProcessusEnCours::ecrire(const std::string &texte) {
  if (write(tube_, texte.data(), texte.size()) != static_cast<ssize_t>(texte.size()))
    throw std::runtime_error("write to the program's input failed");
}

bool ProcessusEnCours::lire(std::string *bloc) {
  char octets[65536];
  for (;;) {
    const ssize_t lus = read(sortie_, octets, sizeof octets);
    if (lus > 0) {
      bloc->assign(octets, static_cast<size_t>(lus));
      return true;
    }
    if (lus == 0 || errno != EINTR)
      return false;
  }
}

bool ProcessusEnCours::en_cours() {
  if (fini_)
    return false;
  int etat = 0;
  if (waitpid(pid_, &etat, WNOHANG) == pid_) {
    fini_ = true;
    statut_ = statut_de(etat);
  }
  return !fini_;
}

int ProcessusEnCours::attendre() {
  if (!fini_) {
    int etat = 0;
    waitpid(pid_, &etat, 0);
    fini_ = true;
    statut_ = statut_de(etat);
  }
  return statut_;
}

void ProcessusEnCours::tuer() {
  if (!fini_) {
    kill(pid_, SIGKILL);
    attendre();
  }
}
