#include "bits.h"
#include "rapport/console.h"
#include "rapport/lignes_essai.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include "ecritures.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

// What std::cout prints for v once the program has set its format.
static std::string par_le_flux(double v) {
  static std::ostringstream flux = [] {
    std::ostringstream f;
    f << std::fixed << std::setprecision(DECIMALES_CONSOLE);
    return f;
  }();
#if defined(_WIN32)
  // MinGW's stream drops the sign of a NaN; the console writes it as glibc's stream does,
  // the same bytes on every system.
  if (std::isnan(v) && std::signbit(v))
    return "-nan";
#endif
  flux.str("");
  flux << v;
  return flux.str();
}

static std::string par_ecrire_reel(double v) {
  char texte[TAILLE_REEL_CONSOLE + 1];
  return std::string(texte, ecrire_reel(texte, v));
}

TEST(EcrireReel, CommeLeFluxSurLesCasDeBord) {
  const double inf = std::numeric_limits<double>::infinity();
  const double cas[] = {0.0,
                        -0.0,
                        0.5,
                        -0.123456,
                        12.34567,
                        1.00004,
                        0.99996,
                        99999.0,
                        0.03125,
                        0.09375,
                        -0.03125,
                        0.15625,
                        1.00005,
                        -4e-5,
                        -5e-5,
                        1e-300,
                        1.7e308,
                        -1.7e308,
                        8.999999999999984,
                        0.0180292,
                        inf,
                        -inf,
                        std::numeric_limits<double>::quiet_NaN(),
                        -std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::denorm_min()};
  for (double v : cas)
    EXPECT_EQ(par_ecrire_reel(v), par_le_flux(v)) << std::hexfloat << v;
  // Exact binary ties at the fifth decimal round to even, as the stream does.
  EXPECT_EQ(par_ecrire_reel(0.03125), "0.0312");
  EXPECT_EQ(par_ecrire_reel(0.09375), "0.0938");
}

TEST(EcrireReel, CommeLeFluxSurDesValeursAuHasard) {
  std::mt19937_64 hasard(20261222);
  std::uniform_real_distribution<double> exposant(-8.0, 8.0);
  for (int n = 0; n < 200000; n++) {
    const double v = (n % 2 ? -1.0 : 1.0) * std::pow(10.0, exposant(hasard));
    ASSERT_EQ(par_ecrire_reel(v), par_le_flux(v)) << std::hexfloat << v;
  }
}

// A family of values, each compared with what the stream prints.
struct Famille {
  const char *nom;
  std::vector<double> (*valeurs)();
};

static void PrintTo(const Famille &f, std::ostream *os) {
  *os << f.nom;
}

static std::vector<double> au_hasard_de_moins_dix_a_dix() {
  std::mt19937_64 hasard(1);
  std::uniform_real_distribution<double> loi(-10.0, 10.0);
  std::vector<double> v(1000000);
  for (double &x : v)
    x = loi(hasard);
  return v;
}

// Magnitudes from 1e-9 to 1e17, across 2^50 where the integer path hands over.
static std::vector<double> au_hasard_sur_vingt_six_decades() {
  std::mt19937_64 hasard(2);
  std::uniform_real_distribution<double> exposant(-9.0, 17.0);
  std::vector<double> v(1000000);
  for (size_t n = 0; n < v.size(); n++)
    v[n] = (n % 2 ? -1.0 : 1.0) * std::pow(10.0, exposant(hasard));
  return v;
}

// Any bit pattern: subnormals, huge values, infinities and nans included.
static std::vector<double> motifs_de_bits_au_hasard() {
  std::mt19937_64 hasard(3);
  std::vector<double> v(200000);
  for (double &x : v)
    x = depuis_bits(hasard());
  return v;
}

// Any significand and sign, binary exponents from -60 to 55.
static std::vector<double> motifs_de_bits_autour_de_l_echelle() {
  std::mt19937_64 hasard(4);
  std::uniform_int_distribution<std::uint64_t> exposant(1023 - 60, 1023 + 55);
  std::vector<double> v(1000000);
  for (double &x : v) {
    const std::uint64_t b = hasard();
    x = depuis_bits((b & 0x800fffffffffffffull) | exposant(hasard) << 52);
  }
  return v;
}

