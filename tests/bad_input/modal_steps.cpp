/*
 * Drives a modal dialog from inside its own message loop. WithinModal posts a message to a hidden
 * window and then calls open, which blocks; the dialog's loop delivers the message, and DriverProc
 * runs the steps and closes the dialog.
 */
#include "modal_steps.h"

#include "pm/testing.h"

namespace {

constexpr const char* kDriverClass = "BadInputModalDriver";
constexpr ULONG kRunSteps = WM_USER + 1;

std::function<void()> pendingSteps;
const HWND* openDialog = nullptr;
bool stepsRan = false;

MRESULT DriverProc(HWND, ULONG msg, MPARAM, MPARAM) {
  if (msg != kRunSteps || !pendingSteps) return 0;
  std::function<void()> steps = std::move(pendingSteps);
  pendingSteps = nullptr;
  stepsRan = true;
  steps();
  // Messages the steps posted, such as a Cancel command, take effect before the check for a dialog
  // still open.
  PmProcessEvents();
  if (*openDialog != NULLHANDLE) WinSendMsg(*openDialog, WM_CLOSE, 0, 0);
  return 0;
}

HWND Driver() {
  static HWND driver = [] {
    WinRegisterClass(1, kDriverClass, DriverProc, 0, 0);
    return WinCreateWindow(HWND_DESKTOP, kDriverClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr,
                           nullptr);
  }();
  return driver;
}

}  // namespace

bool WithinModal(const std::function<void()>& open, const std::function<void()>& steps, const HWND& dialog) {
  pendingSteps = steps;
  openDialog = &dialog;
  stepsRan = false;
  WinPostMsg(Driver(), kRunSteps, 0, 0);
  open();
  // If the message was not delivered during open, a late delivery finds no steps and does nothing.
  pendingSteps = nullptr;
  return stepsRan;
}
