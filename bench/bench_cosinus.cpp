// Costs of the hot path, in one run, for the readable routines (the reference) and for
// each version of the fused epoch this machine can run (the portable one and every
// target's of noyaux/noyau_versions.h), side by side: one online training step and one
// whole epoch with its progress line; and the 26 sigmoids of a forward pass by the
// readable routine (the floor of a step). A step of a fused version is an epoch of one sample,
// so it also pays for taking the weights out of the record and putting them back.
// Then the progress line alone to a file, one console number by three formatters, the
// platform's exp on four inputs by four calls, and the lanes' exp on one vector of its
// target; one epoch of four attempts, in the lanes of one block or one after the other;
// and one epoch of six, in blocks of the target's width, in two groups of three in blocks
// of four, and in blocks of two lanes (NEON's width, on any target).
#include "apprentissage/essai.h"
#include "epoques.h"
#include "exp/exp_garde.h"
#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "noyaux/noyau_versions.h"
#include "rapport/console.h"
#include "rapport/lignes_essai.h"
#include "reseau/epoque_reference.h"
#include "reseau/exemples.h"
#include "reseau/fin_epoque.h"
#include "reseau/poids_initiaux.h"
#include "reseau/propagation.h"
#include "reseau/reseau.h"
#include "reseau/retropropagation.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if defined(COSINUS_HWY)
#include "exp/exp_voies.h"

#include <hwy/targets.h>
#endif

// A record as training leaves it: attempt essai's weights after 2000 epochs.
static Reseau reseau_entraine(int essai = 1) {
  init_exemples();
  Reseau r;
  std::srand(12346 + 10 * (essai - 1));
  tirer_poids(&r);
  r.eta = 0.9;
  for (int n = 0; n < 2000; n++)
    epoque_apprentissage(&r);
  return r;
}

// Registers, for the portable epoch and each target's one that this build holds (and the
// same in vectors of two lanes),
// fn(name, epoch, whether it may run here) at the first use of the test runner.
template <typename F> static int pour_chaque_version(F fn) {
  fn("portable", epoque_noyau_portable, -1);
  for (int n = 0; n < nb_versions_noyaux(); n++) {
    const VersionNoyaux &v = version_noyaux(n);
    fn(v.nom, v.epoque, n);
    fn(v.nom + std::string("_2_voies"), v.epoque_deux_voies, n);
  }
  return 0;
}

// Skips the benchmark where target n (-1: the portable epoch, which runs everywhere)
// cannot run here; true where it can.
static bool possible(benchmark::State &etat, int n) {
  if (n >= 0 && !version_noyaux_possible(n)) {
    etat.SkipWithError("this version cannot run here");
    return false;
  }
  return true;
}

// A record after one forward pass on sample 9.
static Reseau reseau_propage() {
  Reseau r = reseau_entraine();
  r.entree[1] = X[9];
  propagation(&r);
  return r;
}

