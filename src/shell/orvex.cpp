#include "shell/orvex.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "controls/controls.h"
#include "core/the_node_list.h"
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
  // The nodelist's check values are checked while the operator already works; the main dialog
  // tells what the check found.
  if (MainDialogWindow != NULLHANDLE) {
    HWND mainDialog = MainDialogWindow;
    StartNodeListCheck([mainDialog] { WinPostMsg(mainDialog, WM_NODELIST_CHECKED, 0, 0); });
  }
  // A logout, a closed terminal or a service stop ends the program as its own close does, so
  // that no busy mark is left to keep binkd from a node.
  if (MainDialogWindow != NULLHANDLE) PmCloseOnSessionEnd(MainDialogWindow);
}

Main::~Main() {
  FinishNodeListCheck();
  PmCloseOnSessionEnd(NULLHANDLE);
  WinDestroyMsgQueue(hmq_);
  WinTerminate(hab_);
}

ULONG Main::Run() { return MainDialogWindow != NULLHANDLE ? WinProcessDlg(MainDialogWindow) : 0; }
