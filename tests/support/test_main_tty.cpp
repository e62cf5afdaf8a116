// Shared main of the window tests on the terminal back end: one program run per executable, its
// screen a pseudo-terminal of 120 by 40 cells that the back end opens and drains itself, so the
// tests need no terminal of their own (ctest gives none). The places of the user's own
// configuration stay out of the run as in the desktop main.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pm/pm.h"
#include "support/back_end.h"
#include "pm/tty_testing.h"
#include "resources/resources.h"
#include "support/test_home.h"

bool TestsRunOnTerminal() { return true; }
std::vector<std::string> TerminalRowsOf(HWND hwnd) { return PmWindowRows(hwnd); }

int main(int argc, char** argv) {
  TempDir home;
  KeepTheUsersConfigurationOut(home);
  testing::InitGoogleTest(&argc, argv);
  PmTtyUsePseudoTerminal(120, 40);
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  RegisterProgramResources();
  int rc = RUN_ALL_TESTS();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return rc;
}
