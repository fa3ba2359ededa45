// The CPUs the run may count on, in a file per system (cpu_posix.cpp, cpu_windows.cpp,
// chosen by the build).
#ifndef SYSTEME_CPU_H
#define SYSTEME_CPU_H

// CPUs this process may count on, at least 1: those of its affinity mask (Linux:
// taskset, cpusets; Windows: start /affinity, a job object), not all of the machine's,
// and on Linux no more than a CPU quota of its cgroup grants (cgroup v2's cpu.max,
// v1's cpu.cfs_quota_us over cpu.cfs_period_us, rounded up; the lowest along the
// cgroup's path to its hierarchy's root), as `docker run --cpus=2` sets. racine: the
// folder the system's files are read under ("" the system's own; a test's tree of
// proc/self/{cgroup,mountinfo} and the cgroup folders); unread on Windows.
int cpu_disponibles(const char *racine = "");

#endif
