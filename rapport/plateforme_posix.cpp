/*
 * Two thin calls and a text; the ignored signal holds for the whole process.
 */
#include "rapport/plateforme.h"

#include <csignal>
#include <unistd.h>

void preparer_sorties() {
  std::signal(SIGXFSZ, SIG_IGN);
}

bool est_un_terminal(int descripteur) {
  return isatty(descripteur) != 0;
}

const char INVITE_FINALE[] = "cosinus: type a number and press Enter, or press Ctrl-D, to end";
