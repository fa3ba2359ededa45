// Runs under an address-space limit just above what the loader itself needs to map
// the program and its libraries: no library loaded with the program may abort the run
// before main, where nothing of the program could answer. Each run gives the normal
// bytes, or says what went wrong in one line, status 1.
#include "execution.h"
#include "fichiers_texte.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SOUS_ASSAINISSEUR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SOUS_ASSAINISSEUR 1
#endif

namespace {

constexpr long long KIO = 1024;

// The loader could not map the program or a library, or set up its first thread: the
// status it gives (127, which the program never gives), before any code of the program
// runs.
bool refus_du_chargeur(const Resultat &r) {
  return r.signal == 0 && r.statut == 127;
}

// Whether the loader refuses a run of `cosinus --version` under an address-space limit
// of limite bytes.
bool refusee_sous(long long limite) {
  DossierTemporaire dossier;
  Lancement l;
  l.arguments = {"--version"};
  l.limite_memoire = limite;
  return refus_du_chargeur(executer(dossier, l));
}

// The smallest limit, to 4 KiB, under which the loader starts the program: a run below
// it is refused by the loader, one at it is not.
long long besoin_du_chargeur() {
  long long bas = 2048 * KIO, haut = 256 * 1024 * KIO; // refused at bas, started at haut
  EXPECT_TRUE(refusee_sous(bas));
  EXPECT_FALSE(refusee_sous(haut));
  while (haut - bas > 4 * KIO) {
    const long long milieu = (bas + haut) / 2 / (4 * KIO) * (4 * KIO);
    (refusee_sous(milieu) ? bas : haut) = milieu;
  }
  return haut;
}

} // namespace

// Whole runs from the loader's own need up, 4 KiB at a time over 128 KiB, then farther
// above: the normal output and trace.txt, or one line and status 1; never a signal.
TEST(DemarrageSousLimiteMemoire, OctetsNormauxOuUneLigne) {
#if defined(SOUS_ASSAINISSEUR) || defined(EMULATEUR)
  GTEST_SKIP() << "a sanitizer or an emulator maps far more than the program's loader";
#endif
  DossierTemporaire normal;
  const Resultat complet = executer(normal);
  ASSERT_EQ(complet.statut, 0) << complet.erreurs;
  const std::string trace = lire_fichier(normal.chemin("trace.txt"));

  const long long besoin = besoin_du_chargeur();
  SCOPED_TRACE("the loader needs " + std::to_string(besoin / KIO) + " KiB");
  std::vector<long long> limites;
  for (long long au_dessus = 0; au_dessus <= 128 * KIO; au_dessus += 4 * KIO)
    limites.push_back(besoin + au_dessus);
  for (long long au_dessus : {256, 1024, 4096, 16384})
    limites.push_back(besoin + au_dessus * KIO);
  std::vector<Resultat> r(limites.size());
  std::vector<std::unique_ptr<DossierTemporaire>> dossiers;
  std::vector<std::function<void()>> taches;
  for (size_t n = 0; n < limites.size(); n++) {
    dossiers.push_back(std::make_unique<DossierTemporaire>());
    taches.push_back([&, n] {
      Lancement l;
      l.limite_memoire = limites[n];
      r[n] = executer(*dossiers[n], l);
    });
  }
  en_parallele(taches, 4);
  for (size_t n = 0; n < limites.size(); n++) {
    SCOPED_TRACE("address space limited to " + std::to_string(limites[n] / KIO) + " KiB");
    ASSERT_EQ(r[n].signal, 0) << "ended by signal " << r[n].signal << ": " << r[n].erreurs;
    if (r[n].statut == 0) {
      EXPECT_EQ(r[n].erreurs, "");
      EXPECT_TRUE(r[n].sortie == complet.sortie);
      EXPECT_TRUE(lire_fichier(dossiers[n]->chemin("trace.txt")) == trace);
    } else {
      EXPECT_EQ(r[n].statut, 1) << r[n].erreurs;
      ASSERT_EQ(lignes(r[n].erreurs).size(), 1u) << r[n].erreurs;
      EXPECT_EQ(r[n].erreurs.rfind("cosinus: ", 0), 0u) << r[n].erreurs;
    }
  }
}

// The options under the same limits: their text or their refusal whole, as without a limit,
// since nothing they write needs memory; never a signal.
TEST(DemarrageSousLimiteMemoire, OptionsEntieres) {
#if defined(SOUS_ASSAINISSEUR) || defined(EMULATEUR)
  GTEST_SKIP() << "a sanitizer or an emulator maps far more than the program's loader";
#endif
  const std::vector<std::vector<std::string>> options = {
      {"--version"}, {"--help"}, {"--hepl"}, {std::string(3000, 'x') + "\x9b"}};
  std::vector<Resultat> normaux;
  for (const auto &arguments : options) {
    DossierTemporaire dossier;
    Lancement l;
    l.arguments = arguments;
    normaux.push_back(executer(dossier, l));
  }
  const long long besoin = besoin_du_chargeur();
  SCOPED_TRACE("the loader needs " + std::to_string(besoin / KIO) + " KiB");
  for (long long au_dessus = 0; au_dessus <= 256 * KIO; au_dessus += 4 * KIO) {
    for (size_t o = 0; o < options.size(); o++) {
      SCOPED_TRACE(options[o][0].substr(0, 12) + " under " +
                   std::to_string((besoin + au_dessus) / KIO) + " KiB");
      DossierTemporaire dossier;
      Lancement l;
      l.arguments = options[o];
      l.limite_memoire = besoin + au_dessus;
      const Resultat r = executer(dossier, l);
      // A long argument asks more of the loader itself, which may refuse it before main.
      if (refus_du_chargeur(r))
        continue;
      ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal << ": " << r.erreurs;
      EXPECT_EQ(r.statut, normaux[o].statut) << r.erreurs;
      EXPECT_TRUE(r.sortie == normaux[o].sortie);
      EXPECT_EQ(r.erreurs, normaux[o].erreurs);
    }
  }
}
