// The printer of the training lines on attempts filled in by hand: the best of each
// line, the attempt kept, the end at a converged attempt, and the order of the lines
// while the attempts are still being published from another thread; and the shared
// record's rules where two threads train the same attempt.
#include "apprentissage/impression_essais.h"
#include "apprentissage/suivi_essais.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

struct Scenario {
  const char *nom;
  std::vector<std::vector<double>> moyennes; // moyennes[n - 1]: epoch means of attempt n
  int converge;                              // attempt whose last epoch converged, 0: none
  const char *console;
  int retenu;
  double best_erreur;
};

void PrintTo(const Scenario &c, std::ostream *flux) {
  *flux << c.nom;
}

class ImpressionDesEssais : public ::testing::TestWithParam<Scenario> {};

TEST_P(ImpressionDesEssais, LignesMeilleurEtEssaiRetenu) {
  const Scenario &c = GetParam();
  const std::unique_ptr<SuiviEssais> s(new SuiviEssais);
  for (int essai = 1; essai <= NB_ESSAIS; essai++) {
    SuiviEssai &e = s->essais[essai];
    const std::vector<double> &m = c.moyennes[essai - 1];
    for (size_t n = 0; n < m.size(); n++)
      e.moyennes[n + 1] = m[n];
    e.faites = static_cast<int>(m.size());
    e.converge = essai == c.converge;
    e.termine = true;
  }
  int retenu = -1;
  double best_erreur = 0.0;
  ConsoleEssais lignes = {&std::cout, nullptr};
  const std::string console =
      console_capturee([&] { best_erreur = imprimer_essais(s.get(), &lignes, &retenu); });
  EXPECT_EQ(console, c.console);
  EXPECT_EQ(retenu, c.retenu);
  EXPECT_EQ(best_erreur, c.best_erreur);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, ImpressionDesEssais,
    ::testing::Values(
        // Attempt 2 equals attempt 1's lowest mean: the earlier attempt is kept.
        Scenario{"egalite",
                 {{0.5, 0.25}, {0.25}, {0.75}, {0.75}, {0.75}, {0.75}},
                 0,
                 "1 : 1 --->  0.5000 best : 0.5000\n1 : 2 --->  0.2500 best : 0.2500\n1 : 0.2500\n"
                 "2 : 1 --->  0.2500 best : 0.2500\n2 : 0.2500\n"
                 "3 : 1 --->  0.7500 best : 0.2500\n3 : 0.2500\n"
                 "4 : 1 --->  0.7500 best : 0.2500\n4 : 0.2500\n"
                 "5 : 1 --->  0.7500 best : 0.2500\n5 : 0.2500\n"
                 "6 : 1 --->  0.7500 best : 0.2500\n6 : 0.2500\n",
                 1,
                 0.25},
        // A later attempt goes lower: its line shows the new best, it is kept.
        Scenario{"plus_bas_ensuite",
                 {{0.5}, {0.625}, {0.375, 0.125}, {0.25}, {0.125}, {0.25}},
                 0,
                 "1 : 1 --->  0.5000 best : 0.5000\n1 : 0.5000\n"
                 "2 : 1 --->  0.6250 best : 0.5000\n2 : 0.5000\n"
                 "3 : 1 --->  0.3750 best : 0.3750\n3 : 2 --->  0.1250 best : 0.1250\n3 : 0.1250\n"
                 "4 : 1 --->  0.2500 best : 0.1250\n4 : 0.1250\n"
                 "5 : 1 --->  0.1250 best : 0.1250\n5 : 0.1250\n"
                 "6 : 1 --->  0.2500 best : 0.1250\n6 : 0.1250\n",
                 3,
                 0.125},
        // Attempt 2 converges: nothing of the attempts after it, though they have epochs.
        Scenario{"convergence_essai_2",
                 {{0.5}, {0.25, 0.0078125}, {0.001}, {0.001}, {0.001}, {0.001}},
                 2,
                 "1 : 1 --->  0.5000 best : 0.5000\n1 : 0.5000\n"
                 "2 : 1 --->  0.2500 best : 0.2500\n2 : 2 --->  0.0078 best : 0.0078\n"
                 "2 : 0.0078\n",
                 2,
                 0.0078125},
        Scenario{"convergence_premiere_epoque",
                 {{0.005}, {0.001}, {0.001}, {0.001}, {0.001}, {0.001}},
                 1,
                 "1 : 1 --->  0.0050 best : 0.0050\n1 : 0.0050\n",
                 1,
                 0.005}),
    [](const auto &info) { return std::string(info.param.nom); });

