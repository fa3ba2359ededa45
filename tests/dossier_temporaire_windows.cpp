/*
 * Makes a folder under a randomly numbered name, and on destruction clears the file attributes
 * before removing the tree.
 */
#include "dossier_temporaire.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>
#include <windows.h>

namespace fs = std::filesystem;

DossierTemporaire::DossierTemporaire() {
  std::random_device hasard;
  for (int essai = 0; essai < 100 && racine_.empty(); essai++) {
    const fs::path d = fs::temp_directory_path() / ("cosinus-" + std::to_string(hasard()));
    // create_directory returns false when the folder already exists, so one left by another run is
    // not adopted; the loop draws a new number, up to 100 times.
    if (fs::create_directory(d))
      racine_ = d.string();
  }
  if (racine_.empty())
    throw std::runtime_error("no temporary folder");
}

// Read-only files made writable first: Windows refuses to delete them.
DossierTemporaire::~DossierTemporaire() {
  std::error_code ignore;
  for (const auto &entree : fs::recursive_directory_iterator(racine_, ignore))
    SetFileAttributesA(entree.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::remove_all(racine_, ignore);
}

std::string DossierTemporaire::chemin(const std::string &nom) const {
  return (fs::path(racine_) / nom).string();
}
