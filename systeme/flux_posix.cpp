/*
 * Answers for the standard streams through POSIX calls; ignoring SIGXFSZ holds for the whole
 * process, so preparer_sorties must precede the first large write.
 */
#include "systeme/flux.h"

#include <csignal>
#include <unistd.h>

static_assert(ENTREE_STANDARD == STDIN_FILENO && SORTIE_STANDARD == STDOUT_FILENO &&
                  ERREUR_STANDARD == STDERR_FILENO,
              "the standard descriptors are POSIX's");

void preparer_sorties() {
  std::signal(SIGXFSZ, SIG_IGN);
}

bool est_un_terminal(int descripteur) {
  return isatty(descripteur) != 0;
}

const char INVITE_FINALE[] = "cosinus: type a number and press Enter, or press Ctrl-D, to end";
