/*
 * Drives one Main by watching the messages it causes: a spy picks out the main dialog, closes any
 * dialog that opens after it and counts the rescan commands. Waiting means pumping events until
 * that count has grown and no rescan is pending. Status and Lines read the live controls, and Stop
 * sends the close through Main's own loop.
 */
#include "running_program.h"

#include "outbound/outbound_refresh.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "base/window_helpers.h"
#include "support/window_probes.h"

RunningProgram::RunningProgram(int watchdogMs) {
  HWND mainDialog = NULLHANDLE;
  // Set before Main is built, because the first WM_INITDLG, which names the main dialog, comes
  // during construction.
  PmSetMessageSpy([&, this](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    if (msg == WM_INITDLG && mainDialog == NULLHANDLE) {
      mainDialog = hwnd;
    } else if (msg == WM_INITDLG) {
      WinPostMsg(hwnd, WM_CLOSE, 0, 0);
    } else if (hwnd == mainDialog && msg == WM_COMMAND && SHORT1FROMMP(mp1) == kCmdRescan) {
      ++rescans_;
    }
  });
  main_ = std::make_unique<Main>(0, nullptr);
  started_ = mainDialog != NULLHANDLE && mainDialog == MainDialogWindow &&
             PmPumpUntil([&] { return rescans_ >= 1 && !OutboundRescanPending(); }, watchdogMs) && WinIsWindowVisible(MainDialogWindow);
  // The spy must not outlive the local it writes to.
  PmSetMessageSpy([this](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    if (msg == WM_INITDLG && hwnd != MainDialogWindow) WinPostMsg(hwnd, WM_CLOSE, 0, 0);
    if (hwnd == MainDialogWindow && msg == WM_COMMAND && SHORT1FROMMP(mp1) == kCmdRescan) ++rescans_;
  });
}

RunningProgram::~RunningProgram() {
  Stop();
  PmSetMessageSpy(nullptr);
}

HWND RunningProgram::Dialog() const { return MainDialogWindow; }

std::string RunningProgram::Status() const { return WindowText(WinWindowFromID(MainDialogWindow, kStatusLineId)); }

std::vector<std::string> RunningProgram::Lines() const {
  return ListItems(WinWindowFromID(MainDialogWindow, kOutboundListId));
}

bool RunningProgram::Rescan() {
  // Taken before posting, so that an earlier rescan cannot satisfy the wait.
  int before = rescans_;
  WinPostMsg(MainDialogWindow, WM_COMMAND, MPFROMSHORT(kCmdRescan), 0);
  return PmPumpUntil([&] { return rescans_ > before && !OutboundRescanPending(); });
}

bool RunningProgram::Stop() {
  // A second call finds no Main and answers true, so the destructor may follow an explicit Stop.
  if (main_ == nullptr) return true;
  bool ended = true;
  if (WinIsWindow(0, MainDialogWindow)) {
    WinPostMsg(MainDialogWindow, WM_CLOSE, 0, 0);
    main_->Run();
    ended = !WinIsWindow(0, MainDialogWindow);
  }
  main_.reset();
  return ended;
}
