/*
 * Runs the real program inside one test process: Start writes the configuration, installs a
 * message spy and builds the application, and the other methods send messages to its windows or
 * read them back. The spy supplies the dialog's handle and the command record that Count searches,
 * so waiting for a command means pumping messages until its count grows. Start must come before
 * anything that uses the dialog, and Stop before another Start.
 */
#include "main_dialog_fixture.h"

#include <algorithm>

#include "core/the_outbound.h"
#include "outbound/outbound_refresh.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "support/window_probes.h"

MainDialogTest::MainDialogTest() = default;

// The spy captures this object, so it is removed before the members go, but only after Stop has
// run the closing dialog's last messages.
MainDialogTest::~MainDialogTest() {
  Stop();
  PmSetMessageSpy(nullptr);
}

void MainDialogTest::Stop() {
  // Before the first Start, or once the dialog is gone, there is nothing to close and no loop is
  // run.
  if (application_ != nullptr && WinIsWindow(0, dialog_)) {
    WinPostMsg(dialog_, WM_CLOSE, 0, 0);
    application_->Run();
  }
  application_.reset();
}

void MainDialogTest::Start(const std::string& outboundKeys, const std::string& sections) {
  dir.Write("orvex.cfg", "[outbound]\npath=" + tree.Outbound().string() + "\n" + outboundKeys + "\n" + sections);
  dir.Enter();
  theOutbound.SetPath(tree.Outbound().c_str());
  // The dialog's handle is known from its first message on (its controls are made first).
  dialog_ = NULLHANDLE;
  commands_.clear();
  // Set before Main is built, because the dialog's first messages arrive during that construction.
  PmSetMessageSpy([this](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    if (msg == WM_INITDLG && dialog_ == NULLHANDLE) {
      dialog_ = hwnd;
    } else if (msg == WM_INITDLG) {
      WinPostMsg(hwnd, WM_CLOSE, 0, 0);
    }
    if (hwnd == dialog_ && msg == WM_COMMAND) {
      commands_.push_back(static_cast<ULONG>(mp1));
      if (onCommand) onCommand(static_cast<ULONG>(mp1));
    }
  });
  application_ = std::make_unique<Main>(0, nullptr);
  ASSERT_EQ(dialog_, MainDialogWindow);
  ASSERT_TRUE(PmPumpUntil([&] { return Count(kCmdRescan) == 1 && !OutboundRescanPending(); }));
}

HWND MainDialogTest::List() const { return Control(kOutboundListId); }

std::vector<std::string> MainDialogTest::Lines() const { return ListItems(List(), 128); }

void MainDialogTest::SetLines(const std::vector<std::string>& lines) const {
  WinSendMsg(List(), LM_DELETEALL, 0, 0);
  for (const std::string& line : lines) WinSendMsg(List(), LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(line.c_str()));
}

std::string MainDialogTest::StatusText() const { return WindowText(Control(5555)); }

SHORT MainDialogTest::Selection() const {
  return static_cast<SHORT>(WinSendMsg(List(), LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
}

int MainDialogTest::Count(USHORT command) const {
  // Compares the low half only: an open-log command carries the log's number in its high half.
  return static_cast<int>(
      std::count_if(commands_.begin(), commands_.end(), [&](ULONG mp1) { return (mp1 & 0xFFFF) == command; }));
}

void MainDialogTest::Command(USHORT command) {
  int before = Count(command);
  WinPostMsg(dialog_, WM_COMMAND, MPFROMSHORT(command), 0);
  ASSERT_TRUE(PmPumpUntil([&] { return Count(command) > before; }));
  // A rescan ends when the reading it asked for is shown.
  if (command == kCmdRescan) {
    ASSERT_TRUE(PmPumpUntil([] { return !OutboundRescanPending(); }));
  }
}
