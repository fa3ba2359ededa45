#include "rapport/plateforme.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
static const char PERIPHERIQUE_NUL[] = "NUL";
static int ouvrir_tube(int bouts[2]) {
  return _pipe(bouts, 4096, _O_BINARY);
}
static void fermer(int descripteur) {
  _close(descripteur);
}
#else
#include <unistd.h>
static const char PERIPHERIQUE_NUL[] = "/dev/null";
static int ouvrir_tube(int bouts[2]) {
  return pipe(bouts);
}
static void fermer(int descripteur) {
  close(descripteur);
}
#endif

// Neither the null device, a file nor a pipe is a terminal: there the console writes in
// blocks and the final read shows no prompt. Windows' C library says yes for the NUL
// device (_isatty sees a character device); the console itself says no. The terminal
// case is held on POSIX systems by the console's test on a pseudo-terminal.
TEST(EstUnTerminal, NiLePeripheriqueNulNiUnFichierNiUnTube) {
  std::FILE *nul = std::fopen(PERIPHERIQUE_NUL, "w");
  ASSERT_NE(nul, nullptr);
  std::FILE *fichier = std::tmpfile();
  ASSERT_NE(fichier, nullptr);
  int tube[2];
  ASSERT_EQ(ouvrir_tube(tube), 0);
  struct Cas {
    const char *nom;
    int descripteur;
  };
  for (const Cas &c : {Cas{PERIPHERIQUE_NUL, fileno(nul)}, Cas{"a file", fileno(fichier)},
                       Cas{"a pipe's reading end", tube[0]}, Cas{"its writing end", tube[1]}})
    EXPECT_FALSE(est_un_terminal(c.descripteur)) << c.nom;
  std::fclose(nul);
  std::fclose(fichier);
  fermer(tube[0]);
  fermer(tube[1]);
}