// Attempts already ended when the printer reaches them, long enough to be cut into
// chunks formed on several threads: the same bytes, kept attempt and best as when the
// printer forms every line itself. Each attempt's means come from a rule of the epoch.
struct EssaisEnMorceaux {
  const char *nom;
  int epoques[NB_ESSAIS];              // epochs of attempts 1 to 6
  double (*moyenne)(int essai, int e); // mean of epoch e of an attempt
  int converge;                        // attempt whose last epoch converged, 0: none
};

void PrintTo(const EssaisEnMorceaux &c, std::ostream *flux) {
  *flux << c.nom;
}

constexpr int L = LIGNES_PAR_MORCEAU;

class ImpressionEnMorceaux : public ::testing::TestWithParam<EssaisEnMorceaux> {};

TEST_P(ImpressionEnMorceaux, MemesOctetsQuUneLigneApresLAutre) {
  const EssaisEnMorceaux &c = GetParam();
  const std::unique_ptr<SuiviEssais> s(new SuiviEssais);
  for (int essai = 1; essai <= NB_ESSAIS; essai++) {
    SuiviEssai &e = s->essais[essai];
    for (int epoque = 1; epoque <= c.epoques[essai - 1]; epoque++)
      e.moyennes[epoque] = c.moyenne(essai, epoque);
    e.faites = c.epoques[essai - 1];
    e.converge = essai == c.converge;
    e.termine = true;
  }
  ConsoleEssais lignes = {&std::cout, nullptr};
  int retenu_seul = -1;
  double best_seul = 0.0;
  const std::string seul =
      console_capturee([&] { best_seul = imprimer_essais(s.get(), &lignes, &retenu_seul, 1); });
  for (const int formateurs : {2, 3, NB_ESSAIS}) {
    SCOPED_TRACE(std::to_string(formateurs) + " threads");
    int retenu = -1;
    double best_erreur = 0.0;
    const std::string console = console_capturee(
        [&] { best_erreur = imprimer_essais(s.get(), &lignes, &retenu, formateurs); });
    EXPECT_TRUE(console == seul)
        << "first difference at byte "
        << std::mismatch(console.begin(), console.end(), seul.begin(), seul.end()).first -
               console.begin();
    EXPECT_EQ(retenu, retenu_seul);
    EXPECT_EQ(bits_de(best_erreur), bits_de(best_seul));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Essais, ImpressionEnMorceaux,
    ::testing::Values(
        // Attempt 1 falls to 0.25, then every later mean equals that carried best or
        // stays above it; attempt 4 has no epoch, its summary line alone.
        EssaisEnMorceaux{"egal_au_best_porte",
                         {3 * L + 7, 2 * L, L + 1, 0, L, 5},
                         [](int essai, int e) {
                           if (essai == 1)
                             return e <= 2 * L ? 1.0 / e + 0.25 : 0.25;
                           return e % 3 == 0 ? 0.25 : 0.5 + e * 1e-6;
                         },
                         0},
        // A zero reached, then a negative zero at a chunk's first epoch and at an
        // attempt's first: not lower, the best stays "0.0000" and attempt 2 kept.
        EssaisEnMorceaux{"zeros_signes",
                         {L + 3, 3 * L, 2 * L + 1, L, L, L},
                         [](int essai, int e) {
                           if (essai == 2 && e >= L)
                             return 0.0;
                           if ((essai >= 3 && e == 1) || e == L + 1 || e == 2 * L + 1)
                             return -0.0;
                           return 0.75 - e * 1e-5;
                         },
                         0},
        // A new lowest mean at the first epoch of a chunk, of an attempt, and at a
        // chunk's last: the later attempt kept.
        EssaisEnMorceaux{"nouveau_plus_bas_en_tete",
                         {2 * L + 2, 4 * L, 3 * L, 2 * L, L + 9, 2 * L},
                         [](int essai, int e) {
                           if (essai == 5 && e == 1)
                             return 0.0125;
                           if (e == L + 1 || e == 3 * L)
                             return 0.125 / (essai * 2 + (e > L + 1 ? 1 : 0));
                           return 0.5 + (e % 7) * 0.01;
                         },
                         0},
        // Attempt 3 converged: nothing of attempts 4 to 6, though they have epochs.
        EssaisEnMorceaux{"convergence_essai_3",
                         {2 * L, L + 5, 3 * L - 1, 2 * L, 2 * L, 2 * L},
                         [](int essai, int e) { return 0.5 / (essai * 1000 + e); },
                         3},
        // Means of 300 digits and nan: lines far longer than a chunk's buffer holds at
        // its usual size, whose rest the printer forms itself, the best carried into it
        // from epoch 3.
        EssaisEnMorceaux{"lignes_longues",
                         {L + 1, 3 * L, L, L, L, L},
                         [](int essai, int e) {
                           if (e % 5 == 0)
                             return NaN;
                           return essai == 1 && e == 3 ? 0.5 : 1e300 * (essai + e % 7);
                         },
                         0}),
    [](const auto &info) { return std::string(info.param.nom); });

// A console that a test can read while another thread writes to it.
class ConsolePartagee : public std::streambuf {
public:
  std::string texte() {
    std::lock_guard<std::mutex> garde(verrou_);
    return texte_;
  }

protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      std::lock_guard<std::mutex> garde(verrou_);
      texte_ += traits_type::to_char_type(c);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char *s, std::streamsize n) override {
    std::lock_guard<std::mutex> garde(verrou_);
    texte_.append(s, static_cast<size_t>(n));
    return n;
  }

private:
  std::mutex verrou_;
  std::string texte_;
};

