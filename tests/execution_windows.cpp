// Windows side of execution.h, for the tests a cross build runs under Wine: plain runs
// of cosinus.exe in a fresh folder, standard input the NUL device, standard output and
// standard error into files read back. The program is found beside this test's own
// folder, as the build lays them out (COSINUS_RELATIF): a path of the machine that built
// it may mean nothing where it runs.
#include "execution.h"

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

// A file that the child inherits as one of its standard streams.
static HANDLE heritable(const std::string &chemin, bool ecriture) {
  SECURITY_ATTRIBUTES securite = {sizeof securite, nullptr, TRUE};
  const HANDLE h = CreateFileA(
      chemin.c_str(), ecriture ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
      &securite, ecriture ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot open " + chemin);
  return h;
}

Resultat executer(const DossierTemporaire &dossier, const Lancement &l) {
  if (l.entree != "/dev/null" || !l.sortie.empty() || l.descripteur_entree >= 0 ||
      l.entree_terminal || l.descripteur_sortie >= 0 || l.sortie_non_bloquante ||
      l.limite_fichier >= 0 || l.limite_memoire >= 0 || l.limite_pile >= 0 || l.masque >= 0 ||
      l.utilisateur >= 0)
    throw std::runtime_error("only plain runs are made on Windows");
  const std::string capture = dossier.racine() + ".stdout";
  const std::string erreurs = dossier.racine() + ".stderr";
  STARTUPINFOA demarrage = {};
  demarrage.cb = sizeof demarrage;
  demarrage.dwFlags = STARTF_USESTDHANDLES;
  demarrage.hStdInput = heritable("NUL", false);
  demarrage.hStdOutput = heritable(capture, true);
  demarrage.hStdError = heritable(erreurs, true);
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
  if (WaitForSingleObject(enfant.hProcess, static_cast<DWORD>(l.delai) * 1000) != WAIT_OBJECT_0) {
    TerminateProcess(enfant.hProcess, 1);
    WaitForSingleObject(enfant.hProcess, INFINITE);
    r.bloque = true;
  }
  DWORD statut = 0;
  GetExitCodeProcess(enfant.hProcess, &statut);
  CloseHandle(enfant.hThread);
  CloseHandle(enfant.hProcess);
  r.statut = r.bloque ? -1 : static_cast<int>(statut);
  r.sortie = lire_fichier(capture);
  r.erreurs = lire_fichier(erreurs);
  std::remove(capture.c_str());
  std::remove(erreurs.c_str());
  return r;
}

Resultat executer(const DossierTemporaire &dossier, const std::string &entree,
                  const std::string &sortie) {
  Lancement l;
  l.entree = entree;
  l.sortie = sortie;
  return executer(dossier, l);
}
