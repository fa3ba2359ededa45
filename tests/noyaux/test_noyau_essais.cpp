#include "fixtures.h"
#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "noyaux/noyau_groupe.h"
#include "reseau/epoque_reference.h"
#include "reseau/exemples.h"
#include "reseau/fin_epoque.h"
#include "reseau/poids_initiaux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

// The training samples the kernel is given: the program's own 17, or others.
struct Echantillons {
  std::vector<double> x, y; // index 0 unused
  int nombre() const {
    return static_cast<int>(x.size()) - 1;
  }
};

static Echantillons echantillons_du_programme() {
  init_exemples();
  return {std::vector<double>(X, X + NB_EXEMPLES + 1), std::vector<double>(Y, Y + NB_EXEMPLES + 1)};
}

// A record whose every byte is random (trace fields and index-0 elements included),
// so that a field the kernel forgets to write, or writes where it must not, shows.
static Reseau reseau_brouille(std::mt19937_64 &alea) {
  Reseau r;
  unsigned char *octets = reinterpret_cast<unsigned char *>(&r);
  for (std::size_t o = 0; o < sizeof r; o++)
    octets[o] = static_cast<unsigned char>(alea());
  return r;
}

// Every weight drawn from f, in the record's order.
template <typename F> static void remplir_poids(Reseau &r, F f) {
  for (int e = 1; e <= NB_ENTREES; e++)
    for (int i = 1; i <= NB_C1; i++)
      r.M[e][i] = f();
  for (int i = 1; i <= NB_C1; i++)
    for (int j = 1; j <= NB_C2; j++)
      r.W[i][j] = f();
  for (int j = 1; j <= NB_C2; j++)
    for (int k = 1; k <= NB_SORTIES; k++)
      r.Z[j][k] = f();
}

// How attempt n (from 0) of a case starts.
using Depart = std::function<void(Reseau &, int n, std::mt19937_64 &)>;

// Attempt n + 1 of the program: its seeded draw and the starting rate.
static void depart_du_programme(Reseau &r, int n, std::mt19937_64 &) {
  std::srand(12346 + 10 * n);
  tirer_poids(&r);
  r.eta = 0.9;
}

// Uniform weights in [-borne, borne] and a rate in [0.1, 0.9].
static Depart depart_uniforme(double borne) {
  return [borne](Reseau &r, int, std::mt19937_64 &alea) {
    std::uniform_real_distribution<double> poids(-borne, borne);
    remplir_poids(r, [&] { return poids(alea); });
    r.eta = std::uniform_real_distribution<double>(0.1, 0.9)(alea);
  };
}

// Weights from values that drive the sums into every region of exp: zeros of both
// signs, tiny and subnormal arguments, overflow, underflow to subnormal and to zero.
static void depart_limites(Reseau &r, int, std::mt19937_64 &alea) {
  static const double valeurs[] = {0.0,  -0.0,   1e-300, -4.9e-324, 1e-17, -3e-9,
                                   0.4,  -1.3,   40.0,   -79.0,     82.5,  -83.0,
                                   90.0, -700.0, 745.5,  -1e300,    3.0};
  std::uniform_int_distribution<int> choix(0, sizeof valeurs / sizeof valeurs[0] - 1);
  remplir_poids(r, [&] { return valeurs[choix(alea)]; });
  r.eta = 0.9;
}

// The program's draw, then one weight of lane n_isole replaced by v.
static Depart depart_valeur_isolee(int n_isole, double v) {
  return [n_isole, v](Reseau &r, int n, std::mt19937_64 &alea) {
    depart_du_programme(r, n, alea);
    if (n == n_isole)
      r.W[3][7] = v;
  };
}

struct Cas {
  std::string nom;
  Depart depart;
  int nb_epoques;
};

// Which version runs, said in each failure: the lanes' target and the blocks' width.
static std::string version_essais(int largeur) {
  if (!noyau_essais_disponible())
    return "no vector lanes here: the records kind";
  return std::string("vector lanes of ") + nom_cible_essais() + ", blocks of at most " +
         std::to_string(largeur) + " lanes";
}

// The widths of block a caller may ask for: two lanes (NEON's), four (the plan's with
// several CPUs) and the target's own up to NB_VOIES.
const int LARGEURS[] = {2, 4, NB_VOIES};

// The two kinds of group behind the training loop.
enum class Sorte { voies, reseaux };

// One group under test, from its attempts' starts: its kind, the width of its blocks,
// how often its records are asked for, and what it trains.
struct Banc {
  Sorte sorte;
  int largeur;
  int tous;
  std::vector<Reseau> reseaux, gardes;
  Reseau *r[NB_VOIES], *g[NB_VOIES];
  std::unique_ptr<EssaisVoies> v;
  GroupeEssais groupe;
};