// The exact ties at 4 decimals: x.xxxx5 is a double only as an odd multiple of 1/32.
// All of them in [-1024, 1024], each with its neighbours one ulp away.
static std::vector<double> egalites_exactes_et_voisines() {
  std::vector<double> v;
  for (int k = -32767; k <= 32767; k += 2) {
    const double t = k / 32.0;
    v.push_back(t);
    v.push_back(std::nextafter(t, -INFINITY));
    v.push_back(std::nextafter(t, INFINITY));
  }
  return v;
}

// The doubles nearest the rounding points n + 1/2 ten-thousandths up to 20, and
// two ulps either side: the inexact near-ties.
static std::vector<double> pres_des_points_d_arrondi() {
  std::vector<double> v;
  for (int n = 0; n < 200000; n++) {
    double t = (n + 0.5) / 10000.0;
    for (int u = 0; u < 2; u++)
      t = std::nextafter(t, -INFINITY);
    for (int u = 0; u < 5; u++) {
      v.push_back(t);
      t = std::nextafter(t, INFINITY);
    }
  }
  return v;
}

// Where the integer path ends: 2^50 and the doubles near it, and the largest doubles
// it takes, whose ten-thousandths approach 2^64.
static std::vector<double> autour_de_deux_puissance_cinquante() {
  std::vector<double> v;
  for (double centre : {std::ldexp(1.0, 50), std::ldexp(1.0, 49), std::ldexp(1.0, 53)}) {
    double t = centre;
    for (int u = 0; u < 1000; u++)
      t = std::nextafter(t, -INFINITY);
    for (int u = 0; u < 2001; u++) {
      v.push_back(t);
      v.push_back(-t);
      t = std::nextafter(t, INFINITY);
    }
  }
  return v;
}

class EcrireReelFamille : public ::testing::TestWithParam<Famille> {};

TEST_P(EcrireReelFamille, CommeLeFlux) {
  for (double v : GetParam().valeurs())
    ASSERT_EQ(par_ecrire_reel(v), par_le_flux(v)) << std::hexfloat << v;
}

INSTANTIATE_TEST_SUITE_P(
    Valeurs, EcrireReelFamille,
    ::testing::Values(Famille{"de_moins_dix_a_dix", au_hasard_de_moins_dix_a_dix},
                      Famille{"vingt_six_decades", au_hasard_sur_vingt_six_decades},
                      Famille{"bits_au_hasard", motifs_de_bits_au_hasard},
                      Famille{"bits_autour_de_l_echelle", motifs_de_bits_autour_de_l_echelle},
                      Famille{"egalites_exactes", egalites_exactes_et_voisines},
                      Famille{"points_d_arrondi", pres_des_points_d_arrondi},
                      Famille{"deux_puissance_cinquante", autour_de_deux_puissance_cinquante}),
    [](const ::testing::TestParamInfo<Famille> &info) { return std::string(info.param.nom); });

