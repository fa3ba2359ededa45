// For the program tests only, loaded into a run with LD_PRELOAD: makes the C library's
// allocations fail, as a run short of memory meets them. COSINUS_ALLOCATION_EN_ECHEC
// says which: "N" the Nth allocation only, "N+" the Nth and every later one, "0" none,
// the run then writing "allocations: K" on standard error as it ends, K the number it
// made; "=S" every allocation of S bytes exactly. COSINUS_FILS_EN_ECHEC=1 makes every
// pthread_create fail, as where no thread can be had (EAGAIN). With "=S" or threads
// refused the run writes "refused: R, threads: T" on standard error as it ends: R the
// allocations refused, T the threads asked for.
// Every way to allocate goes through here: malloc, calloc, realloc and the aligned
// ones (operator new, aligned or not, calls them). Counted from main on: what the loader
// and the libraries' own initialisers allocate before it (libhwy's, at load) is no part
// of the run, and a shortage there ends the process before the program can say a word.
// glibc only: the real allocator is reached by its own names, and main by wrapping
// __libc_start_main.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

extern "C" {
void *__libc_malloc(size_t taille);
void *__libc_calloc(size_t nombre, size_t taille);
void *__libc_realloc(void *bloc, size_t taille);
void *__libc_memalign(size_t alignement, size_t taille);
}

namespace {

std::atomic<long> faites{0};
std::atomic<long> refusees{0};
std::atomic<long> fils{0};
std::atomic<bool> dans_le_programme{false}; // set as main begins

struct Consigne {
  long rang = 0;          // the allocation that fails first, from 1; 0: none
  bool suivantes = false; // the later ones fail too
  size_t taille = 0;      // every allocation of this size fails; 0: none
  bool sans_fil = false;  // every pthread_create fails
  bool bilan_des_refus() const {
    return taille != 0 || sans_fil;
  }
};

// Read at the first allocation, without allocating.
const Consigne &consigne() {
  static const Consigne c = [] {
    Consigne lue;
    if (const char *texte = std::getenv("COSINUS_ALLOCATION_EN_ECHEC")) {
      char *fin = nullptr;
      if (*texte == '=') {
        lue.taille = std::strtoul(texte + 1, &fin, 10);
      } else {
        lue.rang = std::strtol(texte, &fin, 10);
        lue.suivantes = *fin == '+';
      }
    }
    const char *fils_texte = std::getenv("COSINUS_FILS_EN_ECHEC");
    lue.sans_fil = fils_texte != nullptr && std::strcmp(fils_texte, "1") == 0;
    return lue;
  }();
  return c;
}

// Counts one allocation of taille bytes; true where it is to fail, with errno as the
// allocator sets it.
bool echoue(size_t taille) {
  if (!dans_le_programme.load(std::memory_order_relaxed))
    return false;
  const long rang = ++faites;
  const Consigne &c = consigne();
  const bool echec = (c.rang > 0 && (rang == c.rang || (c.suivantes && rang > c.rang))) ||
                     (c.taille != 0 && taille == c.taille);
  if (echec) {
    errno = ENOMEM;
    refusees++;
  }
  return echec;
}

// The count, at the end of a run that fails nothing.
struct Bilan {
  ~Bilan() {
    const Consigne &c = consigne();
    if (c.rang == 0) {
      char ligne[64];
      const int n = c.bilan_des_refus()
                        ? std::snprintf(ligne, sizeof ligne, "refused: %ld, threads: %ld\n",
                                        refusees.load(), fils.load())
                        : std::snprintf(ligne, sizeof ligne, "allocations: %ld\n", faites.load());
      if (write(STDERR_FILENO, ligne, static_cast<size_t>(n)) < 0)
        _exit(125);
    }
  }
} bilan;

using Principale = int (*)(int, char **, char **);
Principale principale;

// The program's main, from its first instruction on with the allocations counted.
int principale_comptee(int argc, char **argv, char **environnement) {
  dans_le_programme.store(true);
  return principale(argc, argv, environnement);
}

} // namespace

extern "C" {

// glibc's start of a program, which calls main: the real one is handed main's stand-in.
int __libc_start_main(Principale main, int argc, char **argv, void (*init)(), void (*fini)(),
                      void (*fin_chargeur)(), void *pile) {
  using Depart = int (*)(Principale, int, char **, void (*)(), void (*)(), void (*)(), void *);
  principale = main;
  const auto depart = reinterpret_cast<Depart>(dlsym(RTLD_NEXT, "__libc_start_main"));
  return depart(principale_comptee, argc, argv, init, fini, fin_chargeur, pile);
}

void *malloc(size_t taille) {
  return echoue(taille) ? nullptr : __libc_malloc(taille);
}

void *calloc(size_t nombre, size_t taille) {
  return echoue(nombre * taille) ? nullptr : __libc_calloc(nombre, taille);
}

void *realloc(void *bloc, size_t taille) {
  return echoue(taille) ? nullptr : __libc_realloc(bloc, taille);
}

void *memalign(size_t alignement, size_t taille) {
  return echoue(taille) ? nullptr : __libc_memalign(alignement, taille);
}

void *aligned_alloc(size_t alignement, size_t taille) {
  return memalign(alignement, taille);
}

int posix_memalign(void **bloc, size_t alignement, size_t taille) {
  void *p = memalign(alignement, taille);
  if (p == nullptr)
    return ENOMEM;
  *bloc = p;
  return 0;
}

int pthread_create(pthread_t *fil, const pthread_attr_t *attributs, void *(*debut)(void *),
                   void *argument) {
  using Creer = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
  if (dans_le_programme.load(std::memory_order_relaxed))
    fils++;
  if (consigne().sans_fil)
    return EAGAIN;
  static const auto creer = reinterpret_cast<Creer>(dlsym(RTLD_NEXT, "pthread_create"));
  return creer == nullptr ? EAGAIN : creer(fil, attributs, debut, argument);
}

void *valloc(size_t taille) {
  return memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), taille);
}

} // extern "C"
