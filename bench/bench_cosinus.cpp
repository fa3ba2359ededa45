// Costs of the hot path, in one run, for the readable routines (the reference) and for
// each version of the fused epoch this machine can run, side by side: the 26 sigmoids
// of a forward pass (the floor of a step), one online training step, and one whole
// epoch with its progress line. A step of a fused version is an epoch of one sample,
// so it also pays for taking the weights out of the record and putting them back.
#include "apprentissage/apprentissage.h"
#include "apprentissage/exemples.h"
#include "rapport/console.h"
#include "reseau/noyau_versions.h"
#include "reseau/propagation.h"
#include "reseau/reseau.h"
#include "reseau/retropropagation.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>

// A record as training leaves it: attempt 1's weights after 2000 epochs.
static Reseau reseau_entraine() {
  init_exemples();
  Reseau r;
  std::srand(12346);
  tirer_poids(&r);
  r.eta = 0.9;
  for (int n = 0; n < 2000; n++)
    epoque_apprentissage(&r);
  return r;
}

using Epoque = double (*)(Reseau *, const double[], const double[], int);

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
    etat.SkipWithError("AVX2, FMA or an exact exp4 is missing here");
    return;
  }
  Reseau r = reseau_propage();
  for (auto _ : etat) {
    sigmoides_noyau_avx2(&r);
    benchmark::DoNotOptimize(r.sortie3[1]);
    benchmark::ClobberMemory();
  }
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
BENCHMARK_CAPTURE(pas_noyau, avx2, epoque_noyau_avx2, noyau_avx2_possible());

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
  auto fn = [noyau](Reseau *r) {
    const double somme = noyau(r, X, Y, NB_EXEMPLES);
    r->eta = r->eta - 0.001;
    if (r->eta < 0.1)
      r->eta = 0.1;
    return somme / static_cast<double>(NB_EXEMPLES);
  };
  mesurer_epoque(etat, fn, ligne);
}
BENCHMARK_CAPTURE(epoque_noyau, portable, epoque_noyau_portable, true, true);
BENCHMARK_CAPTURE(epoque_noyau, avx2, epoque_noyau_avx2, noyau_avx2_possible(), true);
BENCHMARK_CAPTURE(epoque_noyau, portable_sans_ligne, epoque_noyau_portable, true, false);
BENCHMARK_CAPTURE(epoque_noyau, avx2_sans_ligne, epoque_noyau_avx2, noyau_avx2_possible(), false);

// What training runs: the chosen version through epoque_par_noyau.
static void epoque_choisie(benchmark::State &etat) {
  mesurer_epoque(etat, epoque_par_noyau, true);
}
BENCHMARK(epoque_choisie);

BENCHMARK_MAIN();