static std::unique_ptr<Banc> nouveau_banc(Sorte sorte, int largeur, int tous,
                                          const std::vector<Reseau> &depart) {
  std::unique_ptr<Banc> b(new Banc);
  b->sorte = sorte;
  b->largeur = largeur;
  b->tous = tous;
  b->reseaux = depart;
  b->gardes.resize(depart.size());
  for (std::size_t n = 0; n < depart.size(); n++) {
    b->r[n] = &b->reseaux[n];
    b->g[n] = &b->gardes[n];
  }
  b->v.reset(new EssaisVoies);
  charger_groupe(&b->groupe, sorte == Sorte::voies ? b->v.get() : nullptr, b->r, b->g,
                 static_cast<int>(depart.size()), largeur);
  return b;
}

// Trains nb attempts from depart in a group of each kind: the lanes in blocks of each
// width of LARGEURS (the records kind where the lanes may not run), asked for after every
// epoch, and the records, which have no blocks, once, with the widest, asked for after
// every third epoch; and nb copies with the reference epoch, the rate lowered between
// epochs, the groups side by side with that one reference. Compares after every epoch:
// the sums, the kept attempts (by turns a bound of -inf, +inf twice, so that two epochs in
// a row are kept, the reference's mean itself and the next double above it), each
// attempt's record now (the lanes: its weights) with the reference's, and each kept
// record given back with the reference's record at its last kept epoch. Records and kept
// records are asked for every `tous` epochs and at the last: in between, a group goes on
// as it left them, and the kept record asked for is that of the last of several kept
// epochs.
static void comparer(const Cas &c, int nb, const Echantillons &ech) {
  std::mt19937_64 alea(20261224 + nb);
  std::vector<Reseau> depart, reference, derniere_gardee;
  for (int n = 0; n < nb; n++) {
    depart.push_back(reseau_brouille(alea));
    c.depart(depart.back(), n, alea);
  }
  reference = depart;
  derniere_gardee = depart;
  std::vector<std::unique_ptr<Banc>> bancs;
  for (int largeur : LARGEURS)
    bancs.push_back(nouveau_banc(Sorte::voies, largeur, 1, depart));
  bancs.push_back(nouveau_banc(Sorte::reseaux, NB_VOIES, 3, depart));
  const double inf = std::numeric_limits<double>::infinity();

  for (int epoque = 1; epoque <= c.nb_epoques; epoque++) {
    double eta[NB_VOIES], bornes[NB_VOIES];
    unsigned attendues = 0;
    std::vector<double> attendue(nb);
    for (int n = 0; n < nb; n++) {
      eta[n] = reference[n].eta;
      attendue[n] = somme_epoque_reference(&reference[n], ech.x.data(), ech.y.data(), ech.nombre());
      const double moyenne = attendue[n] / static_cast<double>(ech.nombre());
      const double bornes_possibles[] = {-inf, inf, inf, moyenne, std::nextafter(moyenne, inf)};
      bornes[n] = bornes_possibles[(epoque + n) % 5];
      if (moyenne < bornes[n]) {
        attendues |= 1u << n;
        derniere_gardee[n] = reference[n];
      }
    }
    for (const std::unique_ptr<Banc> &b : bancs) {
      double sommes[NB_VOIES];
      const unsigned gardees =
          epoque_groupe(&b->groupe, ech.x.data(), ech.y.data(), ech.nombre(), eta, bornes, sommes);
      const std::string ou = c.nom + ", " + std::to_string(nb) + " attempts, epoch " +
                             std::to_string(epoque) + ", " +
                             (b->sorte == Sorte::voies
                                  ? version_essais(b->largeur) + ", " +
                                        std::to_string(b->groupe.en_voies) + " of them in the lanes"
                                  : std::string("records"));
      ASSERT_EQ(gardees, attendues) << ou;
      for (int n = 0; n < nb; n++) {
        ASSERT_TRUE(meme_valeur(sommes[n], attendue[n]))
            << ou << ", attempt " << n << ": sum " << sommes[n] << " instead of " << attendue[n];
        if (epoque % b->tous != 0 && epoque != c.nb_epoques)
          continue;
        rendre_reseau(&b->groupe, n);
        // The record holds only the weights given back; the rest is not the group's.
        Reseau maintenant = reference[n];
        std::memcpy(maintenant.M, b->reseaux[n].M, sizeof maintenant.M);
        std::memcpy(maintenant.W, b->reseaux[n].W, sizeof maintenant.W);
        std::memcpy(maintenant.Z, b->reseaux[n].Z, sizeof maintenant.Z);
        ASSERT_TRUE(memes_octets(maintenant, reference[n])) << ou << ", attempt " << n << ", now";
        if ((b->groupe.gardees >> n) & 1) {
          rendre_garde(&b->groupe, n);
          ASSERT_TRUE(memes_octets(b->gardes[n], derniere_gardee[n]))
              << ou << ", attempt " << n << ", record of its last kept epoch";
        }
      }
    }
    for (int n = 0; n < nb; n++)
      baisser_taux(&reference[n]);
  }
}

