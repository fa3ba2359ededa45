#include "dossier_temporaire.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

DossierTemporaire::DossierTemporaire() {
  // create_directory makes the folder or reports that the name is taken, in one step of
  // the system: a name another process made meanwhile is never shared, only drawn again.
  // The clock joins the system's randomness, which some C libraries draw from a fixed seed.
  std::seed_seq graine{std::random_device{}(), std::random_device{}(),
                       unsigned(std::chrono::steady_clock::now().time_since_epoch().count())};
  std::mt19937_64 hasard(graine);
  std::error_code erreur;
  const fs::path temporaire = fs::temp_directory_path(erreur);
  if (erreur)
    throw std::runtime_error("no temporary folder: " + erreur.message());
  for (int essai = 1; essai <= 100; essai++) {
    char suffixe[17];
    std::snprintf(suffixe, sizeof suffixe, "%016llx", static_cast<unsigned long long>(hasard()));
    const fs::path d = temporaire / (std::string("cosinus-") + suffixe);
    if (fs::create_directory(d, erreur)) {
      racine_ = d.string();
      return;
    }
    if (erreur)
      throw std::runtime_error("cannot make " + d.string() + ": " + erreur.message());
  }
  throw std::runtime_error("no free name for a folder in " + temporaire.string());
}

// Each folder opened to its owner before its entries are listed, and every entry but
// links made writable: Windows refuses to delete a read-only file, POSIX to empty a
// folder that its owner cannot write. Links are not followed out of the folder.
DossierTemporaire::~DossierTemporaire() {
  std::error_code ignore;
  fs::permissions(racine_, fs::perms::owner_all, fs::perm_options::add, ignore);
  std::error_code parcours;
  for (fs::recursive_directory_iterator entree(racine_, parcours);
       !parcours && entree != fs::recursive_directory_iterator(); entree.increment(parcours)) {
    if (entree->is_symlink(ignore))
      continue;
    const fs::perms ajout =
        entree->is_directory(ignore) ? fs::perms::owner_all : fs::perms::owner_write;
    fs::permissions(entree->path(), ajout, fs::perm_options::add, ignore);
  }
  fs::remove_all(racine_, ignore);
}

std::string DossierTemporaire::chemin(const std::string &nom) const {
  return (fs::path(racine_) / nom).string();
}
