// A fresh folder under the system's temporary folder for one test, removed with
// everything in it when the object goes: the one such helper of the tests, on POSIX and
// Windows alike (std::filesystem).
#ifndef TESTS_DOSSIER_TEMPORAIRE_H
#define TESTS_DOSSIER_TEMPORAIRE_H

#include <string>

class DossierTemporaire {
public:
  // Makes the folder, of a name no other process holds; throws std::runtime_error when
  // none can be made.
  DossierTemporaire();
  ~DossierTemporaire();
  DossierTemporaire(const DossierTemporaire &) = delete;
  DossierTemporaire &operator=(const DossierTemporaire &) = delete;
  // The path of nom (relative) inside the folder.
  std::string chemin(const std::string &nom) const;
  const std::string &racine() const {
    return racine_;
  }

private:
  std::string racine_;
};

#endif
