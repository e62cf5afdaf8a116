#include "shell/orvex.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "controls/controls.h"
#include "resources/resources.h"
#include "shell/main_dialog.h"
#include "base/window_helpers.h"

namespace {

// Registration failures end the program with the expression, the source and the line.
[[noreturn]] void FailedAssertion(const char* expression, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file orvex, line %d\n", expression, line);
  std::abort();
}

}  // namespace

Main::Main(int, char**) {
  hab_ = WinInitialize(0);
  if (hab_ == NULLHANDLE) FailedAssertion("hab", 31);
  hmq_ = WinCreateMsgQueue(hab_, 0);
  if (hmq_ == NULLHANDLE) FailedAssertion("hmq", 33);
  RegisterProgramResources();
  CtlRegisterClasses(hab_);
  WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, MainDialogProc, NULLHANDLE, 1, nullptr);
  AddToSwitchList(MainDialogWindow, "ORVEX");
  // A logout, a closed terminal or a service stop ends the program as its own close does, so
  // that no busy mark is left to keep binkd from a node.
  if (MainDialogWindow != NULLHANDLE) PmCloseOnSessionEnd(MainDialogWindow);
}

Main::~Main() {
  PmCloseOnSessionEnd(NULLHANDLE);
  WinDestroyMsgQueue(hmq_);
  WinTerminate(hab_);
}

ULONG Main::Run() { return MainDialogWindow != NULLHANDLE ? WinProcessDlg(MainDialogWindow) : 0; }
