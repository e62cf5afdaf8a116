// Shared main of every test executable: one application for the whole run, on Qt's offscreen
// platform unless the environment names another (the X11 tests run under Xvfb). The user's own
// ~/.config/orvex and ~/.local/state/orvex stay out of the run: the program looks there when the
// current directory holds no orvex.cfg. A test program started by a test keeps the places its
// parent gave it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pm/pm.h"
#include "support/back_end.h"
#include "resources/resources.h"
#include "support/test_home.h"

bool TestsRunOnTerminal() { return false; }
std::vector<std::string> TerminalRowsOf(HWND) { return {}; }

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TempDir home;
  KeepTheUsersConfigurationOut(home);
  testing::InitGoogleTest(&argc, argv);
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  RegisterProgramResources();
  int rc = RUN_ALL_TESTS();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return rc;
}
