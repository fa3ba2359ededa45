#include "systeme/flux.h"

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
  return poignee != INVALID_HANDLE_VALUE && GetConsoleMode(poignee, &mode) != 0;
}

// A Windows console ends its input with Ctrl-Z at the start of a line, then Enter.
const char INVITE_FINALE[] =
    "cosinus: type a number and press Enter, or press Ctrl-Z then Enter, to end";