TEST(NoyauEssais, MemesOctetsQueLEpoqueDeReferenceEpoqueParEpoque) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<Cas> cas = {
      {"the program's draws", depart_du_programme, 200},
      {"uniform weights in [-1, 1]", depart_uniforme(1.0), 200},
      {"uniform weights in [-6, 6]", depart_uniforme(6.0), 100},
      {"uniform weights in [-200, 200], saturated", depart_uniforme(200.0), 50},
      {"weights at the edges of exp", depart_limites, 50},
  };
  const Echantillons ech = echantillons_du_programme();
  for (const Cas &c : cas) {
    for (int nb = 1; nb <= NB_VOIES; nb++) {
      comparer(c, nb, ech);
      if (::testing::Test::HasFatalFailure())
        return;
    }
  }
  // A value off exp's fast path in one lane: its neighbours' lanes stay exact.
  for (int n : {0, 1, 3, 4, 7}) {
    for (double valeur : {NaN, inf, -inf, 1e308}) {
      const Cas c = {std::to_string(valeur) + " in lane " + std::to_string(n),
                     depart_valeur_isolee(n, valeur), 30};
      for (int nb : {n + 1, NB_VOIES}) {
        comparer(c, nb, ech);
        if (::testing::Test::HasFatalFailure())
          return;
      }
    }
  }
}

// Thousands of epochs of six real attempts, past the rate's floor at epoch 800.
TEST(NoyauEssais, SixEssaisDuProgrammeSurTroisMilleEpoques) {
  comparer({"the program's draws", depart_du_programme, 3000}, 6, echantillons_du_programme());
}

// One sample, and a few samples of any value, negative inputs and targets outside
// [0, 1] included; and sums beyond nb never written.
TEST(NoyauEssais, AutresEchantillonsEtSommesAuDelaDeNb) {
  const Echantillons jeux[] = {
      {{0.0, 2.5}, {0.0, 0.3}},
      {{0.0, -4.0, 0.0, 12.5, 1e-3, -0.0}, {0.0, 1.5, -0.25, 0.5, 0.0, 1.0}},
  };
  for (const Echantillons &ech : jeux) {
    for (int nb = 1; nb <= NB_VOIES; nb++) {
      comparer({std::to_string(ech.nombre()) + " samples", depart_uniforme(2.0), 40}, nb, ech);
      if (::testing::Test::HasFatalFailure())
        return;
    }
  }
  if (!noyau_essais_disponible())
    return; // no lanes' epoch to call
  const Echantillons ech = echantillons_du_programme();
  std::mt19937_64 alea(9);
  for (int largeur : LARGEURS) {
    for (int nb = 1; nb < NB_VOIES; nb++) {
      Reseau essais[NB_VOIES];
      const Reseau *r[NB_VOIES];
      for (int n = 0; n < nb; n++) {
        essais[n] = reseau_brouille(alea);
        depart_du_programme(essais[n], n, alea);
        r[n] = &essais[n];
      }
      const std::unique_ptr<EssaisVoies> v(new EssaisVoies);
      charger_essais(v.get(), r, nb, largeur);
      double bornes[NB_VOIES] = {};
      double sommes[NB_VOIES] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
      epoque_essais(v.get(), ech.x.data(), ech.y.data(), ech.nombre(), bornes, sommes);
      for (int n = nb; n < NB_VOIES; n++)
        EXPECT_EQ(sommes[n], n + 1.0) << nb << " attempts, sum " << n << ", " << largeur;
    }
  }
}

// Where the lanes' exp is exact the lanes run in vectors, at the width of the target.
TEST(NoyauEssais, LargeurDeLaCible) {
#if defined(__aarch64__) && defined(COSINUS_HWY)
  // On 64-bit ARM, glibc's one exp rounds as the lanes' aarch64 branch does, on NEON and
  // SVE alike: the lanes must run there.
  EXPECT_TRUE(noyau_essais_disponible()) << version_essais(1);
#endif
  if (!noyau_essais_disponible()) {
    EXPECT_EQ(largeur_essais(), 1);
    GTEST_SKIP() << version_essais(1);
  }
  EXPECT_GE(largeur_essais(), 2) << version_essais(NB_VOIES);
  EXPECT_LE(largeur_essais(), NB_VOIES);
  // On x86-64, as wide as the one-attempt epoch chosen with it: AVX-512's eight, AVX2's four.
  const std::string noyau = nom_noyau();
  if (noyau == "avx512") {
    EXPECT_EQ(largeur_essais(), 8);
  } else if (noyau == "avx2") {
    EXPECT_EQ(largeur_essais(), 4);
  }
}
