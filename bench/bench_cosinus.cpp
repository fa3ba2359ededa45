// Costs of the hot path, in one run, for the readable routines (the reference) and for
// each version of the fused epoch this machine can run, side by side: the 26 sigmoids
// of a forward pass (the floor of a step), one online training step, and one whole
// epoch with its progress line. A step of a fused version is an epoch of one sample,
// so it also pays for taking the weights out of the record and putting them back.
// Then the progress line alone to a file, one console number by three formatters, the
// platform's exp on four inputs by four calls, and the lanes' exp on one vector of its
// target; one epoch of four attempts, in the lanes of one block or one after the other;
// and one epoch of six, in blocks of the target's width, in two groups of three in blocks
// of four, and in blocks of two lanes (NEON's width, on any target).
#include "apprentissage/essai.h"
#include "apprentissage/exemples.h"
#include "apprentissage/lignes_essai.h"
#include "epoques.h"
#include "exp/exp_garde.h"
#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "noyaux/noyau_versions.h"
#include "rapport/console.h"
#include "reseau/epoque_reference.h"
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
#include <vector>

// The AVX2 code exists where the x86-64 vector files are built; elsewhere its
// benchmarks skip, as they do on an x86-64 CPU without AVX2 and FMA.
#if defined(COSINUS_AVX2)
#define AVX2_CONSTRUIT 1
#endif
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

using Epoque = double (*)(Reseau *, const double[], const double[], int);

#if defined(AVX2_CONSTRUIT)
static const Epoque EPOQUE_AVX2 = epoque_noyau_avx2;
#else
static const Epoque EPOQUE_AVX2 = nullptr; // never called: noyau_avx2_possible() is false
#endif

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

static void sigmoides_avx2(benchmark::State &etat) {
  if (!noyau_avx2_possible()) {
    etat.SkipWithError("AVX2, FMA or an exact lanes' exp is missing here");
    return;
  }
#if defined(AVX2_CONSTRUIT)
  Reseau r = reseau_propage();
  for (auto _ : etat) {
    sigmoides_noyau_avx2(&r);
    benchmark::DoNotOptimize(r.sortie3[1]);
    benchmark::ClobberMemory();
  }
#endif
}
BENCHMARK(sigmoides_avx2);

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

