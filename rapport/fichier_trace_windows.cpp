// The trace file on Windows: the same promise as on POSIX systems with the means of
// Windows. The new file "trace.txt.XXXXXX" is made exclusively (CREATE_NEW) beside the
// earlier one, written, committed to the disk (_commit, FlushFileBuffers), closed, and
// moved over it with MoveFileEx (the C library's rename refuses an existing target).
// Names are taken as they are: Windows programs do not follow links by themselves.
// Where no file can be made beside it, where the earlier file may not be written (read
// only) or is not a file, the trace is written in place. A name that reaches the file of
// the run's standard output or standard error (by any name, a hard link or a link) is
// not written at all: the file is known by its volume and its index on that volume,
// which two handles on one file share whatever names opened them. While the new file
// exists, a console Ctrl handler removes it at Ctrl-C, Ctrl-Break, a closed console
// window, a log-off or a shut-down, before the system ends the run.
#include "rapport/fichier_trace.h"

#include "rapport/ecriture.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

// Appended to the replaced file's name to make the new file's: six letters or digits.
static const char SUFFIXE_NOUVEAU[] = ".XXXXXX";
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

// Makes the new file "<cible>.XXXXXX", its name in nouveau, and has the Ctrl handler
// remove it. Returns its descriptor, or -1 where no file can be made there.
static int creer_a_cote(const char *cible, char (&nouveau)[PATH_MAX]) {
  const size_t longueur = std::strlen(cible);
  if (longueur + sizeof SUFFIXE_NOUVEAU > sizeof nouveau) {
    return -1;
  }
  std::memcpy(nouveau, cible, longueur);
  std::memcpy(nouveau + longueur, SUFFIXE_NOUVEAU, sizeof SUFFIXE_NOUVEAU);
  // The handler in place before the file exists: no event between the two is missed.
  SetConsoleCtrlHandler(retirer_puis_finir, TRUE);
  HANDLE fichier = INVALID_HANDLE_VALUE;
  for (int essai = 1; essai <= ESSAIS_DE_NOM && fichier == INVALID_HANDLE_VALUE; essai++) {
    nommer(nouveau + longueur + 1);
    std::memcpy(nouveau_a_retirer, nouveau, sizeof nouveau_a_retirer);
    fichier = CreateFileA(nouveau, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fichier == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  if (fichier == INVALID_HANDLE_VALUE) {
    SetConsoleCtrlHandler(retirer_puis_finir, FALSE);
    return -1;
  }
  InterlockedExchange(&nouveau_present, 1);
  const int descripteur =
      _open_osfhandle(reinterpret_cast<intptr_t>(fichier), _O_WRONLY | _O_BINARY);
  if (descripteur < 0) {
    CloseHandle(fichier);
    DeleteFileA(nouveau);
    InterlockedExchange(&nouveau_present, 0);
    SetConsoleCtrlHandler(retirer_puis_finir, FALSE);
  }
  return descripteur;
}

// Takes the handler away, once the new file has been moved or removed.
static void relacher() {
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

// Reads which standard stream the existing file cible is, by a handle on that file itself
// (the right to read its attributes alone, every sharing allowed, so that no other handle
// on it is disturbed). Returns TRACE_EST_LA_SORTIE, TRACE_EST_L_ERREUR, or 0 where it is
// neither or does not exist.
static int flux_atteint(const char *cible) {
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
      flux = TRACE_EST_LA_SORTIE;
    } else if (est_le_flux(STD_ERROR_HANDLE, type, identite)) {
      flux = TRACE_EST_L_ERREUR;
    }
  }
  CloseHandle(fichier);
  return flux;
}

// Opens cible itself in binary mode, created if missing, emptied if it exists.
// Returns the descriptor, or -1 with errno.
static int ouvrir_en_place(const char *cible) {
  return _open(cible, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
}

FichierTrace::FichierTrace(const char *nom) {
  setp(tampon_, tampon_ + sizeof tampon_);
  const size_t longueur = std::strlen(nom);
  if (longueur >= sizeof cible_) {
    noter(ENAMETOOLONG);
    return;
  }
  std::memcpy(cible_, nom, longueur + 1);
  // Checked before any file is made or emptied: a refusal leaves the stream as it was.
  noter(flux_atteint(cible_));
  if (erreur() != 0) {
    return;
  }
  // A read-only file may not be written, by anyone: neither replaced nor written in place.
  const DWORD attributs = GetFileAttributesA(cible_);
  if (attributs != INVALID_FILE_ATTRIBUTES && (attributs & FILE_ATTRIBUTE_READONLY) != 0) {
    noter(EACCES);
    return;
  }
  struct _stat64 etat;
  const bool existe = _stat64(cible_, &etat) == 0;
  if (!existe || (etat.st_mode & _S_IFMT) == _S_IFREG) {
    descripteur_ = creer_a_cote(cible_, nouveau_);
    remplace_ = descripteur_ >= 0;
  }
  if (!remplace_) {
    descripteur_ = ouvrir_en_place(cible_);
    if (descripteur_ < 0) {
      noter(errno);
    }
  }
}

FichierTrace::~FichierTrace() {
  if (descripteur_ >= 0) {
    _close(descripteur_);
  }
  if (remplace_) {
    DeleteFileA(nouveau_);
    relacher();
  }
}

// Windows has no SIGPIPE: a reader that has gone is already a failed write (EPIPE).
bool FichierTrace::vider() {
  return TamponDescripteur::vider();
}

int FichierTrace::terminer() {
  vider();
  if (descripteur_ >= 0) {
    // The data on the disk before the name: a crash leaves the earlier file or this one.
    if (remplace_ && erreur() == 0 && _commit(descripteur_) != 0) {
      noter(errno);
    }
    if (_close(descripteur_) != 0) {
      noter(errno);
    }
    descripteur_ = -1;
  }
  if (remplace_) {
    if (erreur() == 0 &&
        !MoveFileExA(nouveau_, cible_, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      noter(errno_de(GetLastError()));
    }
    if (erreur() != 0) {
      DeleteFileA(nouveau_);
    }
    relacher();
    remplace_ = false;
  }
  return erreur();
}
