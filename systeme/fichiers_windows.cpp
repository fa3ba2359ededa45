// A file replaced on Windows: the same steps as on POSIX systems with the means of
// Windows. The new file "<name>.XXXXXX" is made exclusively (CREATE_NEW) beside the
// earlier one, committed to the disk (_commit, FlushFileBuffers), closed, and moved over
// it with MoveFileEx (the C library's rename refuses an existing target). Names are taken
// as they are: Windows programs do not follow links by themselves. Where no file can be
// made beside it or the earlier file is not a file, it is written in place; a read-only
// file may not be written at all. A name that reaches the file of the run's standard
// output or standard error (by any name, a hard link or a link) is refused: the file is
// known by its volume and its index on that volume, which two handles on one file share
// whatever names opened them. While the new file exists, a console Ctrl handler removes
// it at Ctrl-C, Ctrl-Break, a closed console window, a log-off or a shut-down, before the
// system ends the run.
#include "systeme/fichiers.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

// The new file's six characters.
static const char LETTRES[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Names tried before giving up on making a new file beside the earlier one.
constexpr int ESSAIS_DE_NOM = 100;

// What the handler needs, set while the new file exists: its name.
static char nouveau_a_retirer[PATH_MAX];
static volatile LONG nouveau_present = 0;

// Runs on a thread of its own. The file was opened with FILE_SHARE_DELETE, so that it
// can be deleted while open: it goes when the run's handle closes, as the run ends.
static BOOL WINAPI retirer_puis_finir(DWORD) {
  if (nouveau_present) {
    DeleteFileA(nouveau_a_retirer);
  }
  // Not handled: the next handler, the system's, ends the run as the event would.
  return FALSE;
}

// The errno that the C library gives for the Windows errors a file meets.
static int errno_de(DWORD erreur) {
  switch (erreur) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_DRIVE:
    return ENOENT;
  case ERROR_ACCESS_DENIED:
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
  case ERROR_WRITE_PROTECT:
    return EACCES;
  case ERROR_FILE_EXISTS:
  case ERROR_ALREADY_EXISTS:
    return EEXIST;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    return ENOSPC;
  case ERROR_NOT_SAME_DEVICE:
    return EXDEV;
  case ERROR_FILENAME_EXCED_RANGE:
    return ENAMETOOLONG;
  default:
    return EIO;
  }
}

