#include "commande/arguments.h"

#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "rapport/console.h"
#include "rapport/ecriture.h"
#include "systeme/flux.h"

#include <cstring>

// The version of the project, from CMake's project(VERSION).
#ifndef COSINUS_VERSION
#error "COSINUS_VERSION is given by the build"
#endif

static const char USAGE[] =
    "Usage: cosinus [--help | --version]\n"
    "Trains a small network of sigmoids (1 input, hidden layers of 10 and 15\n"
    "units, 1 output) to approximate cos x by online back-propagation, in up to\n"
    "six attempts of up to 100000 epochs each; prints a line per epoch and per\n"
    "attempt, the kept network's weights and a sweep of 90 test points, writes\n"
    "the sweep to trace.txt in the current folder, then waits for one word on\n"
    "standard input (Ctrl-D, or an input at its end, ends the wait).\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and the kernel this CPU runs, and exit\n"
    "\n"
    "Exit status: 0 on success; 1 if trace.txt or standard output could not be\n"
    "written; 2 for an argument that is not one of the above. More in the manual\n"
    "page cosinus(1).\n";

// A line written in pieces into a buffer of its own, handed to a descriptor whenever it
// fills and at the end: no allocation, so that a run short of memory (a `ulimit -v` just
// above the loader's need) still shows its text or its refusal.
struct Texte {
  explicit Texte(int d) : descripteur(d) {}
  int descripteur;
  char tampon[512];
  int plein = 0;
  int erreur = 0; // errno of the first failed write, 0 while all has gone well

  void octet(char c) {
    if (plein == static_cast<int>(sizeof tampon)) {
      vider();
    }
    tampon[plein++] = c;
  }
  void mots(const char *texte) {
    for (const char *c = texte; *c != '\0'; c++) {
      octet(*c);
    }
  }
  void entier(int n) {
    char chiffres[12];
    const char *fin = ecrire_entier(chiffres, n);
    for (const char *c = chiffres; c < fin; c++) {
      octet(*c);
    }
  }
  // An argument as it can be shown on one line that cannot move a terminal: control
  // characters as \n, \t or \xHH, and every byte from 0x80 up as \xHH too, since a lone
  // one is invalid UTF-8 and some (the C1 controls, 0x9b the CSI) are obeyed by terminals.
  void lisible(const char *argument) {
    static const char CHIFFRES[] = "0123456789abcdef";
    for (const char *c = argument; *c != '\0'; c++) {
      const unsigned char o = static_cast<unsigned char>(*c);
      if (o == '\n') {
        mots("\\n");
      } else if (o == '\t') {
        mots("\\t");
      } else if (o < 0x20 || o >= 0x7f) {
        mots("\\x");
        octet(CHIFFRES[o / 16]);
        octet(CHIFFRES[o % 16]);
      } else {
        octet(static_cast<char>(o));
      }
    }
  }
  // Hands what the buffer holds to the descriptor; returns the first failure's errno.
  int vider() {
    if (erreur == 0) {
      erreur = ecrire_tout(descripteur, tampon, tampon + plein);
    }
    plein = 0;
    return erreur;
  }
};

// The version, and what the kernels' choice takes on this CPU: the one-attempt epoch's
// name, and the target of the attempt lanes with the widest block it runs.
static void texte_version(Texte *t) {
  t->mots("cosinus " COSINUS_VERSION "\nkernel: ");
  t->mots(nom_noyau());
  t->mots("\nattempt lanes: ");
  if (noyau_essais_disponible()) {
    t->mots(nom_cible_essais());
    t->mots(", blocks of up to ");
    t->entier(largeur_essais());
  } else {
    t->mots("none");
  }
  t->octet('\n');
}

static bool est_aide(const char *argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

static bool est_version(const char *argument) {
  return std::strcmp(argument, "--version") == 0;
}

int traiter_arguments(int argc, const char *const argv[]) {
  if (argc < 2) {
    return ENTRAINER;
  }
  // One line on standard error; nothing more can be done if it cannot be written.
  Texte dire(ERREUR_STANDARD);
  for (int n = 1; n < argc; n++) {
    if (!est_aide(argv[n]) && !est_version(argv[n])) {
      dire.mots("cosinus: unknown argument '");
      dire.lisible(argv[n]);
      dire.mots("'; try 'cosinus --help'\n");
      dire.vider();
      return STATUT_USAGE;
    }
  }
  Texte sortie(SORTIE_STANDARD);
  if (est_aide(argv[1])) {
    sortie.mots(USAGE);
  } else {
    texte_version(&sortie);
  }
  const int erreur = sortie.vider();
  if (erreur != 0) {
    dire.mots("cosinus: standard output: ");
    dire.mots(std::strerror(erreur));
    dire.octet('\n');
    dire.vider();
    return 1;
  }
  return 0;
}