// Lines of one attempt formed in a row: each the bytes of former_progression, across
// the epochs where the number gains a digit, with a lowest mean that holds, changes, or
// changes bits alone (-0.0 after 0.0).
TEST(SuiteProgression, CommeLigneParLigne) {
  struct Cas {
    int essai, premiere, nombre;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> bests = {0.3087, 0.3087, 0.0307, 0.0, -0.0, -0.0, 12.5, nan, nan, 0.03};
  for (const Cas &c : {Cas{1, 1, 30}, Cas{6, 95, 20}, Cas{12, 995, 10}, Cas{3, 99995, 10},
                       Cas{2, 2147483640, 7}}) {
    SuiteProgression suite;
    debuter_progression(&suite, c.essai, c.premiere, bests[0]);
    for (int k = 0; k < c.nombre; k++) {
      const int epoque = c.premiere + k;
      const double moyenne = 0.01 * k + 0.00005;
      const double best = bests[static_cast<size_t>(k) % bests.size()];
      char attendu[TAILLE_LIGNE_PROGRESSION], obtenu[TAILLE_LIGNE_PROGRESSION];
      const char *fin_attendu = former_progression(attendu, c.essai, epoque, moyenne, best);
      const char *fin_obtenu = former_progression_suivante(&suite, obtenu, moyenne, best);
      ASSERT_EQ(std::string(obtenu, static_cast<size_t>(fin_obtenu - obtenu)),
                std::string(attendu, static_cast<size_t>(fin_attendu - attendu)))
          << "attempt " << c.essai << ", epoch " << epoque;
    }
  }
}

TEST(EcrireEntier, EntiersSimples) {
  for (int n : {0, 1, 9, 10, 100000, -7}) {
    char texte[16];
    EXPECT_EQ(std::string(texte, ecrire_entier(texte, n)), std::to_string(n));
  }
}

// The console's writes, counted on a socket that keeps each write a message of its own,
// on a pseudo-terminal and on non-blocking pipes: POSIX means, so POSIX systems only.
#if !defined(_WIN32)

// The lines "ligne <k> <texte>", k from 1 to nombre, each ended by std::endl on flux;
// returns what they are once written.
static std::string ecrire_lignes(std::ostream &flux, int nombre, const std::string &texte) {
  std::string attendu;
  for (int k = 1; k <= nombre; k++) {
    flux << "ligne " << k << ' ' << texte << std::endl;
    attendu += "ligne " + std::to_string(k) + ' ' + texte + '\n';
  }
  return attendu;
}

constexpr std::chrono::seconds DELAI_GENEREUX(10);

// Off a terminal: few large writes, all the bytes in order once vider_console and
// the console's end have passed.
struct VolumeDeLignes {
  const char *nom;
  int nombre;
  size_t longueur;
};

static void PrintTo(const VolumeDeLignes &v, std::ostream *os) {
  *os << v.nom;
}

class ConsoleEnBlocsVolumes : public ::testing::TestWithParam<VolumeDeLignes> {};

TEST_P(ConsoleEnBlocsVolumes, PeuDEcrituresEtToutArriveDansLOrdre) {
  EcrituresObservees ecritures;
  std::string attendu;
  const auto debut = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration duree{};
  {
    TamponConsole console(ecritures.descripteur());
    std::streambuf *const avant = std::cout.rdbuf(&console);
    attendu = ecrire_lignes(std::cout, GetParam().nombre, std::string(GetParam().longueur, 'x'));
    ConsoleEssais lignes = {&std::cout, &console};
    vider_console(&lignes);
    duree = std::chrono::steady_clock::now() - debut;
    std::cout.rdbuf(avant);
    EXPECT_EQ(console.erreur(), 0);
  }
  ecritures.fermer();
  EXPECT_TRUE(ecritures.contenu() == attendu);
  // A write empties a full buffer, or comes a period after the last one, or is the
  // forced one: nothing else writes.
  const std::vector<std::string> messages = ecritures.messages();
  const size_t au_plus = attendu.size() / TAILLE_TAMPON_CONSOLE + 2 +
                         static_cast<size_t>(duree / std::chrono::milliseconds(PERIODE_CONSOLE_MS));
  EXPECT_LE(messages.size(), au_plus) << "for " << GetParam().nombre << " lines";
  for (const std::string &m : messages)
    ASSERT_LE(m.size(), static_cast<size_t>(TAILLE_TAMPON_CONSOLE));
}

INSTANTIATE_TEST_SUITE_P(Volumes, ConsoleEnBlocsVolumes,
                         ::testing::Values(VolumeDeLignes{"mille_lignes_courtes", 1000, 3},
                                           VolumeDeLignes{"soixante_mille_lignes", 60000, 30},
                                           VolumeDeLignes{"lignes_plus_longues_que_le_tampon", 5,
                                                          100000}),
                         [](const ::testing::TestParamInfo<VolumeDeLignes> &info) {
                           return std::string(info.param.nom);
                         });

TEST(ConsoleEnBlocs, ViderConsoleEcritToutDeSuite) {
  EcrituresObservees ecritures;
  TamponConsole console(ecritures.descripteur());
  std::streambuf *const avant = std::cout.rdbuf(&console);
  const std::string attendu = ecrire_lignes(std::cout, 3, "avant la lecture finale");
  ConsoleEssais lignes = {&std::cout, &console};
  vider_console(&lignes);
  std::cout.rdbuf(avant);
  EXPECT_TRUE(ecritures.attendre_contenu(attendu, DELAI_GENEREUX)) << ecritures.contenu();
}

// A line that ends a period or more after the last write goes out with it, even
// when no other line follows.
TEST(ConsoleEnBlocs, UneLigneApresUnSilenceSortSansAttendre) {
  EcrituresObservees ecritures;
  TamponConsole console(ecritures.descripteur());
  std::ostream flux(&console);
  flux << "un" << std::endl;
  std::this_thread::sleep_for(std::chrono::milliseconds(4 * PERIODE_CONSOLE_MS));
  flux << "deux" << std::endl;
  EXPECT_TRUE(ecritures.attendre_contenu("un\ndeux\n", DELAI_GENEREUX)) << ecritures.contenu();
}

// A pseudo-terminal in raw mode: what the console writes to its terminal side comes
// out unchanged on the other side.
class PseudoTerminal {
public:
  PseudoTerminal() {
    maitre_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (maitre_ < 0 || grantpt(maitre_) != 0 || unlockpt(maitre_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    esclave_ = open(ptsname(maitre_), O_RDWR | O_NOCTTY);
    termios mode;
    if (esclave_ < 0 || tcgetattr(esclave_, &mode) != 0)
      throw std::runtime_error("no pseudo-terminal");
    cfmakeraw(&mode);
    tcsetattr(esclave_, TCSANOW, &mode);
  }
  ~PseudoTerminal() {
    fermer_maitre();
    close(esclave_);
  }
  PseudoTerminal(const PseudoTerminal &) = delete;
  PseudoTerminal &operator=(const PseudoTerminal &) = delete;
  int terminal() const {
    return esclave_;
  }
  void fermer_maitre() {
    if (maitre_ >= 0)
      close(maitre_);
    maitre_ = -1;
  }
  // What arrives until it is `taille` bytes long or nothing more comes within delai.
  std::string lire(size_t taille, std::chrono::milliseconds delai) {
    std::string lu;
    pollfd attente{maitre_, POLLIN, 0};
    while (lu.size() < taille && poll(&attente, 1, static_cast<int>(delai.count())) > 0) {
      char tampon[256];
      const ssize_t n = read(maitre_, tampon, sizeof tampon);
      if (n <= 0)
        break;
      lu.append(tampon, static_cast<size_t>(n));
    }
    return lu;
  }

private:
  int maitre_ = -1;
  int esclave_ = -1;
};

TEST(ConsoleSurTerminal, ChaqueLigneSortDesQuElleEstFinie) {
  PseudoTerminal pty;
  ASSERT_TRUE(isatty(pty.terminal()));
  TamponConsole console(pty.terminal());
  std::ostream flux(&console);
  for (const std::string ligne :
       {"---------- debut ------------", "1 : 1 --->  0.3087 best : 0.3087",
        "1 : 2 --->  0.3001 best : 0.3001"}) {
    flux << ligne << std::endl;
    EXPECT_EQ(pty.lire(ligne.size() + 1, DELAI_GENEREUX), ligne + "\n");
  }
  EXPECT_EQ(console.erreur(), 0);
}

// A console that keeps each write it makes, those of no byte left out.
class ConsoleQuiGarde : public TamponConsole {
public:
  explicit ConsoleQuiGarde(int descripteur) : TamponConsole(descripteur) {}
  std::vector<std::string> ecritures;

protected:
  int ecrire(const char *debut, const char *fin) override {
    if (debut != fin)
      ecritures.emplace_back(debut, fin);
    return TamponConsole::ecrire(debut, fin);
  }
};

// Lines handed together go out as the console sends lines formed one by one: on a
// terminal each in a write of its own, elsewhere gathered in one.
TEST(ConsoleEnLignesGroupees, CommeUneAUne) {
  const std::vector<std::string> une_a_une = {"1 : 1 --->  0.3087 best : 0.3087\n",
                                              "1 : 2 --->  0.3001 best : 0.3001\n",
                                              "2 : 1 --->  0.5000 best : 0.3001\n"};
  const std::string lignes = une_a_une[0] + une_a_une[1] + une_a_une[2];
  struct Cas {
    const char *nom;
    bool terminal;
    std::vector<std::string> ecritures;
  };
  for (const Cas &c : {Cas{"terminal", true, une_a_une}, Cas{"socket", false, {lignes}}}) {
    SCOPED_TRACE(c.nom);
    PseudoTerminal pty;
    EcrituresObservees socket;
    ConsoleQuiGarde console(c.terminal ? pty.terminal() : socket.descripteur());
    std::ostream flux(&console);
    ConsoleEssais essais = {&flux, &console};
    ecrire_lignes(&essais, lignes.data(), lignes.data() + lignes.size());
    vider_console(&essais);
    EXPECT_EQ(console.ecritures, c.ecritures);
    EXPECT_EQ(console.erreur(), 0);
  }
}

// A descriptor that refuses the bytes: the first failure's errno is kept and stays,
// the stream turns bad, and nothing later replaces the reason.
struct SortieEnEchec {
  const char *nom;
  int raison;
};

static void PrintTo(const SortieEnEchec &s, std::ostream *os) {
  *os << s.nom;
}

class ConsoleEnEchec : public ::testing::TestWithParam<SortieEnEchec> {};

TEST_P(ConsoleEnEchec, PremiereRaisonGardee) {
  const std::string nom = GetParam().nom;
  std::unique_ptr<PseudoTerminal> pty;
  int descripteur = -1;
  if (nom == "plein") {
    descripteur = open("/dev/full", O_WRONLY);
  } else if (nom == "lecture_seule") {
    descripteur = open("/dev/null", O_RDONLY);
  } else {
    // A terminal whose other side has gone.
    pty = std::make_unique<PseudoTerminal>();
    pty->fermer_maitre();
    descripteur = dup(pty->terminal());
  }
  ASSERT_GE(descripteur, 0);
  {
    TamponConsole console(descripteur);
    std::ostream flux(&console);
    ecrire_lignes(flux, 3, "refusee");
    EXPECT_FALSE(console.vider());
    EXPECT_EQ(console.erreur(), GetParam().raison) << std::strerror(console.erreur());
    flux << "encore" << std::endl;
    EXPECT_TRUE(flux.bad());
    EXPECT_FALSE(console.vider());
    EXPECT_EQ(console.erreur(), GetParam().raison);
  }
  close(descripteur);
}

INSTANTIATE_TEST_SUITE_P(Descripteurs, ConsoleEnEchec,
                         ::testing::Values(SortieEnEchec{"plein", ENOSPC},
                                           SortieEnEchec{"lecture_seule", EBADF},
                                           SortieEnEchec{"terminal_raccroche", EIO}),
                         [](const ::testing::TestParamInfo<SortieEnEchec> &info) {
                           return std::string(info.param.nom);
                         });

// A non-blocking pipe that fills up: the console waits until it drains, loses nothing.
TEST(ConsoleEnBlocs, TubeNonBloquantPleinAttenduSansPerte) {
  int tube[2];
  ASSERT_EQ(pipe(tube), 0);
  ASSERT_EQ(fcntl(tube[1], F_SETFL, O_NONBLOCK), 0);
  std::string recu;
  std::thread lecteur([&] {
    // Late, so that the pipe is full before anyone reads it.
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * PERIODE_CONSOLE_MS));
    char tampon[4096];
    for (ssize_t n; (n = read(tube[0], tampon, sizeof tampon)) > 0;)
      recu.append(tampon, static_cast<size_t>(n));
  });
  std::string attendu;
  {
    TamponConsole console(tube[1]);
    std::ostream flux(&console);
    attendu = ecrire_lignes(flux, 20000, std::string(30, 'x'));
    EXPECT_TRUE(console.vider());
    EXPECT_EQ(console.erreur(), 0) << std::strerror(console.erreur());
  }
  close(tube[1]);
  lecteur.join();
  close(tube[0]);
  EXPECT_TRUE(recu == attendu) << recu.size() << " bytes of " << attendu.size();
}

#endif
