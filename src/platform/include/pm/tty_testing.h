// Seams of the terminal back end for tests. Never used by the program itself.
#pragma once

#include <string>
#include <vector>

#include "pm/types.h"

// Before WinInitialize: the window system draws into a new pseudo-terminal of this size instead
// of the process's own terminal (TERM becomes xterm-256color unless set). Its other side is read
// on a thread of its own, so output never blocks; PmTtyOutput gives what was read.
void PmTtyUsePseudoTerminal(int cols, int rows);
// The pseudo-terminal's master side, -1 without one (a test resizes it with TIOCSWINSZ).
int PmTtyMasterFd();
// What the terminal has received so far (escape sequences included).
std::string PmTtyOutput();

// The composed screen's rows as UTF-8 text after a composition pass (a wide character once).
std::vector<std::string> PmScreenText();
// The rows of the screen that a window covers (a frame with its title and border), cut to its
// columns.
std::vector<std::string> PmWindowRows(HWND hwnd);
// The same rows joined with newlines.
std::string PmWindowText(HWND hwnd);
