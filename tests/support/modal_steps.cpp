#include "modal_steps.h"

#include "pm/testing.h"

namespace {

constexpr const char* kDriverClass = "ModalStepsDriver";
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
  // Whatever the steps posted (Ok and Cancel close by a posted WM_CLOSE) happens now; a dialog
  // still open is closed, so that the call that opened it returns.
  PmProcessEvents();
  if (*openDialog != NULLHANDLE) WinSendMsg(*openDialog, WM_CLOSE, 0, 0);
  return 0;
}

// The window whose message runs the steps, for one call.
class Driver {
 public:
  Driver() {
    WinRegisterClass(1, kDriverClass, DriverProc, 0, 0);
    hwnd_ = WinCreateWindow(HWND_DESKTOP, kDriverClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
  }
  ~Driver() { WinDestroyWindow(hwnd_); }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  HWND Window() const { return hwnd_; }

 private:
  HWND hwnd_ = NULLHANDLE;
};

}  // namespace

bool WithinModal(const std::function<void()>& open, const std::function<void()>& steps, const HWND& dialog) {
  pendingSteps = steps;
  openDialog = &dialog;
  stepsRan = false;
  Driver driver;
  WinPostMsg(driver.Window(), kRunSteps, 0, 0);
  open();
  pendingSteps = nullptr;
  return stepsRan;
}
