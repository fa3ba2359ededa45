// The built program on Windows, where the runs of test_programme.cpp (POSIX means) are
// not made: a failure is one line on standard error and status 1, the console whole.
#include "execution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

// A read-only trace.txt may be neither replaced nor written: the run says so in one
// line, ends with status 1, and leaves the earlier file and the console run as they were.
TEST(EchecSousWindows, TraceEnLectureSeuleUneLigneEtLeStatut1) {
  DossierTemporaire dossier;
  const std::string trace = dossier.chemin("trace.txt");
  ecrire_fichier(trace, "an earlier run's trace\n");
  ASSERT_TRUE(SetFileAttributesA(trace.c_str(), FILE_ATTRIBUTE_READONLY));
  const Resultat r = executer(dossier);
  // Writable again, so that the folder can be removed.
  SetFileAttributesA(trace.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.erreurs, "cosinus: trace.txt: Permission denied\n");
  EXPECT_EQ(lire_fichier(trace), "an earlier run's trace\n");
  const std::vector<std::string> console = lignes(r.sortie);
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back().substr(0, 12), "9.0000      ");
}
