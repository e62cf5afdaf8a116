// The program's main dialog, started as the program starts it, on an outbound of the test's
// own; every command that reaches the dialog is recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bso_tree.h"
#include "pm/pm.h"
#include "shell/orvex.h"
#include "support/temp_dir.h"
#include "support/window_probes.h"

class MainDialogTest : public testing::Test {
 protected:
  MainDialogTest();
  ~MainDialogTest() override;

  // Writes orvex.cfg (section "outbound" with the path and outboundKeys, then sections),
  // starts the program and waits for its first rescan. Dialogs that open on their own (log
  // windows) are closed again at once, so their nested loops end.
  void Start(const std::string& outboundKeys = "", const std::string& sections = "[log]\nquantity=0\n");

  // Closes the program's main dialog and waits until the program has ended.
  void Stop();

  HWND Dialog() const { return dialog_; }
  HWND Control(ULONG id) const { return WinWindowFromID(dialog_, id); }
  HWND List() const;
  std::vector<std::string> Lines() const;
  // Replaces the list's lines without the outbound.
  void SetLines(const std::vector<std::string>& lines) const;
  std::string StatusText() const;
  SHORT Selection() const;
  // Commands (low 16 bits of mp1) that reached the dialog so far, with their high halves.
  const std::vector<ULONG>& Commands() const { return commands_; }
  int Count(USHORT command) const;
  // Posts a command and waits until the dialog has handled it (a rescan: until it is shown).
  void Command(USHORT command);

  TempDir dir;
  BsoTree tree{dir.Path() / "outbound"};
  // Called with mp1 of each command as it reaches the dialog, before the dialog handles it.
  std::function<void(ULONG)> onCommand;

 private:
  std::unique_ptr<Main> application_;
  HWND dialog_ = NULLHANDLE;
  std::vector<ULONG> commands_;
};

// The text of a window.
