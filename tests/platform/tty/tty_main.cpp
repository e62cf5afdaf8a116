// Main of the terminal back end's own tests: the window system draws into a pseudo-terminal.
#include <gtest/gtest.h>

#include "pm/pm.h"
#include "pm/tty_testing.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  PmTtyUsePseudoTerminal(120, 40);
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  int rc = RUN_ALL_TESTS();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return rc;
}