static void pas_noyau(benchmark::State &etat, Epoque epoque, bool possible) {
  if (!possible) {
    etat.SkipWithError("this version cannot run here");
    return;
  }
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
BENCHMARK_CAPTURE(pas_noyau, portable, epoque_noyau_portable, true);
BENCHMARK_CAPTURE(pas_noyau, avx2, EPOQUE_AVX2, noyau_avx2_possible());
#if defined(__x86_64__) && defined(COSINUS_AVX512)
BENCHMARK_CAPTURE(pas_noyau, avx512, epoque_noyau_avx512, noyau_avx512_possible());
#endif

// An epoch as training runs it: fn(&r) is its mean, then (if ligne) its progress line.
template <typename F> static void mesurer_epoque(benchmark::State &etat, F fn, bool ligne) {
  Reseau r = reseau_entraine();
  std::FILE *fichier = std::tmpfile();
  TamponConsole console(fileno(fichier));
  std::streambuf *precedent = std::cout.rdbuf(&console);
  std::cout << std::fixed << std::setprecision(DECIMALES_CONSOLE);
  int n = 0;
  for (auto _ : etat) {
    const double moyenne = fn(&r);
    if (ligne)
      affiche_progression(1, ++n, moyenne, moyenne);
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
  int n = 0;
  for (auto _ : etat) {
    n++;
    affiche_progression(3, n, 0.0123456789 + n * 1e-9, 0.0118765432);
  }
  vider_console();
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
  etat.SetLabel(noyau_essais_disponible() ? std::string(nom_cible_essais()) + " lanes"
                                          : "each lane through epoque_noyau");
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
static void epoque_noyau(benchmark::State &etat, Epoque noyau, bool possible, bool ligne) {
  if (!possible) {
    etat.SkipWithError("this version cannot run here");
    return;
  }
  auto fn = [noyau](Reseau *r) { return fin_d_epoque(r, noyau(r, X, Y, NB_EXEMPLES)); };
  mesurer_epoque(etat, fn, ligne);
}
BENCHMARK_CAPTURE(epoque_noyau, portable, epoque_noyau_portable, true, true);
BENCHMARK_CAPTURE(epoque_noyau, avx2, EPOQUE_AVX2, noyau_avx2_possible(), true);
#if defined(__x86_64__) && defined(COSINUS_AVX512)
BENCHMARK_CAPTURE(epoque_noyau, avx512, epoque_noyau_avx512, noyau_avx512_possible(), true);
#endif
BENCHMARK_CAPTURE(epoque_noyau, portable_sans_ligne, epoque_noyau_portable, true, false);
BENCHMARK_CAPTURE(epoque_noyau, avx2_sans_ligne, EPOQUE_AVX2, noyau_avx2_possible(), false);
#if defined(__x86_64__) && defined(COSINUS_AVX512)
BENCHMARK_CAPTURE(epoque_noyau, avx512_sans_ligne, epoque_noyau_avx512, noyau_avx512_possible(),
                  false);
#endif

// One epoch of k trained records side by side through a version's epoques_ form, per
// call: against k times the one-attempt epoch, what a core gains by carrying k attempts.
using Epoques = void (*)(Reseau *const[], int, const double[], const double[], int, double[]);
static void epoques_cote(benchmark::State &etat, Epoques epoques, bool possible, int k) {
  if (!possible) {
    etat.SkipWithError("this version cannot run here");
    return;
  }
  Reseau r[NB_ESSAIS];
  Reseau *adresses[NB_ESSAIS];
  for (int a = 0; a < k; a++) {
    r[a] = reseau_entraine(a + 1);
    adresses[a] = &r[a];
  }
  double sommes[NB_ESSAIS];
  for (auto _ : etat) {
    epoques(adresses, k, X, Y, NB_EXEMPLES, sommes);
    benchmark::DoNotOptimize(sommes);
  }
}
BENCHMARK_CAPTURE(epoques_cote, choisie_1, epoques_noyau, true, 1);
BENCHMARK_CAPTURE(epoques_cote, choisie_2, epoques_noyau, true, 2);
BENCHMARK_CAPTURE(epoques_cote, choisie_3, epoques_noyau, true, 3);
#if defined(AVX2_CONSTRUIT)
BENCHMARK_CAPTURE(epoques_cote, avx2_1, epoques_noyau_avx2, noyau_avx2_possible(), 1);
BENCHMARK_CAPTURE(epoques_cote, avx2_2, epoques_noyau_avx2, noyau_avx2_possible(), 2);
BENCHMARK_CAPTURE(epoques_cote, avx2_3, epoques_noyau_avx2, noyau_avx2_possible(), 3);
#endif
#if defined(__x86_64__) && defined(COSINUS_AVX512)
BENCHMARK_CAPTURE(epoques_cote, avx512_1, epoques_noyau_avx512, noyau_avx512_possible(), 1);
BENCHMARK_CAPTURE(epoques_cote, avx512_2, epoques_noyau_avx512, noyau_avx512_possible(), 2);
BENCHMARK_CAPTURE(epoques_cote, avx512_3, epoques_noyau_avx512, noyau_avx512_possible(), 3);
#endif

// What training runs: the chosen version through epoque_par_noyau, labelled with the name
// that `cosinus --version` shows.
static void epoque_choisie(benchmark::State &etat) {
  mesurer_epoque(etat, epoque_par_noyau, true);
  etat.SetLabel(nom_noyau());
}
BENCHMARK(epoque_choisie);

BENCHMARK_MAIN();
