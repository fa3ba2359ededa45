// The fused epoch against the reference epoch (the readable routines one sample
// after the other): every version this machine can run, from many starts, must
// leave the very same bytes in the whole record and return the very same sum.
#include "bits.h"
#include "cpu_x86.h"
#include "epoques.h"
#include "fixtures.h"
#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "noyaux/noyau_versions.h"
#include "reseau/epoque_reference.h"
#include "reseau/exemples.h"
#include "reseau/fin_epoque.h"
#include "reseau/poids_initiaux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#if defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>
#endif

namespace {

struct Version {
  std::string nom;
  Epoque epoque;
  int cible; // its target in the table (noyaux/noyau_versions.h), -1: runs everywhere
};

void PrintTo(const Version &v, std::ostream *flux) {
  *flux << v.nom;
}

// The portable epoch, the one-attempt epoch of every target built and the same in vectors
// of two lanes, and the one epoque_noyau runs.
std::vector<Version> versions() {
  std::vector<Version> v = {{"portable", epoque_noyau_portable, -1}};
  for (int n = 0; n < nb_versions_noyaux(); n++) {
    const VersionNoyaux &c = version_noyaux(n);
    v.push_back({c.nom, c.epoque, n});
    v.push_back({c.nom + std::string("_2_voies"), c.epoque_deux_voies, n});
  }
  v.push_back({"choisie", epoque_noyau, -1});
  return v;
}

// Why a machine may not run target n's kernels.
std::string pourquoi_pas(int n) {
  return std::string(version_noyaux(n).nom) +
         " cannot run here: its instructions are not usable as the C library sees them, or "
         "glibc's exp is not the build its lanes follow, or the lanes' exp is not exact";
}

double bits_au_hasard(std::mt19937_64 &g) {
  return depuis_bits(g());
}

template <int N> void brouiller(double (&v)[N], std::mt19937_64 &g) {
  for (int n = 1; n < N; n++)
    v[n] = bits_au_hasard(g);
}
template <int A, int B> void brouiller(double (&m)[A][B], std::mt19937_64 &g) {
  for (int a = 1; a < A; a++)
    for (int b = 1; b < B; b++)
      m[a][b] = bits_au_hasard(g);
}

// Random bits in every used element of every field a step writes before it reads,
// so that a version that leaves one unwritten, or reads one, shows.
void brouiller_trace(Reseau &r, std::mt19937_64 &g) {
  brouiller(r.entree, g), brouiller(r.cible, g), brouiller(r.somme1, g), brouiller(r.sortie1, g);
  brouiller(r.somme2, g), brouiller(r.sortie2, g), brouiller(r.somme3, g), brouiller(r.sortie3, g);
  brouiller(r.erreur, g), brouiller(r.derivee3, g), brouiller(r.delta3, g);
  brouiller(r.retour3, g), brouiller(r.retour2, g), brouiller(r.delta_Z, g);
  brouiller(r.delta_W, g), brouiller(r.delta_M, g), brouiller(r.derivee2, g);
  brouiller(r.somme_retour2, g), brouiller(r.delta2, g), brouiller(r.derivee1, g);
  brouiller(r.somme_retour1, g), brouiller(r.delta1, g);
  r.erreur_totale = bits_au_hasard(g);
}

// What the reference runs went through, read from its trace after each epoch.
struct Couverture {
  int sorties_saturees = 0; // a sigmoid output exactly 0.0 or 1.0
  int sommes_extremes = 0;  // a weighted sum beyond 512 in magnitude
  int non_finis = 0;        // a NaN or infinity in a weight
};

void noter(const Reseau &r, Couverture *c) {
  auto voir = [c](double somme, double sortie) {
    c->sorties_saturees += sortie == 0.0 || sortie == 1.0;
    c->sommes_extremes += std::fabs(somme) > 512.0;
  };
  for (int i = 1; i <= NB_C1; i++)
    voir(r.somme1[i], r.sortie1[i]);
  for (int j = 1; j <= NB_C2; j++)
    voir(r.somme2[j], r.sortie2[j]);
  voir(r.somme3[1], r.sortie3[1]);
  c->non_finis += !std::isfinite(r.W[1][1]) || !std::isfinite(r.M[1][1]);
}

// Runs nb_epoques epochs of the reference and of `epoque` from depart, the rate
// lowered between epochs when `taux` is set, and compares after every epoch.
// Returns "" or where they first part.
std::string ecart(const Reseau &depart, const double x[], const double y[], int nb_exemples,
                  int nb_epoques, Epoque epoque, bool taux, std::mt19937_64 &g,
                  Couverture *c = nullptr) {
  Reseau ref = depart, noyau = depart;
  brouiller_trace(noyau, g);
  for (int n = 1; n <= nb_epoques; n++) {
    const double somme_ref = somme_epoque_reference(&ref, x, y, nb_exemples);
    const double somme_noyau = epoque(&noyau, x, y, nb_exemples);
    if (c)
      noter(ref, c);
    const std::string ou = "epoch " + std::to_string(n) + ": ";
    if (!meme_valeur(somme_noyau, somme_ref))
      return ou + "sum " + en_hexa(somme_noyau) + " instead of " + en_hexa(somme_ref);
    const std::string champ = premiere_difference(noyau, ref);
    if (!champ.empty())
      return ou + champ;
    if (taux) {
      baisser_taux(&ref);
      baisser_taux(&noyau);
    }
  }
  return "";
}

class Noyau : public ::testing::TestWithParam<Version> {
protected:
  void SetUp() override {
    if (GetParam().cible >= 0 && !version_noyaux_possible(GetParam().cible))
      GTEST_SKIP() << pourquoi_pas(GetParam().cible);
    init_exemples();
  }
};

// Random starts: weights from small to far beyond what saturates every sigmoid (so
// that exp overflows, underflows and leaves its fast path), rates from 0 to 2, the
// real samples or random ones, a few with a NaN, an infinity or a huge input.
TEST_P(Noyau, MemesOctetsQueLaReferenceDepuisDesDepartsAuHasard) {
  const double echelles[] = {0.5, 1.0, 3.0, 10.0, 100.0, 1e4};
  const double taux[] = {0.9, 0.1, 0.0, 2.0, 0.37};
  const double speciaux[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             1e300,
                             -0.0,
                             4.9e-324};
  std::mt19937_64 g(20261222);
  Couverture c;
  for (int depart = 0; depart < 200; depart++) {
    const double echelle = echelles[depart % 6];
    std::uniform_real_distribution<double> poids(-echelle, echelle);
    Reseau r;
    std::memset(&r, 0, sizeof r);
    remplir_indices_zero(r, bits_au_hasard(g));
    for (int i = 1; i <= NB_C1; i++)
      r.M[1][i] = poids(g);
    for (int i = 1; i <= NB_C1; i++)
      for (int j = 1; j <= NB_C2; j++)
        r.W[i][j] = poids(g);
    for (int j = 1; j <= NB_C2; j++)
      r.Z[j][1] = poids(g);
    r.eta = taux[depart % 5];
    brouiller_trace(r, g);

    double x[NB_EXEMPLES + 1], y[NB_EXEMPLES + 1];
    int nb = NB_EXEMPLES;
    std::memcpy(x, X, sizeof x);
    std::memcpy(y, Y, sizeof y);
    if (depart % 3 != 0) {
      std::uniform_real_distribution<double> abscisse(-12.0, 12.0), cible(0.0, 1.0);
      nb = 1 + static_cast<int>(g() % NB_EXEMPLES);
      for (int s = 1; s <= nb; s++) {
        x[s] = abscisse(g);
        y[s] = cible(g);
      }
      if (depart % 3 == 2)
        x[1 + g() % nb] = speciaux[(depart / 3) % 6];
    }
    const std::string e = ecart(r, x, y, nb, 50, GetParam().epoque, false, g, &c);
    ASSERT_EQ(e, "") << "start " << depart << " (weights within " << echelle << ", rate " << r.eta
                     << ", " << nb << " samples)";
  }
  // The starts reached the extreme paths of exp and of the sigmoid.
  EXPECT_GT(c.sorties_saturees, 0);
  EXPECT_GT(c.sommes_extremes, 0);
  EXPECT_GT(c.non_finis, 0);
}

// The six attempts of training from their own weights, long enough for the rate to
// reach its floor.
TEST_P(Noyau, MemesOctetsQueLaReferenceSurLesEssaisDeLApprentissage) {
  std::mt19937_64 g(6);
  for (int essai = 1; essai <= 6; essai++) {
    Reseau r;
    std::memset(&r, 0, sizeof r);
    remplir_indices_zero(r, NaN);
    std::srand(12346 + 10 * (essai - 1));
    tirer_poids(&r);
    r.eta = 0.9;
    ASSERT_EQ(ecart(r, X, Y, NB_EXEMPLES, 3000, GetParam().epoque, true, g), "")
        << "attempt " << essai;
  }
}

TEST_P(Noyau, SansExempleRienNeChange) {
  Reseau r = reseau_varie();
  remplir_indices_zero(r, NaN);
  const Reseau avant = r;
  const double somme = GetParam().epoque(&r, X, Y, 0);
  EXPECT_EQ(std::signbit(somme), false);
  EXPECT_EQ(somme, 0.0);
  EXPECT_TRUE(memes_octets(r, avant));
}

INSTANTIATE_TEST_SUITE_P(Versions, Noyau, ::testing::ValuesIn(versions()),
                         [](const ::testing::TestParamInfo<Version> &v) { return v.param.nom; });

// The epoch of several records side by side, and how many records a call takes.
struct Cote {
  std::string nom;
  Epoques epoques;
  int cible; // its target in the table, -1: runs everywhere
  int k;
};

// Every target's side-by-side epochs on 2, 3 and 5 records (pairs, triples, and groups
// followed by those left), and the chosen ones on 1, 2, 3 and 6.
std::vector<Cote> cotes() {
  std::vector<Cote> c;
  for (int n = 0; n < nb_versions_noyaux(); n++) {
    const VersionNoyaux &v = version_noyaux(n);
    for (int k : {2, 3, 5})
      c.push_back({v.nom + ("_" + std::to_string(k)), v.epoques, n, k});
  }
  for (int k : {1, 2, 3, 6})
    c.push_back({"choisie_" + std::to_string(k), epoques_noyau, -1, k});
  return c;
}

void PrintTo(const Cote &c, std::ostream *flux) {
  *flux << c.nom;
}

class Cotes : public ::testing::TestWithParam<Cote> {};

// The weights of r.
PoidsReseau poids_de(const Reseau &r) {
  PoidsReseau p;
  std::memcpy(p.M, r.M, sizeof p.M);
  std::memcpy(p.W, r.W, sizeof p.W);
  std::memcpy(p.Z, r.Z, sizeof p.Z);
  return p;
}

// The same bits in every used element of M, W and Z (index 0 is no one's), as an
// assertion that says where not.
::testing::AssertionResult memes_poids(const PoidsReseau &obtenu, const PoidsReseau &attendu) {
  auto ecart = [](const char *nom, int a, int b, double x, double y) {
    return ::testing::AssertionFailure()
           << nom << "[" << a << "][" << b << "]: " << en_hexa(x) << " instead of " << en_hexa(y);
  };
  for (int i = 1; i <= NB_C1; i++)
    if (!meme_valeur(obtenu.M[1][i], attendu.M[1][i]))
      return ecart("M", 1, i, obtenu.M[1][i], attendu.M[1][i]);
  for (int i = 1; i <= NB_C1; i++)
    for (int j = 1; j <= NB_C2; j++)
      if (!meme_valeur(obtenu.W[i][j], attendu.W[i][j]))
        return ecart("W", i, j, obtenu.W[i][j], attendu.W[i][j]);
  for (int j = 1; j <= NB_C2; j++)
    if (!meme_valeur(obtenu.Z[j][1], attendu.Z[j][1]))
      return ecart("Z", j, 1, obtenu.Z[j][1], attendu.Z[j][1]);
  return ::testing::AssertionSuccess();
}

// k records side by side, each from a start of its own: the attempts of training, one
// of them with weights far beyond what saturates every sigmoid (its exps off their fast
// path while the others' stay on it), each at a rate of its own. After every epoch each
// record's weights and sum are those of the reference epoch, and of epoque_noyau; the
// records kept (by turns a bound of -inf, +inf twice, the reference's mean itself and
// the next double above it) have their weights before the last step, those of the
// reference run to that step, and the others' are not written. The epochs take the whole
// sample set, then a single sample.
TEST_P(Cotes, ChaqueReseauCommeSeul) {
  const Cote &c = GetParam();
  if (c.cible >= 0 && !version_noyaux_possible(c.cible))
    GTEST_SKIP() << pourquoi_pas(c.cible);
  init_exemples();
  constexpr int MAX = 6;
  ASSERT_LE(c.k, MAX);
  const double inf = std::numeric_limits<double>::infinity();
  std::mt19937_64 g(21);
  Reseau ref[MAX], seul[MAX], cote[MAX];
  Reseau *adresses[MAX];
  PoidsReseau avant[MAX];
  PoidsReseau *vers_avant[MAX];
  for (int a = 0; a < c.k; a++) {
    std::memset(&ref[a], 0, sizeof(Reseau));
    remplir_indices_zero(ref[a], bits_au_hasard(g));
    std::srand(12346 + 10 * a);
    tirer_poids(&ref[a]);
    if (a == 1)
      for (int j = 1; j <= NB_C2; j++)
        ref[a].W[1][j] *= 1e4;
    ref[a].eta = 0.9 - 0.2 * a;
    seul[a] = ref[a];
    cote[a] = ref[a];
    brouiller_trace(cote[a], g);
    adresses[a] = &cote[a];
    vers_avant[a] = &avant[a];
  }
  for (int n = 1; n <= 1000; n++) {
    const int nb = n < 999 ? NB_EXEMPLES : 1;
    double bornes[MAX], sommes_ref[MAX];
    PoidsReseau avant_ref[MAX], sans_garde[MAX];
    unsigned attendues = 0;
    for (int a = 0; a < c.k; a++) {
      // The reference to the last step, its weights, then the last step.
      const double premieres = somme_epoque_reference(&ref[a], X, Y, nb - 1);
      avant_ref[a] = poids_de(ref[a]);
      sommes_ref[a] = premieres + somme_epoque_reference(&ref[a], X + nb - 1, Y + nb - 1, 1);
      const double moyenne = sommes_ref[a] / static_cast<double>(nb);
      const double bornes_possibles[] = {-inf, inf, inf, moyenne, std::nextafter(moyenne, inf)};
      bornes[a] = bornes_possibles[(n + a) % 5];
      attendues |= (moyenne < bornes[a] ? 1u : 0u) << a;
      brouiller(avant[a].M, g), brouiller(avant[a].W, g), brouiller(avant[a].Z, g);
      sans_garde[a] = avant[a];
    }
    double sommes[MAX];
    const unsigned gardees = c.epoques(adresses, c.k, X, Y, nb, bornes, vers_avant, sommes);
    const std::string ou = "epoch " + std::to_string(n);
    ASSERT_EQ(gardees, attendues) << ou;
    for (int a = 0; a < c.k; a++) {
      const double somme_seul = epoque_noyau(&seul[a], X, Y, nb);
      const std::string ici = ou + ", record " + std::to_string(a);
      ASSERT_TRUE(meme_valeur(sommes_ref[a], somme_seul)) << ici << ": the reference's split";
      ASSERT_TRUE(meme_valeur(sommes[a], sommes_ref[a]))
          << ici << ": sum " << en_hexa(sommes[a]) << " instead of " << en_hexa(sommes_ref[a]);
      ASSERT_TRUE(memes_poids(poids_de(cote[a]), poids_de(ref[a]))) << ici << ": weights";
      ASSERT_EQ(premiere_difference(seul[a], ref[a]), "") << ici;
      const PoidsReseau &attendu = ((gardees >> a) & 1) != 0 ? avant_ref[a] : sans_garde[a];
      ASSERT_TRUE(memes_poids(avant[a], attendu)) << ici << ": weights before the last step";
      baisser_taux(&ref[a]);
      baisser_taux(&seul[a]);
      baisser_taux(&cote[a]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, Cotes, ::testing::ValuesIn(cotes()),
                         [](const ::testing::TestParamInfo<Cote> &v) { return v.param.nom; });

// Whether the table's target nom may run here: on x86-64, the CPU has its instructions
// and the tunables leave them (tests/cpu_x86.h), and glibc's exp is the build its lanes follow
// (the FMA build where AVX2 and FMA are left, else, without FMA4, one without FMA); on
// aarch64 Linux, the kernel reports its instructions. Targets of other systems: true.
bool cible_attendue(const std::string &nom) {
#if defined(__x86_64__) && defined(__GLIBC__)
  if (nom == "sse4")
    return cpu_sse4() && !cpu_avx2_fma() && !cpu_fma4();
  if (nom == "avx2")
    return cpu_avx2();
  if (nom == "avx512")
    return cpu_avx2() && cpu_avx512();
  ADD_FAILURE() << "no CPU features known for the x86-64 target " << nom;
  return false;
#elif defined(__aarch64__) && defined(__linux__)
  // What the kernel tells of the CPU (qemu's from QEMU_CPU); NEON is on every one.
  const bool sve = (getauxval(AT_HWCAP) & HWCAP_SVE) != 0;
  if (nom == "sve2")
    return sve && (getauxval(AT_HWCAP2) & HWCAP2_SVE2) != 0;
  if (nom == "sve")
    return sve;
  if (nom == "neon")
    return true;
  ADD_FAILURE() << "no CPU features known for the aarch64 target " << nom;
  return false;
#else
  (void)nom;
  return true;
#endif
}

} // namespace

// The name against the CPU and the tunables: the one-attempt epoch of the first target of
// the table that the CPU has (every target has one), "portable" where none is there.
// Also run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F, =-AVX2,-FMA and =-BMI2
// (tests/CMakeLists.txt).
TEST(NomNoyau, SelonLeProcesseurEtLesReglagesDeGlibc) {
  std::string attendu = "portable";
  for (int n = 0; n < nb_versions_noyaux(); n++) {
    if (cible_attendue(version_noyaux(n).nom)) {
      attendu = version_noyaux(n).nom;
      break;
    }
  }
  EXPECT_EQ(nom_noyau(), attendu);
}

// What the plan is told the one-attempt epoch best takes side by side, by the width of the
// target chosen (that of its attempt lanes, 8 at most): three records from eight lanes
// (AVX-512, SVE of 512 bits or more), two from four (AVX2, SVE of 256), one from two
// (SSE4, NEON) and with the portable epoch.
TEST(NomNoyau, CoteACoteSelonLaLargeur) {
  const int largeur = largeur_essais();
  const int attendu = std::string(nom_noyau()) == "portable" ? 1
                      : largeur >= 8                         ? 3
                      : largeur >= 4                         ? 2
                                                             : 1;
  EXPECT_EQ(epoques_cote_a_cote(), attendu) << nom_noyau() << ", " << largeur << " lanes";
}

// What training runs: the kernel's epoch with the rate rule and the mean, the same
// bytes as the reference epoch of training.
TEST(EpoqueParNoyau, CommeEpoqueApprentissage) {
  init_exemples();
  Reseau ref;
  std::memset(&ref, 0, sizeof ref);
  remplir_indices_zero(ref, NaN);
  std::srand(12346);
  tirer_poids(&ref);
  ref.eta = 0.9;
  Reseau noyau = ref;
  for (int n = 1; n <= 1000; n++) {
    const double moyenne_ref = epoque_apprentissage(&ref);
    const double moyenne = epoque_par_noyau(&noyau);
    ASSERT_TRUE(meme_valeur(moyenne, moyenne_ref)) << "epoch " << n;
    ASSERT_EQ(premiere_difference(noyau, ref), "") << "epoch " << n;
  }
}
