// A fresh folder under the system's temporary folder for one test, removed with
// everything in it when the object goes: the one such helper of the tests (POSIX in
// dossier_temporaire.cpp, Windows in dossier_temporaire_windows.cpp).
#ifndef TESTS_DOSSIER_TEMPORAIRE_H
#define TESTS_DOSSIER_TEMPORAIRE_H

#include <string>

class DossierTemporaire {
public:
  // Throws std::runtime_error when no folder can be made.
  DossierTemporaire();
  ~DossierTemporaire();
  DossierTemporaire(const DossierTemporaire &) = delete;
  DossierTemporaire &operator=(const DossierTemporaire &) = delete;
  // The path of nom inside the folder.
  std::string chemin(const std::string &nom) const;
  const std::string &racine() const {
    return racine_;
  }

private:
  std::string racine_;
};

#endif
