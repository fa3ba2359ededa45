// The built program on Windows, where the runs of test_programme.cpp (POSIX means) are
// not made: a failure is one line on standard error and status 1, the console whole.
#include "execution_windows.h"

#include <gtest/gtest.h>

#include <ostream>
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

// A standard stream sent to trace.txt itself, as `cosinus > trace.txt`, `>> trace.txt`,
// `2> trace.txt` and `2>> trace.txt` send it.
struct CasDeFluxSurLaTrace {
  const char *nom;
  bool erreurs; // standard error sent there; otherwise standard output
  bool ajout;   // appended to, trace.txt holding an earlier run's lines
};

static void PrintTo(const CasDeFluxSurLaTrace &c, std::ostream *os) {
  *os << c.nom;
}

// One plain run, whose console the runs below must give whole.
class TraceSurUnFluxStandard : public ::testing::TestWithParam<CasDeFluxSurLaTrace> {
protected:
  static void SetUpTestSuite() {
    DossierTemporaire dossier;
    const Resultat r = executer(dossier);
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    console = r.sortie;
  }
  static inline std::string console; // empty where the plain run failed
};

// The trace would replace the file of the stream or mix into it: it is not written, the
// run says so in one line on standard error and ends with status 1, and the file holds
// what the stream gave it after what it held.
TEST_P(TraceSurUnFluxStandard, RefuseeEnUneLigneLeFluxEntier) {
  const CasDeFluxSurLaTrace &c = GetParam();
  ASSERT_FALSE(console.empty()) << "the plain run failed";
  DossierTemporaire dossier;
  const std::string trace = dossier.chemin("trace.txt");
  const std::string avant = c.ajout ? "an earlier run's trace\n" : "";
  if (c.ajout)
    ecrire_fichier(trace, avant);
  const Redirection vers_la_trace{trace, c.ajout};
  const Resultat r = c.erreurs ? executer_redirige(dossier, Redirection{}, vers_la_trace)
                               : executer_redirige(dossier, vers_la_trace, Redirection{});
  ASSERT_FALSE(r.bloque) << "the run never ended";
  EXPECT_EQ(r.statut, 1);
  const std::string ligne =
      c.erreurs ? "cosinus: trace.txt: the same file as standard error; nothing written\n"
                : "cosinus: trace.txt: the same file as standard output; nothing written\n";
  const std::string attendu = avant + (c.erreurs ? ligne : console);
  const std::string obtenu = lire_fichier(trace);
  EXPECT_EQ(obtenu.size(), attendu.size());
  EXPECT_TRUE(obtenu == attendu) << obtenu.substr(0, 200);
  if (c.erreurs) {
    EXPECT_TRUE(r.sortie == console) << r.sortie.size() << " bytes of " << console.size();
  } else {
    EXPECT_EQ(r.erreurs, ligne);
  }
  EXPECT_EQ(entrees(dossier.racine()), std::vector<std::string>{"trace.txt"});
}

INSTANTIATE_TEST_SUITE_P(Redirections, TraceSurUnFluxStandard,
                         ::testing::Values(CasDeFluxSurLaTrace{"sortie", false, false},
                                           CasDeFluxSurLaTrace{"sortie_en_ajout", false, true},
                                           CasDeFluxSurLaTrace{"erreurs", true, false},
                                           CasDeFluxSurLaTrace{"erreurs_en_ajout", true, true}),
                         [](const ::testing::TestParamInfo<CasDeFluxSurLaTrace> &info) {
                           return std::string(info.param.nom);
                         });
