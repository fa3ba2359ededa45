// The tests' temporary folder: a name of its own under the system's temporary folder,
// even for folders made at the same time, and nothing left of it afterwards, whatever
// rights a test left on what it made.
#include "dossier_temporaire.h"
#include "fichiers_texte.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

// Folders made by several threads at once, all alive together: each an empty folder
// under the temporary folder, no two with one name, none left when they go.
TEST(DossierTemporaire, NomsUniquesEnParallele) {
  constexpr int NB_FILS = 8;
  constexpr int PAR_FIL = 40;
  std::vector<std::vector<std::string>> racines(NB_FILS);
  {
    std::vector<std::vector<std::unique_ptr<DossierTemporaire>>> dossiers(NB_FILS);
    std::vector<std::string> refus(NB_FILS);
    std::vector<std::thread> fils;
    for (int f = 1; f <= NB_FILS; f++)
      fils.emplace_back([&dossiers, &refus, f] {
        try {
          for (int n = 1; n <= PAR_FIL; n++)
            dossiers[f - 1].push_back(std::make_unique<DossierTemporaire>());
        } catch (const std::exception &e) {
          refus[f - 1] = e.what();
        }
      });
    for (auto &t : fils)
      t.join();
    for (const auto &r : refus)
      EXPECT_EQ(r, "");
    std::set<std::string> noms;
    for (int f = 1; f <= NB_FILS; f++)
      for (const auto &d : dossiers[f - 1]) {
        racines[f - 1].push_back(d->racine());
        noms.insert(d->racine());
        EXPECT_TRUE(fs::is_directory(d->racine())) << d->racine();
        EXPECT_TRUE(fs::is_empty(d->racine())) << d->racine();
        const fs::path nom = fs::path(d->racine()).filename();
        EXPECT_EQ(fs::path(d->racine()), fs::temp_directory_path() / nom);
        EXPECT_EQ(fs::path(d->chemin("a")), fs::path(d->racine()) / "a");
      }
    EXPECT_EQ(noms.size(), size_t(NB_FILS * PAR_FIL));
  }
  for (const auto &r : racines)
    for (const auto &racine : r)
      EXPECT_FALSE(fs::exists(racine)) << racine;
}

// Makes a tree holding read-only files and folders its owner cannot write or open, the
// cases on which Windows (the read-only file) and POSIX (the folders) refuse a plain
// removal, in a temporary folder that then goes; whether nothing is left of it.
static bool arbre_retire() {
  const struct {
    const char *fichier;   // made with its folders, then given droits
    const char *restreint; // the file or one of its folders
    fs::perms droits;
  } cas[] = {
      {"lecture-seule.txt", "lecture-seule.txt", fs::perms::owner_read},
      {"ferme/a.txt", "ferme", fs::perms::owner_read | fs::perms::owner_exec},
      {"clos/sous/b.txt", "clos", fs::perms::none},
      {"profond/interdit/c.txt", "profond/interdit", fs::perms::none},
  };
  std::string racine;
  {
    DossierTemporaire dossier;
    racine = dossier.racine();
    for (const auto &c : cas) {
      fs::create_directories(fs::path(dossier.chemin(c.fichier)).parent_path());
      ecrire_fichier(dossier.chemin(c.fichier), "x");
      fs::permissions(dossier.chemin(c.restreint), c.droits);
    }
  }
  return !fs::exists(racine);
}

TEST(DossierTemporaire, ToutRetireQuelsQueSoientLesDroits) {
#if defined(_WIN32)
  EXPECT_TRUE(arbre_retire());
#else
  if (geteuid() != 0) {
    EXPECT_TRUE(arbre_retire());
    return;
  }
  // Root ignores the rights: the tree is made and removed by an unprivileged user, whose
  // temporary folder is one of root's, removed whatever that user leaves in it.
  constexpr int PERSONNE = 65534;
  DossierTemporaire hote;
  ASSERT_EQ(chown(hote.racine().c_str(), PERSONNE, PERSONNE), 0);
  const pid_t enfant = fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) {
    if (setenv("TMPDIR", hote.racine().c_str(), 1) != 0 || setgroups(0, nullptr) != 0 ||
        setgid(PERSONNE) != 0 || setuid(PERSONNE) != 0)
      _exit(2);
    try {
      _exit(arbre_retire() ? 0 : 1);
    } catch (...) {
      _exit(3);
    }
  }
  int etat = 0;
  ASSERT_EQ(waitpid(enfant, &etat, 0), enfant);
  ASSERT_TRUE(WIFEXITED(etat));
  EXPECT_EQ(WEXITSTATUS(etat), 0) << "1: left behind, 2: no unprivileged user, 3: exception";
  EXPECT_TRUE(fs::is_empty(hote.racine()));
#endif
}

#if !defined(_WIN32)
// A link to a file outside: the file is left as it was, rights included.
TEST(DossierTemporaire, LiensNonSuivis) {
  DossierTemporaire dehors;
  const std::string cible = dehors.chemin("cible.txt");
  ecrire_fichier(cible, "garde");
  fs::permissions(cible, fs::perms::owner_read);
  {
    DossierTemporaire dossier;
    fs::create_symlink(cible, dossier.chemin("lien"));
    fs::create_directory_symlink(dehors.racine(), dossier.chemin("lien-dossier"));
  }
  EXPECT_EQ(lire_fichier(cible), "garde");
  EXPECT_EQ(fs::status(cible).permissions() & fs::perms::all, fs::perms::owner_read);
}
#endif
