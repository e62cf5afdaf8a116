/*
 * Runs queued test steps from messages posted to a driver window, so whichever message loop is
 * pumping executes them, a modal one included. Run posts the first kRunStep, and RunNextStep posts
 * another for each step it takes from the queue. A plain step posts it after its work, a modal
 * step before. The watchdog timer breaks a stall by clearing the queue and dismissing the browser.
 */
#include "modal_script.h"

#include <utility>

#include "nodelist/nodelist_browser.h"
#include "pm/testing.h"

namespace {
constexpr ULONG kRunStep = WM_USER + 1;
constexpr ULONG kWatchdogTimer = 1;
constexpr const char* kDriverClass = "ModalScriptDriver";
}  // namespace

ModalScript::ModalScript() {
  WinRegisterClass(1, kDriverClass, DriverProc, 0, sizeof(void*));
  driver_ = WinCreateWindow(HWND_DESKTOP, kDriverClass, "", 0, 0, 0, 1, 1, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
  WinSetWindowPtr(driver_, QWL_USER, this);
}

ModalScript::~ModalScript() { WinDestroyWindow(driver_); }

ModalScript& ModalScript::Then(std::function<void()> step) {
  steps_.push_back({std::move(step), false});
  return *this;
}

ModalScript& ModalScript::Modal(std::function<void()> step) {
  steps_.push_back({std::move(step), true});
  return *this;
}

bool ModalScript::Run(int watchdogMs) {
  WinStartTimer(1, driver_, kWatchdogTimer, static_cast<ULONG>(watchdogMs));
  WinPostMsg(driver_, kRunStep, 0, 0);
  // An empty queue is not enough to finish, because the last step taken may still be inside its
  // modal loop.
  bool done =
      PmPumpUntil([this] { return watchdogFired_ || (steps_.empty() && openModalSteps_ == 0); }, watchdogMs * 2);
  WinStopTimer(1, driver_, kWatchdogTimer);
  return done && !watchdogFired_;
}

void ModalScript::RunNextStep() {
  if (steps_.empty() || watchdogFired_) return;
  // Taken off the queue before it runs: a modal step re-enters this method from its own loop and
  // must find the following step in front.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  if (!step.modal) {
    step.run();
    WinPostMsg(driver_, kRunStep, 0, 0);
    return;
  }
  // Posted first, so that it is handled inside the loop the step is about to enter.
  WinPostMsg(driver_, kRunStep, 0, 0);
  ++openModalSteps_;
  step.run();
  --openModalSteps_;
}

void ModalScript::Watchdog() {
  watchdogFired_ = true;
  steps_.clear();
  WinDismissDlg(NodelistBrowserWindow, DID_CANCEL);
}

MRESULT ModalScript::DriverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* script = static_cast<ModalScript*>(WinQueryWindowPtr(hwnd, QWL_USER));
  if (script != nullptr && msg == kRunStep) {
    script->RunNextStep();
    return 0;
  }
  if (script != nullptr && msg == WM_TIMER) {
    script->Watchdog();
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
