// Drives modal dialogs from a test. Each step runs from a posted message; a step that opens a
// modal loop (Modal) lets the steps after it run inside that loop, so the test body never blocks.
// A watchdog dismisses the open browser when the script stalls, and the run then fails instead of
// hanging.
#pragma once

#include <deque>
#include <functional>

#include "pm/pm.h"

class ModalScript {
 public:
  ModalScript();
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  // A step that returns at once; the messages it posts are handled before the next step.
  ModalScript& Then(std::function<void()> step);
  // A step that runs a modal loop; the next steps run inside that loop.
  ModalScript& Modal(std::function<void()> step);

  // Runs every step; true when all ran, every modal step returned and the watchdog stayed quiet.
  bool Run(int watchdogMs = 10000);

 private:
  struct Step {
    std::function<void()> run;
    bool modal;
  };
  static MRESULT DriverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
  void RunNextStep();
  void Watchdog();

  HWND driver_ = NULLHANDLE;
  std::deque<Step> steps_;
  int openModalSteps_ = 0;
  bool watchdogFired_ = false;
};
