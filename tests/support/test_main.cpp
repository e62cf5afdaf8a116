// Shared main of every test executable: one application for the whole run, on Qt's offscreen
// platform unless the environment names another (the X11 tests run under Xvfb).
#include <gtest/gtest.h>

#include <cstdlib>

#include "pm/pm.h"
#include "resources/resources.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  RegisterProgramResources();
  int rc = RUN_ALL_TESTS();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return rc;
}
