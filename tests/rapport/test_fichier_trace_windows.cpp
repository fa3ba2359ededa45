// The trace file and the write loop on Windows (rapport/fichier_trace.cpp over
// systeme/fichiers_windows.cpp, systeme/ecriture_windows.cpp), run under Wine in a cross build.
#include "dossier_temporaire.h"
#include "fichiers_texte.h"
#include "rapport/ecriture.h"
#include "rapport/fichier_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <io.h>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace fs = std::filesystem;

// Where the run started as a child by the Ctrl event test writes its trace.
static const char VARIABLE_ENFANT[] = "COSINUS_TRACE_ENFANT";

// A fresh folder under the temporary folder, removed with the fixture.
class FichierTraceWindows : public ::testing::Test {
protected:
  std::string chemin(const std::string &nom) const {
    return (dossier / nom).string();
  }
  std::vector<std::string> noms() const {
    std::vector<std::string> resultat;
    for (const auto &entree : fs::directory_iterator(dossier))
      resultat.push_back(entree.path().filename().string());
    std::sort(resultat.begin(), resultat.end());
    return resultat;
  }
  void ecrire(const std::string &nom, const std::string &contenu) const {
    std::ofstream(chemin(nom), std::ios::binary) << contenu;
  }
  DossierTemporaire temporaire;
  const fs::path dossier{temporaire.racine()};
};

// What was there before, and what terminer gives and leaves.
struct CasDeTrace {
  const char *nom;
  int erreur;     // terminer's result
  bool remplacee; // trace.txt then holds the new lines; otherwise what it held
};

class TraceSelonLAvant : public FichierTraceWindows,
                         public ::testing::WithParamInterface<CasDeTrace> {};

static void PrintTo(const CasDeTrace &c, std::ostream *os) {
  *os << c.nom;
}

