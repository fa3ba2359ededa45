/*
 * Counts the processors this process's affinity mask allows, or else those the system reports.
 */
#include "systeme/cpu.h"

#include <algorithm>
#include <bitset>
#include <windows.h>

int cpu_disponibles(const char *) {
  DWORD_PTR processus = 0, systeme = 0;
  // The mask succeeds as 0 when the process's threads span several processor groups.
  if (GetProcessAffinityMask(GetCurrentProcess(), &processus, &systeme) != 0 && processus != 0) {
    return static_cast<int>(std::bitset<8 * sizeof processus>(processus).count());
  }
  SYSTEM_INFO systeme_info;
  GetSystemInfo(&systeme_info);
  return std::max(1, static_cast<int>(systeme_info.dwNumberOfProcessors));
}