static void sigmoides(benchmark::State &etat) {
  Reseau r = reseau_propage();
  double sommes[NB_C1 + NB_C2 + NB_SORTIES];
  int n = 0;
  for (int i = 1; i <= NB_C1; i++)
    sommes[n++] = r.somme1[i];
  for (int j = 1; j <= NB_C2; j++)
    sommes[n++] = r.somme2[j];
  for (int k = 1; k <= NB_SORTIES; k++)
    sommes[n++] = r.somme3[k];
  for (auto _ : etat) {
    for (double s : sommes) {
      benchmark::DoNotOptimize(sigmoide(s));
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(sigmoides);

static void pas(benchmark::State &etat) {
  Reseau r = reseau_entraine();
  r.eta = 0.1;
  int s = 0;
  for (auto _ : etat) {
    s = s % NB_EXEMPLES + 1;
    r.entree[1] = X[s];
    r.cible[1] = Y[s];
    propagation(&r);
    calcul_erreur(&r);
    retropropagation(&r);
    benchmark::DoNotOptimize(r.erreur_totale);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(pas);

static void pas_noyau(benchmark::State &etat, Epoque epoque, int n) {
  if (!possible(etat, n))
    return;
  Reseau r = reseau_entraine();
  r.eta = 0.1;
  int s = 0;
  for (auto _ : etat) {
    s = s % NB_EXEMPLES + 1;
    // x[1] and y[1] of these arrays are X[s] and Y[s].
    benchmark::DoNotOptimize(epoque(&r, X + s - 1, Y + s - 1, 1));
    benchmark::ClobberMemory();
  }
}
[[maybe_unused]] static const int pas_noyaux =
    pour_chaque_version([](const std::string &nom, Epoque e, int n) {
      benchmark::RegisterBenchmark(("pas_noyau/" + nom).c_str(), pas_noyau, e, n);
    });

// An epoch as training runs it: fn(&r) is its mean, then (if ligne) its progress line.
template <typename F> static void mesurer_epoque(benchmark::State &etat, F fn, bool ligne) {
  Reseau r = reseau_entraine();
  std::FILE *fichier = std::tmpfile();
  TamponConsole console(fileno(fichier));
  std::streambuf *precedent = std::cout.rdbuf(&console);
  std::cout << std::fixed << std::setprecision(DECIMALES_CONSOLE);
  ConsoleEssais lignes = {&std::cout, &console};
  int n = 0;
  for (auto _ : etat) {
    const double moyenne = fn(&r);
    if (ligne)
      affiche_progression(&lignes, 1, ++n, moyenne, moyenne);
    else
      benchmark::DoNotOptimize(moyenne);
  }
  std::cout.rdbuf(precedent);
  std::fclose(fichier);
}

static void epoque(benchmark::State &etat) {
  mesurer_epoque(etat, epoque_apprentissage, true);
}
BENCHMARK(epoque);

// The progress line alone, formatted and handed to the console, which writes to a file.
static void ligne_vers_fichier(benchmark::State &etat) {
  std::FILE *fichier = std::tmpfile();
  TamponConsole console(fileno(fichier));
  std::streambuf *precedent = std::cout.rdbuf(&console);
  std::cout << std::fixed << std::setprecision(DECIMALES_CONSOLE);
  ConsoleEssais lignes = {&std::cout, &console};
  int n = 0;
  for (auto _ : etat) {
    n++;
    affiche_progression(&lignes, 3, n, 0.0123456789 + n * 1e-9, 0.0118765432);
  }
  vider_console(&lignes);
  std::cout.rdbuf(precedent);
  std::fclose(fichier);
}
BENCHMARK(ligne_vers_fichier);

// Epoch means as training prints them: 4096 values spread from 0.005 to 0.5.
static std::vector<double> moyennes() {
  std::mt19937_64 hasard(12346);
  std::uniform_real_distribution<double> loi(0.005, 0.5);
  std::vector<double> v(4096);
  for (double &x : v)
    x = loi(hasard);
  return v;
}

static void reel_par_le_flux(benchmark::State &etat) {
  const std::vector<double> v = moyennes();
  std::ostringstream flux;
  flux << std::fixed << std::setprecision(DECIMALES_CONSOLE);
  size_t n = 0;
  for (auto _ : etat) {
    flux.seekp(0);
    flux << v[n++ % v.size()];
    benchmark::ClobberMemory();
  }
}
BENCHMARK(reel_par_le_flux);

static void reel_to_chars(benchmark::State &etat) {
  const std::vector<double> v = moyennes();
  char texte[TAILLE_REEL_CONSOLE];
  size_t n = 0;
  for (auto _ : etat) {
    benchmark::DoNotOptimize(std::to_chars(texte, texte + sizeof texte, v[n++ % v.size()],
                                           std::chars_format::fixed, DECIMALES_CONSOLE)
                                 .ptr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(reel_to_chars);

static void reel_ecrire_reel(benchmark::State &etat) {
  const std::vector<double> v = moyennes();
  char texte[TAILLE_REEL_CONSOLE];
  size_t n = 0;
  for (auto _ : etat) {
    benchmark::DoNotOptimize(ecrire_reel(texte, v[n++ % v.size()]));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(reel_ecrire_reel);
// Four arguments of exp from a forward pass of the trained record (minus hidden sums).
static void arguments_exp(double x[4]) {
  Reseau r = reseau_entraine();
  r.entree[1] = X[9];
  propagation(&r);
  for (int v = 0; v < 4; v++)
    x[v] = -r.somme2[v + 1];
}

static void exp_quatre_appels(benchmark::State &etat) {
  double x[4];
  double y[4];
  arguments_exp(x);
  for (auto _ : etat) {
    for (int v = 0; v < 4; v++)
      y[v] = std::exp(x[v]);
    benchmark::DoNotOptimize(y);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(exp_quatre_appels);

// One vector of arguments of exp as the sigmoids of layer 2 take them (minus hidden
// sums), at the width of the lanes' target.
static void exp_voies(benchmark::State &etat) {
  if (!exp_voies_exact()) {
    etat.SkipWithError("the lanes' exp is not exact on this machine");
    return;
  }
#if defined(COSINUS_HWY)
  Reseau r = reseau_entraine();
  r.entree[1] = X[9];
  propagation(&r);
  const int l = largeur_exp_voies();
  std::vector<double> x(l), y(l);
  for (int v = 0; v < l; v++)
    x[v] = -r.somme2[v % NB_C2 + 1];
  for (auto _ : etat) {
    exp_voies_lot(x.data(), y.data(), l);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  etat.SetLabel(std::string(hwy::TargetName(cible_exp_voies())) + ", " + std::to_string(l) +
                " lanes");
#endif
}
BENCHMARK(exp_voies);

// Attempts 1 to nb as training leaves them after 2000 epochs, at the rate's floor.
struct Essais {
  Reseau essais[NB_VOIES];
  Reseau *r[NB_VOIES];
  explicit Essais(int nb) {
    for (int n = 0; n < nb; n++) {
      essais[n] = reseau_entraine(n + 1);
      r[n] = &essais[n];
    }
  }
};

// One epoch of the groups of attempts (tailles, from attempt 1 on) in the attempt lanes,
// blocks of at most largeur lanes; with garder, every lane keeps its epoch (its weights
// before the last step, by masked stores), as nearly every epoch of a run does.
static void epoque_groupes(benchmark::State &etat, std::vector<int> tailles, int largeur,
                           bool garder) {
  if (!noyau_essais_disponible()) {
    etat.SkipWithError("no attempt lanes here");
    return;
  }
  int nb = 0;
  for (int t : tailles)
    nb += t;
  const Essais q(nb);
  std::vector<std::unique_ptr<EssaisVoies>> groupes;
  int premier = 0;
  for (int t : tailles) {
    groupes.emplace_back(new EssaisVoies);
    charger_essais(groupes.back().get(), q.r + premier, t, largeur);
    premier += t;
  }
  double bornes[NB_VOIES];
  double sommes[NB_VOIES];
  for (double &b : bornes)
    b = garder ? HUGE_VAL : -HUGE_VAL;
  for (auto _ : etat) {
    for (const auto &v : groupes)
      benchmark::DoNotOptimize(epoque_essais(v.get(), X, Y, NB_EXEMPLES, bornes, sommes));
    benchmark::ClobberMemory();
  }
  etat.SetLabel(std::string(nom_cible_essais()) + " lanes");
}
// Four attempts in one block of four lanes.
BENCHMARK_CAPTURE(epoque_groupes, 4_essais_voies, std::vector<int>{4}, 4, false);
// Six in blocks of the target's width (one block with AVX-512).
BENCHMARK_CAPTURE(epoque_groupes, 6_essais_voies_gardees, std::vector<int>{6}, NB_VOIES, true);
BENCHMARK_CAPTURE(epoque_groupes, 6_essais_voies_aucune_gardee, std::vector<int>{6}, NB_VOIES,
                  false);
// Six in two groups of three, blocks of four lanes, as two CPUs share them.
BENCHMARK_CAPTURE(epoque_groupes, 6_essais_3_plus_3, std::vector<int>{3, 3}, 4, false);
// Six in blocks of two lanes: NEON's width, measured on any target.
BENCHMARK_CAPTURE(epoque_groupes, 6_essais_voies_de_2, std::vector<int>{6}, 2, false);

// Attempts 1 to 4, one after the other.
struct QuatreEssais : Essais {
  QuatreEssais() : Essais(4) {}
};

static void epoque_4_essais_noyau(benchmark::State &etat) {
  QuatreEssais q;
  for (auto _ : etat) {
    for (Reseau *r : {q.r[0], q.r[1], q.r[2], q.r[3]}) {
      benchmark::DoNotOptimize(epoque_noyau(r, X, Y, NB_EXEMPLES));
    }
    benchmark::ClobberMemory();
  }
  etat.SetLabel(nom_noyau());
}
BENCHMARK(epoque_4_essais_noyau);

// The four epochs with the network routines themselves, as training calls them.
static void epoque_4_essais_reference(benchmark::State &etat) {
  QuatreEssais q;
  for (auto _ : etat) {
    for (Reseau *r : {q.r[0], q.r[1], q.r[2], q.r[3]}) {
      benchmark::DoNotOptimize(somme_epoque_reference(r, X, Y, NB_EXEMPLES));
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(epoque_4_essais_reference);
static void epoque_sans_ligne(benchmark::State &etat) {
  mesurer_epoque(etat, epoque_apprentissage, false);
}
BENCHMARK(epoque_sans_ligne);

// A version's epoch with the rate rule and the mean, as epoque_par_noyau does.
static void epoque_version(benchmark::State &etat, Epoque noyau, int n, bool ligne) {
  if (!possible(etat, n))
    return;
  auto fn = [noyau](Reseau *r) { return fin_d_epoque(r, noyau(r, X, Y, NB_EXEMPLES)); };
  mesurer_epoque(etat, fn, ligne);
}
[[maybe_unused]] static const int epoques_noyaux =
    pour_chaque_version([](const std::string &nom, Epoque e, int n) {
      benchmark::RegisterBenchmark(("epoque_noyau/" + nom).c_str(), epoque_version, e, n, true);
      benchmark::RegisterBenchmark(("epoque_noyau/" + nom + "_sans_ligne").c_str(), epoque_version,
                                   e, n, false);
    });

// One epoch of k trained records side by side through a version's epoques_ form, per
// call: against k times the one-attempt epoch, what a core gains by carrying k attempts.
static void epoques_cote(benchmark::State &etat, Epoques epoques, int n, int k) {
  if (!possible(etat, n))
    return;
  Reseau r[NB_ESSAIS];
  Reseau *adresses[NB_ESSAIS];
  for (int a = 0; a < k; a++) {
    r[a] = reseau_entraine(a + 1);
    adresses[a] = &r[a];
  }
  // Every record kept, as nearly every epoch of a run is.
  double bornes[NB_ESSAIS], sommes[NB_ESSAIS];
  PoidsReseau avant[NB_ESSAIS];
  PoidsReseau *vers_avant[NB_ESSAIS];
  for (int a = 0; a < k; a++) {
    bornes[a] = HUGE_VAL;
    vers_avant[a] = &avant[a];
  }
  for (auto _ : etat) {
    epoques(adresses, k, X, Y, NB_EXEMPLES, bornes, vers_avant, sommes);
    benchmark::DoNotOptimize(sommes);
  }
}
// The chosen version's on 1 to 3 records, then each target's that this build holds.
static int enregistrer_cotes() {
  for (int k = 1; k <= 3; k++)
    benchmark::RegisterBenchmark(("epoques_cote/choisie_" + std::to_string(k)).c_str(),
                                 epoques_cote, epoques_noyau, -1, k);
  for (int n = 0; n < nb_versions_noyaux(); n++) {
    const VersionNoyaux &v = version_noyaux(n);
    for (int k = 1; k <= 3; k++) {
      const std::string nom = std::string("epoques_cote/") + v.nom;
      benchmark::RegisterBenchmark((nom + "_" + std::to_string(k)).c_str(), epoques_cote, v.epoques,
                                   n, k);
    }
  }
  return 0;
}
[[maybe_unused]] static const int cotes = enregistrer_cotes();

// What training runs: the chosen version through epoque_par_noyau, labelled with the name
// that `cosinus --version` shows.
static void epoque_choisie(benchmark::State &etat) {
  mesurer_epoque(etat, epoque_par_noyau, true);
  etat.SetLabel(nom_noyau());
}
BENCHMARK(epoque_choisie);

BENCHMARK_MAIN();
