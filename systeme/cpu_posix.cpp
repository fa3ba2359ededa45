#include "systeme/cpu.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

#if defined(__linux__)
// The files of /proc and of the cgroups are read through small buffers on the stack, with
// no allocation: the CPUs are counted where a run short of memory, or of stack (a 64 KiB
// `ulimit -s`), still goes on. A cgroup's path or a line longer than they hold is passed
// over, as if it set no quota.
constexpr int CHEMIN_CGROUPE = 512;
constexpr int LIGNE_MAX = 1024;

// Calls f on each line of the file chemin, without its '\n'. A line longer than the
// buffer (none of those read here) is skipped.
template <typename F> static void pour_chaque_ligne(const char *chemin, F &&f) {
  const int descripteur = open(chemin, O_RDONLY | O_CLOEXEC);
  if (descripteur < 0) {
    return;
  }
  char tampon[LIGNE_MAX];
  size_t plein = 0;
  bool trop_longue = false;
  for (;;) {
    const ssize_t lu = read(descripteur, tampon + plein, sizeof tampon - 1 - plein);
    if (lu < 0 && errno == EINTR) {
      continue;
    }
    if (lu <= 0) {
      break;
    }
    plein += static_cast<size_t>(lu);
    size_t debut = 0;
    for (size_t i = 0; i < plein; i++) {
      if (tampon[i] == '\n') {
        tampon[i] = '\0';
        if (!trop_longue) {
          f(tampon + debut);
        }
        trop_longue = false;
        debut = i + 1;
      }
    }
    std::memmove(tampon, tampon + debut, plein - debut);
    plein -= debut;
    if (plein == sizeof tampon - 1) {
      trop_longue = true;
      plein = 0;
    }
  }
  if (plein > 0 && !trop_longue) {
    tampon[plein] = '\0';
    f(tampon);
  }
  close(descripteur);
}

// True where mot is one of the comma-separated words of liste (of length longueur).
static bool parmi(const char *liste, size_t longueur, const char *mot) {
  const size_t taille = std::strlen(mot);
  for (size_t debut = 0; debut <= longueur;) {
    const char *virgule =
        static_cast<const char *>(std::memchr(liste + debut, ',', longueur - debut));
    const size_t fin = virgule == nullptr ? longueur : static_cast<size_t>(virgule - liste);
    if (fin - debut == taille && std::memcmp(liste + debut, mot, taille) == 0) {
      return true;
    }
    debut = fin + 1;
  }
  return false;
}

// Copies the n-th (from 1) space-separated field of ligne into champ, its octal escapes
// (a space is \040 in mountinfo) decoded. False where the line has no such field or it
// does not fit.
static bool champ_numero(const char *ligne, int n, char (&champ)[CHEMIN_CGROUPE]) {
  const char *c = ligne;
  for (int k = 1; k < n; k++) {
    c = std::strchr(c, ' ');
    if (c == nullptr) {
      return false;
    }
    c++;
  }
  size_t taille = 0;
  for (; *c != '\0' && *c != ' '; c++) {
    if (taille + 1 >= sizeof champ) {
      return false;
    }
    if (c[0] == '\\' && c[1] >= '0' && c[1] <= '3' && c[2] >= '0' && c[2] <= '7' && c[3] >= '0' &&
        c[3] <= '7') {
      champ[taille++] = static_cast<char>((c[1] - '0') * 64 + (c[2] - '0') * 8 + (c[3] - '0'));
      c += 3;
    } else {
      champ[taille++] = *c;
    }
  }
  champ[taille] = '\0';
  return true;
}

// The first line of a small file, or an empty string where it cannot be read.
static void premiere_ligne(const char *chemin, char (&ligne)[64]) {
  ligne[0] = '\0';
  bool lue = false;
  pour_chaque_ligne(chemin, [&](const char *texte) {
    if (!lue) {
      const size_t taille = std::min(std::strlen(texte), sizeof ligne - 1);
      std::memcpy(ligne, texte, taille);
      ligne[taille] = '\0';
      lue = true;
    }
  });
}

// CPUs granted by quota microseconds of CPU time every period ones, rounded up: 0 where
// either is not a positive count (v2's "max", v1's -1: no quota).
static long cpu_de(const char *quota, const char *periode) {
  char *fin_q = nullptr;
  char *fin_p = nullptr;
  const long long q = std::strtoll(quota, &fin_q, 10);
  const long long p = std::strtoll(periode, &fin_p, 10);
  if (fin_q == quota || fin_p == periode || q <= 0 || p <= 0) {
    return 0;
  }
  return static_cast<long>(std::min<long long>((q + p - 1) / p, INT_MAX));
}

// The quota of one cgroup folder, in CPUs: v2's cpu.max ("quota period"), or v1's two
// files; 0 where none is set or can be read.
static long quota_du_dossier(const char *dossier, bool v2) {
  char chemin[CHEMIN_CGROUPE + 32];
  char ligne[64];
  if (v2) {
    std::snprintf(chemin, sizeof chemin, "%s/cpu.max", dossier);
    premiere_ligne(chemin, ligne);
    const char *espace = std::strchr(ligne, ' ');
    return espace == nullptr ? 0 : cpu_de(ligne, espace + 1);
  }
  char periode[64];
  std::snprintf(chemin, sizeof chemin, "%s/cpu.cfs_quota_us", dossier);
  premiere_ligne(chemin, ligne);
  std::snprintf(chemin, sizeof chemin, "%s/cpu.cfs_period_us", dossier);
  premiere_ligne(chemin, periode);
  return cpu_de(ligne, periode);
}

