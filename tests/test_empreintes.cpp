#include "bits.h"
#include "cpu_limites.h"
#include "execution.h"
#include "noyaux/noyau.h"
#include "sha256.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// The digest itself, on the standard's examples: one block, two blocks by the padding
// alone, and many blocks.
TEST(Sha256, ExemplesDeLaNorme) {
  struct Cas {
    std::string octets;
    const char *empreinte;
  };
  for (const Cas &c :
       {Cas{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        Cas{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        Cas{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        Cas{std::string(1000000, 'a'),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}})
    EXPECT_EQ(sha256(c.octets), c.empreinte) << c.octets.size() << " bytes";
}

// Digests of a full run's console output and trace.txt. The digits follow from the C
// library's rand and exp; glibc on x86-64 has two builds of exp that round some
// results differently, one for CPUs with FMA and AVX2 and one for the others, and
// picks one at start-up. glibc's exp on aarch64 rounds as the FMA build does (the
// same bits at the inputs below, the same fingerprint), and its runs print those bytes. Each
// build's digests were recorded from the build before the hot path was made faster: every later
// build must print the same bytes. A MinGW-w64 build for Windows draws from msvcrt's rand
// (RAND_MAX 32767) and takes mingw-w64's own x87 exp, linked into the program: other
// digits, recorded from a run under Wine, which runs that same code as Windows does.
struct Empreintes {
  const char *build_exp; // which build of exp
  const char *console;   // sha256 of standard output
  const char *trace;     // sha256 of trace.txt
};
static const Empreintes EMPREINTES_FMA = {
    "glibc's FMA build of exp (x86-64), or its aarch64 exp",
    "91f949f26188a8aec9e73352988933f07518741d28af5a0a497419396b98a640",
    "03a76c49fb20d7804b85d5af2dce55d29eb50245276041c78e6375df03e4709e"};
static const Empreintes EMPREINTES_SANS_FMA = {
    "glibc's build of exp for CPUs without FMA",
    "66e161678f36f4bd39a5c381ba7a558c8c4e70c4f3c0b026101bfaf35a0b7263",
    "caf109987a9cc64c616d382eea0e6c36ab0f77245b6c99fa853862b1f3bb0650"};
static const Empreintes EMPREINTES_MINGW = {
    "msvcrt's rand and mingw-w64's exp (a MinGW-w64 build for Windows)",
    "e24555f1f74af0c444813ea0129e6aed6090175e69dd0a8c0cbd01349e00c64c",
    "93c8d9047169850c301754cb1e6d50ef9cd2d19af24542d556b1d0541bca38bf"};

// Inputs on which the two builds of exp round differently, with the bits of each.
struct EcartExp {
  double x;
  std::uint64_t fma, sans_fma;
};
static const EcartExp ECARTS_EXP[] = {
    {-0x1.1472b64ece4d2p+4, 0x3e60d4e872d00541, 0x3e60d4e872d00540},
    {-0x1.0c191bdbcf02ap+5, 0x3ce9245b2dee3b79, 0x3ce9245b2dee3b7a},
    {-0x1.315c42aab99dbp+5, 0x3c7e883e222b553d, 0x3c7e883e222b553e},
    {0x1.aac72a8cd7798p+4, 0x4256586c0c4adde5, 0x4256586c0c4adde6},
    {-0x1.16f984325008dp+4, 0x3e5cbef94b3a169d, 0x3e5cbef94b3a169c},
    {0x1.1128d2cf87c54p+4, 0x4178c46bdd16a745, 0x4178c46bdd16a744},
    {-0x1.2cf381de7d537p+5, 0x3c8a7d8cf03d56b9, 0x3c8a7d8cf03d56ba},
    {0x1.25d3f666fbee2p+5, 0x433fbc42ea05c2a1, 0x433fbc42ea05c2a2},
};

// FNV-1a over the bits of exp at 10001 points of [-20, 20]: the rest of its behaviour.
static std::uint64_t empreinte_exp() {
  std::uint64_t h = 1469598103934665603ull;
  for (int n = -5000; n <= 5000; n++)
    h = (h ^ bits_de(std::exp(n * 0.004))) * 1099511628211ull;
  return h;
}

// glibc's rand: the first draws of two of the run's seeds.
static bool rand_de_glibc() {
  std::srand(12346);
  const int a = std::rand(), b = std::rand();
  std::srand(12396);
  const int c = std::rand();
  return a == 1149326459 && b == 1739906213 && c == 979677467;
}

// msvcrt's rand, as documented: a state s taken to s 214013 + 2531011 modulo 2^32 at
// each draw, which returns bits 16 to 30 of it.
static bool rand_de_msvcrt() {
  for (const unsigned graine : {12346u, 12396u}) {
    std::srand(graine);
    std::uint32_t s = graine;
    for (int n = 0; n < 200; n++) {
      s = s * 214013u + 2531011u;
      if (std::rand() != static_cast<int>(s >> 16 & 0x7fff))
        return false;
    }
  }
  return true;
}

// The digests that apply to this process's rand and exp, found from what they
// return, or nullptr where they are none of those recorded.
static const Empreintes *empreintes_de_la_plateforme() {
  const std::uint64_t h = empreinte_exp();
  if (rand_de_msvcrt())
    return h == 0x7cc780df61af2effull ? &EMPREINTES_MINGW : nullptr;
  if (!rand_de_glibc())
    return nullptr;
  bool comme_fma = true, comme_sans_fma = true;
  for (const EcartExp &e : ECARTS_EXP) {
    const std::uint64_t bits = bits_de(std::exp(e.x));
    comme_fma = comme_fma && bits == e.fma;
    comme_sans_fma = comme_sans_fma && bits == e.sans_fma;
  }
  if (comme_fma && h == 0xb7e726c6574877d5ull)
    return &EMPREINTES_FMA;
  if (comme_sans_fma && h == 0xba7ebef0ae693754ull)
    return &EMPREINTES_SANS_FMA;
  return nullptr;
}

// One plain run in a folder of its own over a longer trace.txt of an earlier run, its
// console output and trace.txt held to the recorded digests of this platform's rand and
// exp: under an emulator (a cross build) the whole check is this one run, minutes long
// there. Lines end with LF alone on every system, Windows included.
TEST(OctetsConnus, MemesOctetsQueLaVersionDeReference) {
  const Empreintes *attendues = empreintes_de_la_plateforme();
  if (attendues == nullptr)
    GTEST_SKIP() << "digests are recorded for glibc's rand with the exp of its x86-64 builds and "
                    "of aarch64, and for msvcrt's rand with mingw-w64's exp; this platform's rand "
                    "or exp is none of them, so its run prints other digits";
  SCOPED_TRACE(attendues->build_exp);
  DossierTemporaire dossier;
  ecrire_fichier(dossier.chemin("trace.txt"), std::string(20000, '#') + "\n");
  Lancement l;
  l.delai = 1800;
  const Resultat r = executer(dossier, l);
  ASSERT_EQ(r.statut, 0) << r.erreurs;
  const std::string trace = lire_fichier(dossier.chemin("trace.txt"));
  EXPECT_EQ(r.sortie.find('\r'), std::string::npos) << "a CR on standard output";
  EXPECT_EQ(trace.find('\r'), std::string::npos) << "a CR in trace.txt";
  EXPECT_EQ(sha256(r.sortie), attendues->console);
  EXPECT_EQ(sha256(trace), attendues->trace);
}

// A full run's digests under each choice of kernels this machine can make: the AVX-512
// kernels where the CPU has them, the AVX2 kernels with glibc told to ignore AVX-512,
// the SSE4 kernels with glibc told to ignore AVX2 and FMA (ctest sets GLIBC_TUNABLES
// for the last two). The run chooses as this process does: same CPU, glibc and tunables;
// it inherits this thread's affinity mask.
enum class Choix { avx512, avx2, sans_fma };

static void memes_octets_avec(Choix choix) {
  const std::string noyau = nom_noyau();
  const bool avx512 = noyau == "avx512";
  const bool avx2 = avx512 || noyau == "avx2";
  if (choix == Choix::avx512 && !avx512)
    GTEST_SKIP() << "no AVX-512 kernels here (CPU, build or GLIBC_TUNABLES)";
  if (choix == Choix::avx2 && (avx512 || !avx2))
    GTEST_SKIP() << "the AVX2 kernels are not this process's choice: run with "
                    "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F on a CPU with AVX2 and FMA";
  if (choix == Choix::sans_fma && avx2)
    GTEST_SKIP() << "the kernels without FMA are not this process's choice: run with "
                    "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA";
  const Empreintes *attendues = empreintes_de_la_plateforme();
  if (attendues == nullptr)
    GTEST_SKIP() << "no digests recorded for this platform's rand and exp";
  SCOPED_TRACE(attendues->build_exp);
  // The plan of each count of CPUs, up to those of this process (0: all of them, where
  // they are more than six; with six or fewer that run is one of the others): the
  // attempts in vector lanes, side by side, or one per thread, every kind of kernel of
  // the choice.
  const int tous = CpuLimites(0).nombre();
  for (int cpu : {1, 2, 3, 4, 5, 6, 0}) {
    SCOPED_TRACE(cpu == 0 ? "all CPUs" : std::to_string(cpu) + " CPUs");
    if (cpu > tous || (cpu == 0 && tous <= 6))
      continue;
    DossierTemporaire dossier;
    Resultat r;
    {
      CpuLimites limites(cpu);
      r = executer(dossier);
    }
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(sha256(r.sortie), attendues->console);
    EXPECT_EQ(sha256(lire_fichier(dossier.chemin("trace.txt"))), attendues->trace);
  }
}

TEST(EmpreintesSelonLeNoyau, Avx512) {
  memes_octets_avec(Choix::avx512);
}

TEST(EmpreintesSelonLeNoyauAvx2, SansAvx512) {
  memes_octets_avec(Choix::avx2);
}

TEST(EmpreintesSelonLeNoyauSansFma, SansAvx2NiFma) {
  memes_octets_avec(Choix::sans_fma);
}
