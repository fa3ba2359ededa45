// The system's room called directly: aligned blocks, wake-ups, the scheduling given from
// one thread to another, and the steps of a file replaced, on POSIX and Windows alike
// where the system gives them.
#include "dossier_temporaire.h"
#include "fichiers_texte.h"
#include "systeme/ecriture.h"
#include "systeme/fichiers.h"
#include "systeme/memoire.h"
#include "systeme/ordonnancement.h"
#include "systeme/reveil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace fs = std::filesystem;

// Each alignment the training asks for and one of a page, for sizes below, at and above
// it: every block starts on its alignment and takes all its bytes.
TEST(SystemeBlocAligne, SurSonAlignementEtEcrivable) {
  for (const std::size_t alignement : {8, 16, 64, 4096}) {
    for (const std::size_t taille : {std::size_t{1}, alignement, 3 * alignement + 5}) {
      void *bloc = bloc_aligne(alignement, taille);
      ASSERT_NE(bloc, nullptr) << alignement << " " << taille;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bloc) % alignement, 0u)
          << alignement << " " << taille;
      std::memset(bloc, 0x5a, taille);
      liberer_bloc_aligne(bloc);
    }
  }
  liberer_bloc_aligne(nullptr);
}

// A post wakes exactly one wait, even one that comes after it with its limit past: two
// posts, two wake-ups, and the third wait ends at its limit, unposted.
TEST(SystemeReveil, UnePostePourUneAttente) {
  Reveil reveil;
  const auto passe = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  EXPECT_FALSE(reveil.attendre_jusqu_a(passe));
  reveil.poster();
  reveil.poster();
  ASSERT_TRUE(reveil.attendre_jusqu_a(passe));
  ASSERT_TRUE(reveil.attendre_jusqu_a(passe));
  EXPECT_FALSE(reveil.attendre_jusqu_a(std::chrono::steady_clock::now()));
  reveil.poster();
  reveil.attendre();
  EXPECT_FALSE(reveil.attendre_jusqu_a(passe));
}

// A thread posted from another wakes, and posts back. The limits are far beyond a
// thread's start, there only so that a post that is lost fails the test, not hangs it.
TEST(SystemeReveil, PosteeDUnAutreFil) {
  const auto loin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  Reveil aller, retour;
  bool recu = false;
  std::thread fil([&] {
    recu = aller.attendre_jusqu_a(loin);
    retour.poster();
  });
  aller.poster();
  EXPECT_TRUE(retour.attendre_jusqu_a(loin));
  fil.join();
  EXPECT_TRUE(recu);
}

#if defined(__linux__)
// The CPUs of the calling thread given to another thread that had one CPU alone: it then
// has the caller's. Each thread has an id of its own.
TEST(SystemeOrdonnancement, LesCpuDeLAppelantRendusAUnAutreFil) {
  cpu_set_t appelant;
  ASSERT_EQ(sched_getaffinity(0, sizeof appelant, &appelant), 0);
  if (CPU_COUNT(&appelant) < 2)
    GTEST_SKIP() << "one CPU: no other mask to give back from";
  int premier = 0;
  while (!CPU_ISSET(premier, &appelant))
    premier++;
  Reveil pret, rendu, lu;
  long id_du_fil = 0;
  cpu_set_t apres;
  std::thread fil([&] {
    cpu_set_t seul;
    CPU_ZERO(&seul);
    CPU_SET(premier, &seul);
    sched_setaffinity(0, sizeof seul, &seul);
    id_du_fil = identifiant_fil();
    pret.poster();
    rendu.attendre();
    sched_getaffinity(0, sizeof apres, &apres);
    lu.poster();
  });
  pret.attendre();
  EXPECT_NE(id_du_fil, 0);
  EXPECT_NE(id_du_fil, identifiant_fil());
  Ordonnancement o;
  ASSERT_TRUE(lire_ordonnancement(&o));
  donner_ordonnancement(o, id_du_fil);
  rendu.poster();
  lu.attendre();
  fil.join();
  EXPECT_TRUE(CPU_EQUAL(&apres, &appelant));
}
#else
// No scheduling to read or give: the training leaves its threads as they are.
TEST(SystemeOrdonnancement, RienAilleurs) {
  Ordonnancement o;
  EXPECT_FALSE(lire_ordonnancement(&o));
  EXPECT_EQ(identifiant_fil(), 0);
}
#endif

// The steps of a replacement by hand, as the trace strings them: a name beside the
// target drawn free (never the one already there), written, synced, closed, renamed over
// the target; a second new file removed. Nothing else is left in the folder.
TEST(SystemeFichiers, NouveauACoteRenommeOuRetire) {
  DossierTemporaire temporaire;
  const std::string cible = temporaire.chemin("cible.txt");
  std::ofstream(cible) << "earlier\n";
  Emplacement e;
  ASSERT_EQ(localiser(cible.c_str(), &e), 0);
  ASSERT_TRUE(e.existe);
  char nouveaux[2][PATH_MAX];
  int descripteurs[2];
  for (int n = 1; n <= 2; n++) {
    std::strcpy(nouveaux[n - 1], e.nom);
    std::strcat(nouveaux[n - 1], SUFFIXE_NOUVEAU);
    descripteurs[n - 1] = creer_nom_libre(e.dossier, nouveaux[n - 1]);
    ASSERT_GE(descripteurs[n - 1], 0);
    const std::string six = std::string(nouveaux[n - 1]).substr(std::strlen(e.nom));
    EXPECT_NE(six, SUFFIXE_NOUVEAU);
    EXPECT_EQ(six.size(), sizeof SUFFIXE_NOUVEAU - 1);
  }
  EXPECT_STRNE(nouveaux[0], nouveaux[1]);
  const char texte[] = "new\n";
  EXPECT_EQ(ecrire_tout(descripteurs[0], texte, texte + 4), 0);
  EXPECT_EQ(synchroniser(descripteurs[0]), 0);
  EXPECT_EQ(fermer_fichier(descripteurs[0]), 0);
  EXPECT_EQ(fermer_fichier(descripteurs[1]), 0);
  EXPECT_EQ(remplacer(e.dossier, nouveaux[0], e.nom), 0);
  retirer(e.dossier, nouveaux[1]);
  Existant x;
  liberer(&e, &x);
  EXPECT_EQ(lire_fichier(cible), "new\n");
  int restes = 0;
  for (const auto &entree : fs::directory_iterator(temporaire.racine()))
    restes += entree.path().filename() != "cible.txt";
  EXPECT_EQ(restes, 0);
}

// A missing name, a file and a folder reach neither standard stream.
TEST(SystemeFichiers, NiLaSortieNiLErreur) {
  DossierTemporaire temporaire;
  const std::string fichier = temporaire.chemin("fichier.txt");
  std::ofstream(fichier) << "x\n";
  for (const std::string &nom : {temporaire.chemin("absent.txt"), fichier, temporaire.racine()})
    EXPECT_EQ(flux_standard_du_nom(nom.c_str()), 0) << nom;
}