TEST(ImpressionEnDirect, LEssai1PendantQuIlTourneLesSuivantsApres) {
  // Attempts 2 to 6 end first; attempt 1 publishes LOT_REVEIL epochs, then waits
  // until its lines are on the console, then the rest. The printer must show
  // attempt 1's lines while it runs and nothing of attempt 2 before it ends.
  const int nb = 2 * LOT_REVEIL + 3;
  const std::unique_ptr<SuiviEssais> s(new SuiviEssais);
  ConsolePartagee console;
  std::streambuf *precedent = std::cout.rdbuf(&console);
  const std::ios::fmtflags drapeaux = std::cout.flags();
  const std::streamsize precision = std::cout.precision();
  std::cout << std::fixed << std::setprecision(4);

  bool vu_en_direct = false;
  std::string vu;
  std::thread essais([&] {
    const Reseau garde{};
    for (int essai = 2; essai <= NB_ESSAIS; essai++) {
      s->essais[essai].moyennes[1] = 0.75;
      publier_epoque(s.get(), essai, 1);
      terminer_essai(s.get(), essai, false, garde);
    }
    for (int epoque = 1; epoque <= nb; epoque++) {
      s->essais[1].moyennes[epoque] = 0.5;
      publier_epoque(s.get(), 1, epoque);
      if (epoque == LOT_REVEIL) {
        const std::string attendue = "1 : " + std::to_string(LOT_REVEIL) + " --->  ";
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!vu_en_direct && std::chrono::steady_clock::now() < limite) {
          vu = console.texte();
          vu_en_direct = vu.find(attendue) != std::string::npos;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    }
    terminer_essai(s.get(), 1, false, garde);
  });
  int retenu = 0;
  ConsoleEssais lignes = {&std::cout, nullptr};
  const double best_erreur = imprimer_essais(s.get(), &lignes, &retenu);
  essais.join();
  std::cout.flags(drapeaux);
  std::cout.precision(precision);
  std::cout.rdbuf(precedent);

  EXPECT_TRUE(vu_en_direct) << "attempt 1's lines were not printed while it ran";
  EXPECT_EQ(vu.find("2 : 1 --->  "), std::string::npos);
  std::string attendu;
  for (int epoque = 1; epoque <= nb; epoque++)
    attendu += "1 : " + std::to_string(epoque) + " --->  0.5000 best : 0.5000\n";
  attendu += "1 : 0.5000\n";
  for (int essai = 2; essai <= NB_ESSAIS; essai++)
    attendu += std::to_string(essai) + " : 1 --->  0.7500 best : 0.5000\n" + std::to_string(essai) +
               " : 0.5000\n";
  EXPECT_EQ(console.texte(), attendu);
  EXPECT_EQ(retenu, 1);
  EXPECT_EQ(best_erreur, 0.5);
}

TEST(ImpressionEnDirect, EnMorceauxCeQuiEstPublieLaSuiteEnsuite) {
  // Attempt 1 has many epochs published but goes on: those are formed in chunks, and
  // the epochs published after them follow one by one, with the best carried on, and the
  // later attempts after. The same bytes as the printer forming every line itself.
  const int publiees = 3 * L + 5, toutes = publiees + 7;
  auto moyenne = [](int essai, int e) {
    return 0.5 / (essai + e % 11) + (e == toutes ? 0.0 : 0.1);
  };
  const std::unique_ptr<SuiviEssais> s(new SuiviEssais), fini(new SuiviEssais);
  for (int essai = 1; essai <= NB_ESSAIS; essai++) {
    const int nb = essai == 1 ? toutes : L;
    for (int e = 1; e <= nb; e++) {
      s->essais[essai].moyennes[e] = moyenne(essai, e);
      fini->essais[essai].moyennes[e] = moyenne(essai, e);
    }
    fini->essais[essai].faites = nb;
    fini->essais[essai].termine = true;
    if (essai > 1) {
      s->essais[essai].faites = nb;
      s->essais[essai].termine = true;
    }
  }
  s->essais[1].faites = publiees;
  ConsoleEssais lignes = {&std::cout, nullptr};
  int retenu_seul = -1;
  const std::string attendu =
      console_capturee([&] { imprimer_essais(fini.get(), &lignes, &retenu_seul, 1); });

  ConsolePartagee console;
  std::streambuf *precedent = std::cout.rdbuf(&console);
  const std::ios::fmtflags drapeaux = std::cout.flags();
  const std::streamsize precision = std::cout.precision();
  std::cout << std::fixed << std::setprecision(4);
  std::thread suite([&] {
    // The rest published once the first epochs are on the console, or late.
    const std::string derniere = "1 : " + std::to_string(publiees) + " --->  ";
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (console.texte().find(derniere) == std::string::npos &&
           std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    publier_epoque(s.get(), 1, toutes);
    terminer_essai(s.get(), 1, false, Reseau{});
  });
  int retenu = -1;
  imprimer_essais(s.get(), &lignes, &retenu, NB_ESSAIS);
  suite.join();
  std::cout.flags(drapeaux);
  std::cout.precision(precision);
  std::cout.rdbuf(precedent);
  EXPECT_TRUE(console.texte() == attendu);
  EXPECT_EQ(retenu, retenu_seul);
}

// Two threads may train the same epochs of an attempt, one of them late: what the printer
// reads must not go back.
TEST(SuiviDesEssais, LeCompteNeBaissePas) {
  const std::unique_ptr<SuiviEssais> s(new SuiviEssais);
  struct Etape {
    int epoque, attendu;
  };
  for (const Etape &e : {Etape{3, 3}, Etape{5, 5}, Etape{4, 5}, Etape{1, 5}, Etape{6, 6}}) {
    publier_epoque(s.get(), 2, e.epoque);
    EXPECT_EQ(s->essais[2].faites.load(), e.attendu) << "after epoch " << e.epoque;
  }
  EXPECT_EQ(s->essais[1].faites.load(), 0);
}

TEST(SuiviDesEssais, LaPremiereFinEstGardee) {
  const std::unique_ptr<SuiviEssais> s(new SuiviEssais);
  Reseau premier{}, second{};
  premier.eta = 0.25;
  second.eta = 0.5;
  terminer_essai(s.get(), 3, true, premier);
  terminer_essai(s.get(), 3, false, second);
  EXPECT_TRUE(s->essais[3].termine.load());
  EXPECT_TRUE(s->essais[3].converge);
  EXPECT_EQ(s->essais[3].instantane.eta, 0.25);
  EXPECT_FALSE(s->essais[2].termine.load());
}

// What no thread needs to train further: an ended attempt, one after the first that
// converged, any once the printer is done.
TEST(SuiviDesEssais, EssaisFinis) {
  const std::unique_ptr<SuiviEssais> s(new SuiviEssais);
  const Reseau garde{};
  terminer_essai(s.get(), 1, false, garde);
  signaler_convergence(s.get(), 4);
  signaler_convergence(s.get(), 5);
  const bool attendus[NB_ESSAIS + 1] = {false, true, false, false, false, true, true};
  for (int essai = 1; essai <= NB_ESSAIS; essai++)
    EXPECT_EQ(essai_fini(s.get(), essai), attendus[essai]) << "attempt " << essai;
  s->clos = true;
  for (int essai = 1; essai <= NB_ESSAIS; essai++)
    EXPECT_TRUE(essai_fini(s.get(), essai)) << "attempt " << essai;
}
