#include "commande/arguments.h"

#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "rapport/ecriture.h"

#include <cstring>
#include <string>
#include <unistd.h>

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

// The version, and what the kernels' choice takes on this CPU: the one-attempt epoch's
// name, and the Highway target of the attempt lanes with the widest block it runs.
static std::string texte_version() {
  const std::string voies = noyau_essais_disponible()
                                ? std::string(nom_cible_essais()) + ", blocks of up to " +
                                      std::to_string(largeur_essais())
                                : std::string("none");
  return std::string("cosinus ") + COSINUS_VERSION + "\nkernel: " + nom_noyau() +
         "\nattempt lanes: " + voies + "\n";
}

// An argument as it can be shown on one line that cannot move a terminal: control
// characters as \n, \t or \xHH, and every byte from 0x80 up as \xHH too, since a lone
// one is invalid UTF-8 and some (the C1 controls, 0x9b the CSI) are obeyed by terminals.
static std::string lisible(const char *argument) {
  static const char CHIFFRES[] = "0123456789abcdef";
  std::string vu;
  for (const char *c = argument; *c != '\0'; c++) {
    const unsigned char octet = static_cast<unsigned char>(*c);
    if (octet == '\n') {
      vu += "\\n";
    } else if (octet == '\t') {
      vu += "\\t";
    } else if (octet < 0x20 || octet >= 0x7f) {
      vu += "\\x";
      vu += CHIFFRES[octet / 16];
      vu += CHIFFRES[octet % 16];
    } else {
      vu += static_cast<char>(octet);
    }
  }
  return vu;
}

// One line on standard error; nothing more can be done if it cannot be written.
static void dire(const std::string &ligne) {
  const std::string texte = "cosinus: " + ligne + "\n";
  ecrire_tout(STDERR_FILENO, texte.data(), texte.data() + texte.size());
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
  for (int n = 1; n < argc; n++) {
    if (!est_aide(argv[n]) && !est_version(argv[n])) {
      dire("unknown argument '" + lisible(argv[n]) + "'; try 'cosinus --help'");
      return STATUT_USAGE;
    }
  }
  const std::string texte = est_aide(argv[1]) ? std::string(USAGE) : texte_version();
  const int erreur = ecrire_tout(STDOUT_FILENO, texte.data(), texte.data() + texte.size());
  if (erreur != 0) {
    dire(std::string("standard output: ") + std::strerror(erreur));
    return 1;
  }
  return 0;
}