// Six characters from a counter stirred with the process id and the clock: a name
// that another run's new file is unlikely to have, tried again where it has.
static void nommer(char *six) {
  static std::uint64_t compteur = 0;
  LARGE_INTEGER horloge;
  QueryPerformanceCounter(&horloge);
  std::uint64_t h = static_cast<std::uint64_t>(horloge.QuadPart) ^
                    (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^ ++compteur;
  for (int n = 0; n < 6; n++) {
    h = h * 6364136223846793005ull + 1442695040888963407ull;
    six[n] = LETTRES[(h >> 33) % (sizeof LETTRES - 1)];
  }
}

int creer_nom_libre(int, char *nom) {
  char *six = nom + std::strlen(nom) - 6;
  HANDLE fichier = INVALID_HANDLE_VALUE;
  for (int essai = 1; essai <= ESSAIS_DE_NOM && fichier == INVALID_HANDLE_VALUE; essai++) {
    nommer(six);
    fichier = CreateFileA(nom, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fichier == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  if (fichier == INVALID_HANDLE_VALUE) {
    errno = errno_de(GetLastError());
    return -1;
  }
  const int descripteur =
      _open_osfhandle(reinterpret_cast<intptr_t>(fichier), _O_WRONLY | _O_BINARY);
  if (descripteur < 0) {
    const int erreur = errno;
    CloseHandle(fichier);
    DeleteFileA(nom);
    errno = erreur;
  }
  return descripteur;
}

PoseDeLaGarde::PoseDeLaGarde() {
  // The handler in place before the file exists: no event between the two is missed.
  SetConsoleCtrlHandler(retirer_puis_finir, TRUE);
}

PoseDeLaGarde::~PoseDeLaGarde() {
  if (!armee_) {
    SetConsoleCtrlHandler(retirer_puis_finir, FALSE);
  }
}

void PoseDeLaGarde::armer(int, const char *nom) {
  armee_ = true;
  std::memcpy(nouveau_a_retirer, nom, sizeof nouveau_a_retirer);
  InterlockedExchange(&nouveau_present, 1);
}

void lever_la_garde() {
  InterlockedExchange(&nouveau_present, 0);
  SetConsoleCtrlHandler(retirer_puis_finir, FALSE);
}

// A file as any handle on it shows it: the serial number of its volume and its index on
// that volume. Wine cannot say the volume of a handle it made from a Unix descriptor (a
// standard stream that the shell starting it redirected), and gives there the index
// alone, which is the file's inode.
struct Identite {
  bool volume_connu;
  DWORD volume;
  ULONGLONG index;
};

// Reads the identity of the file that fichier is open on, with its type (disk, pipe...).
// False where there is none, as for a console or the NUL device.
static bool identite_de(HANDLE fichier, DWORD *type, Identite *identite) {
  *type = GetFileType(fichier);
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(fichier, &information)) {
    *identite = {true, information.dwVolumeSerialNumber,
                 (ULONGLONG{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
    return true;
  }
  FILE_ID_INFO ids;
  if (GetFileInformationByHandleEx(fichier, FileIdInfo, &ids, sizeof ids)) {
    ULONGLONG index;
    std::memcpy(&index, ids.FileId.Identifier, sizeof index);
    *identite = {false, 0, index};
    return true;
  }
  return false;
}

// True where a and b, read from two handles, are one file: the same index, on the same
// volume where both volumes are known.
static bool meme_fichier(const Identite &a, const Identite &b) {
  return a.index == b.index && (!a.volume_connu || !b.volume_connu || a.volume == b.volume);
}

// True where the standard stream flux (STD_OUTPUT_HANDLE or STD_ERROR_HANDLE) is open on
// the file cible, whose type is type: a disk file or pipe that the trace would replace or
// mix into. A console or the NUL device takes both without harm.
static bool est_le_flux(DWORD flux, DWORD type, const Identite &cible) {
  const HANDLE courant = GetStdHandle(flux);
  DWORD type_courant;
  Identite identite;
  return courant != INVALID_HANDLE_VALUE && courant != nullptr &&
         identite_de(courant, &type_courant, &identite) &&
         (type_courant == FILE_TYPE_DISK || type_courant == FILE_TYPE_PIPE) &&
         type_courant == type && meme_fichier(identite, cible);
}

// Which standard stream the existing file cible is, read by a handle on that file itself
// (the right to read its attributes alone, every sharing allowed, so that no other handle
// on it is disturbed); 0 where it is neither or cannot be opened.
int flux_standard_du_nom(const char *cible) {
  const HANDLE fichier = CreateFileA(cible, FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (fichier == INVALID_HANDLE_VALUE) {
    return 0;
  }
  DWORD type;
  Identite identite;
  int flux = 0;
  if (identite_de(fichier, &type, &identite)) {
    if (est_le_flux(STD_OUTPUT_HANDLE, type, identite)) {
      flux = EST_LA_SORTIE;
    } else if (est_le_flux(STD_ERROR_HANDLE, type, identite)) {
      flux = EST_L_ERREUR;
    }
  }
  CloseHandle(fichier);
  return flux;
}

int localiser(const char *nom, Emplacement *e) {
  const size_t longueur = std::strlen(nom);
  if (longueur >= sizeof e->nom) {
    return ENAMETOOLONG;
  }
  std::memcpy(e->nom, nom, longueur + 1);
  struct _stat64 etat;
  e->existe = _stat64(e->nom, &etat) == 0;
  e->regulier = e->existe && (etat.st_mode & _S_IFMT) == _S_IFREG;
  return 0;
}

int ouvrir_l_existant(const Emplacement &e, Existant *x) {
  // A read-only file may not be written, by anyone: neither replaced nor written in place.
  const DWORD attributs = GetFileAttributesA(e.nom);
  if (attributs != INVALID_FILE_ATTRIBUTES && (attributs & FILE_ATTRIBUTE_READONLY) != 0) {
    return EACCES;
  }
  x->remplacable = !e.existe || e.regulier;
  return 0;
}

int donner_droits(int, const Existant &) {
  return 0;
}

bool en_place_faute_de_remplacer(const Existant &, int) {
  return true;
}

int ouvrir_en_place(const Emplacement &e, Existant *, int *descripteur) {
  *descripteur = _open(e.nom, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
  return *descripteur >= 0 ? 0 : errno;
}

void liberer(Emplacement *, Existant *) {}

int synchroniser(int descripteur) {
  return _commit(descripteur) == 0 ? 0 : errno;
}

int fermer_fichier(int descripteur) {
  return descripteur < 0 || _close(descripteur) == 0 ? 0 : errno;
}

void fermer_dossier(int) {}

int remplacer(int, const char *nouveau, const char *cible) {
  return MoveFileExA(nouveau, cible, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : errno_de(GetLastError());
}

void retirer(int, const char *nom) {
  DeleteFileA(nom);
}
