#include "systeme/cpu.h"
#include "systeme/flux.h"

#include "cpu_limites.h"
#include "dossier_temporaire.h"
#include "fichiers_texte.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
static const char PERIPHERIQUE_NUL[] = "NUL";
static int ouvrir_tube(int bouts[2]) {
  return _pipe(bouts, 4096, _O_BINARY);
}
static void fermer(int descripteur) {
  _close(descripteur);
}
#else
#include <unistd.h>
static const char PERIPHERIQUE_NUL[] = "/dev/null";
static int ouvrir_tube(int bouts[2]) {
  return pipe(bouts);
}
static void fermer(int descripteur) {
  close(descripteur);
}
#endif

// Neither the null device, a file nor a pipe is a terminal: there the console writes in
// blocks and the final read shows no prompt. Windows' C library says yes for the NUL
// device (_isatty sees a character device); the console itself says no. The terminal
// case is held on POSIX systems by the console's test on a pseudo-terminal.
TEST(EstUnTerminal, NiLePeripheriqueNulNiUnFichierNiUnTube) {
  std::FILE *nul = std::fopen(PERIPHERIQUE_NUL, "w");
  ASSERT_NE(nul, nullptr);
  std::FILE *fichier = std::tmpfile();
  ASSERT_NE(fichier, nullptr);
  int tube[2];
  ASSERT_EQ(ouvrir_tube(tube), 0);
  struct Cas {
    const char *nom;
    int descripteur;
  };
  for (const Cas &c : {Cas{PERIPHERIQUE_NUL, fileno(nul)}, Cas{"a file", fileno(fichier)},
                       Cas{"a pipe's reading end", tube[0]}, Cas{"its writing end", tube[1]}})
    EXPECT_FALSE(est_un_terminal(c.descripteur)) << c.nom;
  std::fclose(nul);
  std::fclose(fichier);
  fermer(tube[0]);
  fermer(tube[1]);
}

// The CPUs of the affinity mask, which the threads of a run inherit: cut down and back.
TEST(CpuDisponibles, CeuxDuMasqueDAffinite) {
  const int tous = CpuLimites(0).nombre();
  EXPECT_EQ(cpu_disponibles(), tous);
  {
    CpuLimites un(1);
    EXPECT_EQ(cpu_disponibles(), 1);
  }
  {
    CpuLimites deux(2);
    EXPECT_EQ(cpu_disponibles(), std::min(2, tous));
  }
  EXPECT_EQ(cpu_disponibles(), tous);
}

#if defined(__linux__)
// A CPU quota of the cgroups, read from a tree laid out as the system's: /proc/self's
// cgroup and mountinfo, and the cgroup folders below their mount points, the run's own
// cgroup two levels down. The run counts the lower of its mask and the quota, rounded
// up, the lowest along the path from its cgroup to the hierarchy's root.
TEST(CpuDisponibles, LeQuotaDuCgroupe) {
  struct Dossier {
    const char *chemin; // below the tree's sys/fs/cgroup
    const char *fichier;
    const char *contenu;
  };
  struct Cas {
    const char *nom;
    const char *cgroup;   // /proc/self/cgroup
    const char *montages; // /proc/self/mountinfo
    std::vector<Dossier> dossiers;
    int masque;  // CPUs left in the mask, 0 for all
    int attendu; // 0: the mask's
  };
  const char V2[] = "0::/machine/essai\n";
  const char MONTAGE_V2[] = "30 25 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
  const char V1[] = "12:memory:/machine/essai\n3:cpu,cpuacct:/machine/essai\n0::/\n";
  const char MONTAGE_V1[] = "36 27 0:32 / /sys/fs/cgroup rw - tmpfs tmpfs rw,mode=755\n"
                            "40 36 0:36 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
                            "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:12 - "
                            "cgroup cgroup rw,cpu,cpuacct\n"
                            "46 36 0:42 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n";
  // A container's view: its own cgroup mounted as the hierarchy's root.
  const char MONTAGE_CONTENEUR[] =
      "37 36 0:33 /machine/essai /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
  const std::vector<Cas> cas = {
      {"v2, no quota", V2, MONTAGE_V2, {{"machine/essai", "cpu.max", "max 100000\n"}}, 0, 0},
      {"v2, two CPUs", V2, MONTAGE_V2, {{"machine/essai", "cpu.max", "200000 100000\n"}}, 0, 2},
      {"v2, two and a half CPUs, rounded up",
       V2,
       MONTAGE_V2,
       {{"machine/essai", "cpu.max", "250000 100000\n"}},
       0,
       3},
      {"v2, under one CPU", V2, MONTAGE_V2, {{"machine/essai", "cpu.max", "20000 100000\n"}}, 0, 1},
      {"v2, the parent's quota lower",
       V2,
       MONTAGE_V2,
       {{"machine", "cpu.max", "100000 100000\n"}, {"machine/essai", "cpu.max", "300000 100000\n"}},
       0,
       1},
      {"v2, a quota above the mask",
       V2,
       MONTAGE_V2,
       {{"machine/essai", "cpu.max", "800000 100000\n"}},
       1,
       1},
      {"v2, a container's root", V2, MONTAGE_CONTENEUR, {{"", "cpu.max", "200000 100000\n"}}, 0, 2},
      {"v1, two CPUs",
       V1,
       MONTAGE_V1,
       {{"cpu,cpuacct/machine/essai", "cpu.cfs_quota_us", "200000\n"},
        {"cpu,cpuacct/machine/essai", "cpu.cfs_period_us", "100000\n"}},
       0,
       2},
      {"v1, no quota",
       V1,
       MONTAGE_V1,
       {{"cpu,cpuacct/machine/essai", "cpu.cfs_quota_us", "-1\n"},
        {"cpu,cpuacct/machine/essai", "cpu.cfs_period_us", "100000\n"}},
       0,
       0},
      {"v1, the root's quota",
       V1,
       MONTAGE_V1,
       {{"cpu,cpuacct", "cpu.cfs_quota_us", "150000\n"},
        {"cpu,cpuacct", "cpu.cfs_period_us", "100000\n"},
        {"cpu,cpuacct/machine/essai", "cpu.cfs_quota_us", "-1\n"}},
       0,
       2},
      {"no cgroup files", "", "", {}, 0, 0},
      {"a quota in a hierarchy without the cpu controller",
       V1,
       MONTAGE_V1,
       {{"memory/machine/essai", "cpu.cfs_quota_us", "100000\n"},
        {"memory/machine/essai", "cpu.cfs_period_us", "100000\n"}},
       0,
       0},
  };
  for (const Cas &c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire arbre;
    std::filesystem::create_directories(arbre.chemin("proc/self"));
    ecrire_fichier(arbre.chemin("proc/self/cgroup"), c.cgroup);
    ecrire_fichier(arbre.chemin("proc/self/mountinfo"), c.montages);
    for (const Dossier &d : c.dossiers) {
      const std::string dossier = arbre.chemin("sys/fs/cgroup/") + d.chemin;
      std::filesystem::create_directories(dossier);
      ecrire_fichier(dossier + "/" + d.fichier, d.contenu);
    }
    CpuLimites limites(c.masque);
    const int masque = limites.nombre();
    EXPECT_EQ(cpu_disponibles(arbre.racine().c_str()),
              c.attendu == 0 ? masque : std::min(c.attendu, masque));
  }
}
#endif
