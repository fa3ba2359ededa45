/*
 * Creates a unique folder with mkdtemp and deletes its whole tree on destruction.
 */
#include "dossier_temporaire.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

DossierTemporaire::DossierTemporaire() {
  std::string modele = (std::filesystem::temp_directory_path() / "cosinus-XXXXXX").string();
  // mkdtemp overwrites the six X in place, so modele then holds the real path.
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
