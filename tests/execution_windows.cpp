// Windows side of execution.h and execution_windows.h, for the tests a cross build runs
// under Wine: runs of cosinus.exe in a fresh folder, standard input the NUL device,
// standard output and standard error into files read back or chosen by the test. The
// program is found beside this test's own folder, as the build lays them out
// (COSINUS_RELATIF): a path of the machine that built it may mean nothing where it runs.
#include "execution_windows.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <windows.h>

namespace fs = std::filesystem;

// The built cosinus.exe: the relative path from this test's folder to it.
static std::string programme() {
  char moi[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, moi, sizeof moi);
  if (n == 0 || n == sizeof moi)
    throw std::runtime_error("GetModuleFileName failed");
  return (fs::path(moi).parent_path() / COSINUS_RELATIF).lexically_normal().string();
}

std::vector<std::string> entrees(const std::string &dossier) {
  std::vector<std::string> noms;
  for (const auto &entree : fs::directory_iterator(dossier))
    noms.push_back(entree.path().filename().string());
  std::sort(noms.begin(), noms.end());
  return noms;
}

// A file that the child inherits as one of its standard streams: read, emptied, or
// appended to (opened for writing at its end, as cmd opens it for `>>`).
enum class Ouverture { lecture, ecriture, ajout };

static HANDLE heritable(const std::string &chemin, Ouverture ouverture) {
  SECURITY_ATTRIBUTES securite = {sizeof securite, nullptr, TRUE};
  const DWORD creation = ouverture == Ouverture::lecture    ? OPEN_EXISTING
                         : ouverture == Ouverture::ecriture ? CREATE_ALWAYS
                                                            : OPEN_ALWAYS;
  const HANDLE h = CreateFileA(
      chemin.c_str(), ouverture == Ouverture::lecture ? GENERIC_READ : GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, &securite, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot open " + chemin);
  const LARGE_INTEGER zero = {};
  if (ouverture == Ouverture::ajout && !SetFilePointerEx(h, zero, nullptr, FILE_END)) {
    CloseHandle(h);
    throw std::runtime_error("cannot seek to the end of " + chemin);
  }
  return h;
}

// Starts cosinus in dossier with its standard output and standard error as given (a
// captured one into a file beside dossier, read back), waits for it at most delai
// seconds, and gives what it did.
static Resultat lancer(const DossierTemporaire &dossier, int delai, const Redirection &sortie,
                       const Redirection &erreurs) {
  const std::string capture = dossier.racine() + ".stdout";
  const std::string capture_erreurs = dossier.racine() + ".stderr";
  const bool sortie_capturee = sortie.chemin.empty();
  const bool erreurs_capturees = erreurs.chemin.empty();
  STARTUPINFOA demarrage = {};
  demarrage.cb = sizeof demarrage;
  demarrage.dwFlags = STARTF_USESTDHANDLES;
  demarrage.hStdInput = heritable("NUL", Ouverture::lecture);
  demarrage.hStdOutput =
      sortie_capturee
          ? heritable(capture, Ouverture::ecriture)
          : heritable(sortie.chemin, sortie.ajout ? Ouverture::ajout : Ouverture::ecriture);
  demarrage.hStdError =
      erreurs_capturees
          ? heritable(capture_erreurs, Ouverture::ecriture)
          : heritable(erreurs.chemin, erreurs.ajout ? Ouverture::ajout : Ouverture::ecriture);
  std::string ligne = "\"" + programme() + "\"";
  PROCESS_INFORMATION enfant = {};
  const bool lance = CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    dossier.racine().c_str(), &demarrage, &enfant) != 0;
  CloseHandle(demarrage.hStdInput);
  CloseHandle(demarrage.hStdOutput);
  CloseHandle(demarrage.hStdError);
  if (!lance)
    throw std::runtime_error("CreateProcess failed: " + std::to_string(GetLastError()));
  Resultat r;
  if (WaitForSingleObject(enfant.hProcess, static_cast<DWORD>(delai) * 1000) != WAIT_OBJECT_0) {
    TerminateProcess(enfant.hProcess, 1);
    WaitForSingleObject(enfant.hProcess, INFINITE);
    r.bloque = true;
  }
  DWORD statut = 0;
  GetExitCodeProcess(enfant.hProcess, &statut);
  CloseHandle(enfant.hThread);
  CloseHandle(enfant.hProcess);
  r.statut = r.bloque ? -1 : static_cast<int>(statut);
  if (sortie_capturee) {
    r.sortie = lire_fichier(capture);
    std::remove(capture.c_str());
  }
  if (erreurs_capturees) {
    r.erreurs = lire_fichier(capture_erreurs);
    std::remove(capture_erreurs.c_str());
  }
  return r;
}

Resultat executer(const DossierTemporaire &dossier, const Lancement &l) {
  if (l.entree != "/dev/null" || !l.sortie.empty() || l.descripteur_entree >= 0 ||
      l.entree_terminal || l.descripteur_sortie >= 0 || l.sortie_non_bloquante ||
      l.limite_fichier >= 0 || l.limite_memoire >= 0 || l.limite_pile >= 0 || l.masque >= 0 ||
      l.utilisateur >= 0)
    throw std::runtime_error("only plain runs are made on Windows");
  return lancer(dossier, l.delai, Redirection{}, Redirection{});
}

Resultat executer_redirige(const DossierTemporaire &dossier, const Redirection &sortie,
                           const Redirection &erreurs) {
  return lancer(dossier, Lancement{}.delai, sortie, erreurs);
}

Resultat executer(const DossierTemporaire &dossier, const std::string &entree,
                  const std::string &sortie) {
  Lancement l;
  l.entree = entree;
  l.sortie = sortie;
  return executer(dossier, l);
}