// The lowest quota from the cgroup folder dossier up to its hierarchy's mount point
// (a parent's quota bounds its children's), in CPUs; 0 where none is set.
static long quota_du_chemin(char (&dossier)[CHEMIN_CGROUPE], size_t racine_montage, bool v2) {
  long plus_bas = 0;
  for (;;) {
    const long quota = quota_du_dossier(dossier, v2);
    if (quota > 0 && (plus_bas == 0 || quota < plus_bas)) {
      plus_bas = quota;
    }
    char *barre = std::strrchr(dossier, '/');
    if (barre == nullptr || static_cast<size_t>(barre - dossier) < racine_montage) {
      return plus_bas;
    }
    *barre = '\0';
  }
}

// The CPUs that the quotas of this process's cgroups grant, under racine; 0 where none
// is set. /proc/self/cgroup gives the cgroup's path in each hierarchy (v2: "0::path";
// v1: "n:controllers:path", the one whose controllers name cpu), /proc/self/mountinfo
// where each hierarchy is mounted and which of its folders the mount shows (its root).
static long cpu_des_quotas(const char *racine) {
  char chemin[CHEMIN_CGROUPE];
  char chemin_v2[CHEMIN_CGROUPE] = "";
  char chemin_v1[CHEMIN_CGROUPE] = "";
  std::snprintf(chemin, sizeof chemin, "%s/proc/self/cgroup", racine);
  pour_chaque_ligne(chemin, [&](const char *ligne) {
    const char *deux_points = std::strchr(ligne, ':');
    const char *seconds = deux_points == nullptr ? nullptr : std::strchr(deux_points + 1, ':');
    if (seconds == nullptr || std::strlen(seconds + 1) >= CHEMIN_CGROUPE) {
      return;
    }
    const size_t longueur = static_cast<size_t>(seconds - deux_points - 1);
    if (std::strncmp(ligne, "0::", 3) == 0) {
      std::strcpy(chemin_v2, seconds + 1);
    } else if (parmi(deux_points + 1, longueur, "cpu")) {
      std::strcpy(chemin_v1, seconds + 1);
    }
  });
  long plus_bas = 0;
  std::snprintf(chemin, sizeof chemin, "%s/proc/self/mountinfo", racine);
  pour_chaque_ligne(chemin, [&](const char *ligne) {
    // "id parent major:minor root mount-point options [optional...] - type source super"
    const char *tiret = std::strstr(ligne, " - ");
    char type[CHEMIN_CGROUPE], super[CHEMIN_CGROUPE], montage[CHEMIN_CGROUPE],
        point[CHEMIN_CGROUPE];
    if (tiret == nullptr || !champ_numero(tiret + 3, 1, type) ||
        !champ_numero(tiret + 3, 3, super) || !champ_numero(ligne, 4, montage) ||
        !champ_numero(ligne, 5, point)) {
      return;
    }
    const bool v2 = std::strcmp(type, "cgroup2") == 0 && chemin_v2[0] != '\0';
    const bool v1 = std::strcmp(type, "cgroup") == 0 && chemin_v1[0] != '\0' &&
                    parmi(super, std::strlen(super), "cpu");
    if (!v2 && !v1) {
      return;
    }
    // The cgroup's folder: the mount point, then the cgroup's path below the mount's root
    // (all of it where the root is "/"; nothing where the path is not below it, as in a
    // container that shows its own cgroup as the root).
    const char *cgroupe = v2 ? chemin_v2 : chemin_v1;
    const size_t longueur_montage = std::strcmp(montage, "/") == 0 ? 0 : std::strlen(montage);
    const bool dessous = std::strncmp(cgroupe, montage, longueur_montage) == 0 &&
                         (cgroupe[longueur_montage] == '/' || cgroupe[longueur_montage] == '\0');
    char dossier[CHEMIN_CGROUPE];
    const int taille = std::snprintf(dossier, sizeof dossier, "%s%s%s", racine, point,
                                     dessous ? cgroupe + longueur_montage : "");
    if (taille < 0 || static_cast<size_t>(taille) >= sizeof dossier) {
      return;
    }
    const size_t racine_montage = std::strlen(racine) + std::strlen(point);
    const long quota = quota_du_chemin(dossier, racine_montage, v2);
    if (quota > 0 && (plus_bas == 0 || quota < plus_bas)) {
      plus_bas = quota;
    }
  });
  return plus_bas;
}
#endif

int cpu_disponibles(const char *racine) {
#if defined(__linux__) && defined(CPU_COUNT)
  // A mask wider than cpu_set_t (over 1024 CPUs) fails here and falls to the count below.
  int cpu = 0;
  cpu_set_t masque;
  CPU_ZERO(&masque);
  if (sched_getaffinity(0, sizeof masque, &masque) == 0) {
    cpu = CPU_COUNT(&masque);
  }
  if (cpu <= 0) {
    cpu = static_cast<int>(std::thread::hardware_concurrency());
  }
  const long quota = cpu_des_quotas(racine);
  if (quota > 0 && quota < cpu) {
    cpu = static_cast<int>(quota);
  }
  return std::max(1, cpu);
#else
  // Elsewhere the CPUs the system reports, 0 when it does not know.
  (void)racine;
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
#endif
}
