/*
 * Answers the run's questions to Windows through C runtime descriptors and Win32 calls, each
 * function on its own with no state shared between them.
 */
#include "rapport/plateforme.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

void preparer_sorties() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool est_un_terminal(int descripteur) {
  const HANDLE poignee = reinterpret_cast<HANDLE>(_get_osfhandle(descripteur));
  DWORD mode = 0;
  // GetConsoleMode fails on the handle of a file or a pipe, so its success is the test and mode
  // goes unread.
  return poignee != INVALID_HANDLE_VALUE && GetConsoleMode(poignee, &mode) != 0;
}

int cpu_disponibles(const char *) {
  DWORD_PTR processus = 0, systeme = 0;
  // Windows gives 0 for both masks where the process has threads in several processor groups; the
  // system's count then serves.
  if (GetProcessAffinityMask(GetCurrentProcess(), &processus, &systeme) != 0 && processus != 0) {
    return static_cast<int>(std::bitset<8 * sizeof processus>(processus).count());
  }
  SYSTEM_INFO systeme_info;
  GetSystemInfo(&systeme_info);
  return std::max(1, static_cast<int>(systeme_info.dwNumberOfProcessors));
}

// A Windows console ends its input with Ctrl-Z at the start of a line, then Enter.
const char INVITE_FINALE[] =
    "cosinus: type a number and press Enter, or press Ctrl-Z then Enter, to end";
