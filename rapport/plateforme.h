// What the run asks of its system besides files and threads, in a file per system
// (plateforme_posix.cpp, plateforme_windows.cpp, chosen by the build): the standard
// streams made ready for the run's bytes, the test of a terminal, the CPUs the run may
// count on, and the words of the final prompt, which name the key that ends input there.
#ifndef RAPPORT_PLATEFORME_H
#define RAPPORT_PLATEFORME_H

// Makes standard output and standard error take the run's bytes as they are, and a
// file-size limit fail a write instead of ending the run. POSIX: SIGXFSZ ignored, so
// that such a write fails with EFBIG. Windows: both streams in binary mode, so that a
// line ends with LF alone, the same bytes as elsewhere, not CR LF.
void preparer_sorties();

// True where descripteur is a terminal (POSIX) or a console (Windows, asked of the
// console itself: the C library's _isatty also says yes for the NUL device).
bool est_un_terminal(int descripteur);

// CPUs this process may count on, at least 1: those of its affinity mask (Linux:
// taskset, cpusets; Windows: start /affinity, a job object), not all of the machine's,
// and on Linux no more than a CPU quota of its cgroup grants (cgroup v2's cpu.max,
// v1's cpu.cfs_quota_us over cpu.cfs_period_us, rounded up; the lowest along the
// cgroup's path to its hierarchy's root), as `docker run --cpus=2` sets. racine: the
// folder the system's files are read under ("" the system's own; a test's tree of
// proc/self/{cgroup,mountinfo} and the cgroup folders); unread on Windows.
int cpu_disponibles(const char *racine = "");

// Shown on standard error before the final read, only where standard input is a
// terminal: what ends the wait.
extern const char INVITE_FINALE[];

#endif
