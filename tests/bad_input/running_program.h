// The program as its main routine runs it, in the current directory: Main built, every other
// dialog that opens on its own (a log window) closed again at once so that its nested loop
// ends, and the first rescan waited for. The destructor closes the main dialog and waits until
// the program's loop has ended, as the main routine does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pm/pm.h"
#include "shell/orvex.h"
#include "support/window_probes.h"

class RunningProgram {
 public:
  explicit RunningProgram(int watchdogMs = 20000);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // The main dialog was shown and its first rescan ran before the watchdog.
  bool Started() const { return started_; }
  HWND Dialog() const;
  std::string Status() const;
  std::vector<std::string> Lines() const;
  // Posts the rescan command and waits until the dialog has handled it.
  bool Rescan();
  // Closes the main dialog and runs its loop to the end; true when the program ended.
  bool Stop();

 private:
  std::unique_ptr<Main> main_;
  int rescans_ = 0;
  bool started_ = false;
};

// The text of a window.
// The texts of a list box's items.
