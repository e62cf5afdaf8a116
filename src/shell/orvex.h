// The application object: window-system registration, the Controls classes, the main dialog
// and its switch-list entry. Exactly one exists, in the main routine.
#pragma once

#include "pm/pm.h"

class Main {
 public:
  Main(int argc, char** argv);
  ~Main();
  Main(const Main&) = delete;
  Main& operator=(const Main&) = delete;

  // Runs the main dialog's modal loop until the dialog is dismissed.
  ULONG Run();

 private:
  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
};