TEST_P(TraceSelonLAvant, RemplaceeEntiereOuGardee) {
  const CasDeTrace &c = GetParam();
  const std::string avant = "earlier, and longer than the new lines\n";
  const std::string nom(c.nom);
  if (nom == "plus_longue" || nom == "lecture_seule")
    ecrire("trace.txt", avant);
  if (nom == "lecture_seule") {
    ASSERT_TRUE(SetFileAttributesA(chemin("trace.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  }
  if (nom == "dossier")
    fs::create_directory(chemin("trace.txt"));
  {
    FichierTrace trace(chemin("trace.txt").c_str());
    std::ostream flux(&trace);
    flux << 0.5 << std::endl << "0.1      0.968991 / 0.995004      " << std::endl;
    EXPECT_EQ(trace.terminer(), c.erreur);
  }
  EXPECT_EQ(noms(), std::vector<std::string>{"trace.txt"});
  if (nom != "dossier") {
    EXPECT_EQ(lire_fichier(chemin("trace.txt")),
              c.remplacee ? "0.5\n0.1      0.968991 / 0.995004      \n" : avant);
  }
}

INSTANTIATE_TEST_SUITE_P(Avant, TraceSelonLAvant,
                         ::testing::Values(CasDeTrace{"absente", 0, true},
                                           CasDeTrace{"plus_longue", 0, true},
                                           CasDeTrace{"lecture_seule", EACCES, false},
                                           CasDeTrace{"dossier", EACCES, false}),
                         [](const ::testing::TestParamInfo<CasDeTrace> &info) {
                           return std::string(info.param.nom);
                         });

// What a standard stream of this process is set to for one case.
enum class Flux {
  inchange, // as the test process has it
  trace,    // trace.txt, opened as `>` opens it
  ajout,    // trace.txt, opened to append as `>>` opens it
  lien,     // lien.txt, a hard link of trace.txt: the same file by another name
  autre,    // autre.txt, another file of the folder
  tube,     // the end written of a pipe
  nul,      // the NUL device
};

// The standard streams, and what terminer gives and leaves.
struct CasDeFlux {
  const char *nom;
  Flux sortie, erreurs;
  int erreur;     // terminer's result
  bool remplacee; // trace.txt then holds the new lines; otherwise what it held
};

static void PrintTo(const CasDeFlux &c, std::ostream *os) {
  *os << c.nom;
}

// Standard output and standard error of this process set for one case (GetStdHandle
// gives them, as it gives the run's), then put back and their handles closed. The C
// library's own streams, which the test's report goes through, keep theirs.
class TraceSelonLesFlux : public FichierTraceWindows,
                          public ::testing::WithParamInterface<CasDeFlux> {
protected:
  void TearDown() override {
    SetStdHandle(STD_OUTPUT_HANDLE, sortie_d_avant);
    SetStdHandle(STD_ERROR_HANDLE, erreurs_d_avant);
    for (const HANDLE h : ouverts)
      CloseHandle(h);
  }
  // A handle on flux, kept to be closed; null for Flux::inchange.
  HANDLE ouvrir(Flux flux) {
    const auto fichier = [](const std::string &nom, DWORD acces, DWORD creation) {
      return CreateFileA(nom.c_str(), acces, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, creation,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE h = nullptr;
    HANDLE lu = nullptr;
    switch (flux) {
    case Flux::inchange:
      break;
    case Flux::trace:
      h = fichier(chemin("trace.txt"), GENERIC_WRITE, OPEN_EXISTING);
      break;
    case Flux::ajout:
      h = fichier(chemin("trace.txt"), FILE_APPEND_DATA | SYNCHRONIZE, OPEN_EXISTING);
      break;
    case Flux::lien:
      h = fichier(chemin("lien.txt"), GENERIC_WRITE, OPEN_EXISTING);
      break;
    case Flux::autre:
      h = fichier(chemin("autre.txt"), GENERIC_WRITE, OPEN_ALWAYS);
      break;
    case Flux::tube:
      if (!CreatePipe(&lu, &h, nullptr, 0))
        h = INVALID_HANDLE_VALUE;
      break;
    case Flux::nul:
      h = fichier("NUL", GENERIC_WRITE, OPEN_EXISTING);
      break;
    }
    for (const HANDLE ouvert : {h, lu})
      if (ouvert != INVALID_HANDLE_VALUE && ouvert != nullptr)
        ouverts.push_back(ouvert);
    return h;
  }
  void rediriger(DWORD flux, Flux vers) {
    const HANDLE h = ouvrir(vers);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    if (h != nullptr) {
      ASSERT_TRUE(SetStdHandle(flux, h));
    }
  }
  const HANDLE sortie_d_avant = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE erreurs_d_avant = GetStdHandle(STD_ERROR_HANDLE);
  std::vector<HANDLE> ouverts;
};

TEST_P(TraceSelonLesFlux, RefuseeSiElleEstUnFluxStandard) {
  const CasDeFlux &c = GetParam();
  const std::string avant = "earlier, and longer than the new lines\n";
  ecrire("trace.txt", avant);
  ASSERT_TRUE(CreateHardLinkA(chemin("lien.txt").c_str(), chemin("trace.txt").c_str(), nullptr))
      << GetLastError();
  rediriger(STD_OUTPUT_HANDLE, c.sortie);
  rediriger(STD_ERROR_HANDLE, c.erreurs);
  {
    FichierTrace trace(chemin("trace.txt").c_str());
    std::ostream flux(&trace);
    flux << 0.5 << std::endl << "0.1      0.968991 / 0.995004      " << std::endl;
    EXPECT_EQ(trace.terminer(), c.erreur);
  }
  EXPECT_EQ(lire_fichier(chemin("trace.txt")),
            c.remplacee ? "0.5\n0.1      0.968991 / 0.995004      \n" : avant);
  // Nothing left beside it, and nothing written into the streams.
  std::vector<std::string> attendus{"lien.txt", "trace.txt"};
  if (c.sortie == Flux::autre || c.erreurs == Flux::autre) {
    EXPECT_EQ(lire_fichier(chemin("autre.txt")), "");
    attendus.insert(attendus.begin(), "autre.txt");
  }
  EXPECT_EQ(noms(), attendus);
  // The file of the link is the earlier one, whether trace.txt was refused or replaced.
  EXPECT_EQ(lire_fichier(chemin("lien.txt")), avant);
}

INSTANTIATE_TEST_SUITE_P(
    Flux, TraceSelonLesFlux,
    ::testing::Values(
        CasDeFlux{"sortie", Flux::trace, Flux::inchange, TRACE_EST_LA_SORTIE, false},
        CasDeFlux{"sortie_en_ajout", Flux::ajout, Flux::inchange, TRACE_EST_LA_SORTIE, false},
        CasDeFlux{"sortie_par_un_lien", Flux::lien, Flux::nul, TRACE_EST_LA_SORTIE, false},
        CasDeFlux{"erreurs", Flux::autre, Flux::trace, TRACE_EST_L_ERREUR, false},
        CasDeFlux{"erreurs_en_ajout", Flux::inchange, Flux::ajout, TRACE_EST_L_ERREUR, false},
        CasDeFlux{"erreurs_par_un_lien", Flux::tube, Flux::lien, TRACE_EST_L_ERREUR, false},
        CasDeFlux{"sortie_et_erreurs", Flux::trace, Flux::trace, TRACE_EST_LA_SORTIE, false},
        CasDeFlux{"un_autre_fichier", Flux::autre, Flux::autre, 0, true},
        CasDeFlux{"tube_et_nul", Flux::tube, Flux::nul, 0, true}),
    [](const ::testing::TestParamInfo<CasDeFlux> &info) { return std::string(info.param.nom); });

// Ended without terminer, as when the run stops on an exception: the earlier file stays.
TEST_F(FichierTraceWindows, AbandonneeLaisseLAncienFichier) {
  ecrire("trace.txt", "earlier\n");
  {
    FichierTrace trace(chemin("trace.txt").c_str());
    std::ostream flux(&trace);
    flux << 0.5 << std::endl;
    EXPECT_EQ(noms().size(), 2u) << "the new file is written beside the earlier one";
  }
  EXPECT_EQ(lire_fichier(chemin("trace.txt")), "earlier\n");
  EXPECT_EQ(noms(), std::vector<std::string>{"trace.txt"});
}

// The child's side of the test below: a trace half written, then Ctrl-C on a console of
// its own, which reaches this process alone. Run only when the test starts it
// (--gtest_also_run_disabled_tests).
TEST(FichierTraceEnfant, DISABLED_EcritPuisCtrlC) {
  const char *dossier = std::getenv(VARIABLE_ENFANT);
  ASSERT_NE(dossier, nullptr);
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  // Ctrl-C as a console process has it by default.
  SetConsoleCtrlHandler(nullptr, FALSE);
  FichierTrace trace((std::string(dossier) + "\\trace.txt").c_str());
  std::ostream flux(&trace);
  flux << 0.5 << std::endl << "half a sweep" << std::endl;
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  std::this_thread::sleep_for(std::chrono::seconds(20));
  FAIL() << "Ctrl-C did not end the run";
}

// Ctrl-C while the new file is written: the run ends as Ctrl-C ends it, the new file is
// gone and the earlier trace is as it was.
TEST_F(FichierTraceWindows, CtrlCPendantLEcritureRetireLeNouveauFichier) {
  ecrire("trace.txt", "earlier\n");
  char moi[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, moi, sizeof moi), 0u);
  std::string ligne = std::string("\"") + moi +
                      "\" --gtest_also_run_disabled_tests "
                      "--gtest_filter=FichierTraceEnfant.DISABLED_EcritPuisCtrlC";
  ASSERT_TRUE(SetEnvironmentVariableA(VARIABLE_ENFANT, dossier.string().c_str()));
  STARTUPINFOA demarrage = {};
  demarrage.cb = sizeof demarrage;
  PROCESS_INFORMATION enfant = {};
  const bool lance = CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                    nullptr, &demarrage, &enfant) != 0;
  SetEnvironmentVariableA(VARIABLE_ENFANT, nullptr);
  ASSERT_TRUE(lance) << GetLastError();
  const bool fini = WaitForSingleObject(enfant.hProcess, 60000) == WAIT_OBJECT_0;
  if (!fini)
    TerminateProcess(enfant.hProcess, 1);
  DWORD statut = 0;
  GetExitCodeProcess(enfant.hProcess, &statut);
  CloseHandle(enfant.hThread);
  CloseHandle(enfant.hProcess);
  EXPECT_TRUE(fini) << "Ctrl-C did not end the child";
  // Windows ends a process at Ctrl-C with STATUS_CONTROL_C_EXIT, Wine with 0; a child
  // that Ctrl-C did not end fails its test, with 1.
  EXPECT_TRUE(statut == static_cast<DWORD>(STATUS_CONTROL_C_EXIT) || statut == 0)
      << std::hex << statut;
  EXPECT_EQ(lire_fichier(chemin("trace.txt")), "earlier\n");
  EXPECT_EQ(noms(), std::vector<std::string>{"trace.txt"});
}

// A pipe read late: every byte arrives, in order. A pipe whose reader has gone and a
// descriptor that is not open fail with their reasons.
TEST(EcrireToutWindows, ToutArriveEtUneVraieErreurEstRendue) {
  int tube[2];
  ASSERT_EQ(_pipe(tube, 4096, _O_BINARY), 0);
  std::string donnees;
  for (int n = 0; donnees.size() < (1u << 20); n++)
    donnees += std::to_string(n) + "\n";
  std::string lu;
  std::thread lecteur([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char bloc[4096];
    for (int n; (n = _read(tube[0], bloc, sizeof bloc)) > 0;)
      lu.append(bloc, static_cast<size_t>(n));
  });
  EXPECT_EQ(ecrire_tout(tube[1], donnees.data(), donnees.data() + donnees.size()), 0);
  _close(tube[1]);
  lecteur.join();
  _close(tube[0]);
  EXPECT_TRUE(lu == donnees) << lu.size() << " bytes of " << donnees.size();
  const char texte[] = "line\n";
  ASSERT_EQ(_pipe(tube, 4096, _O_BINARY), 0);
  _close(tube[0]);
  EXPECT_EQ(ecrire_tout(tube[1], texte, texte + 5), EPIPE);
  _close(tube[1]);
  EXPECT_EQ(ecrire_tout(-1, texte, texte + 5), EBADF);
}
