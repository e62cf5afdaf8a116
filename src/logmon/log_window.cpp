// Log windows: the log dialog procedure, opening and loading, and the Connection button's text.
#include "logmon/log_window.h"

#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "logmon/pipe_monitor.h"
#include "logmon/pipe_analyser.h"
#include "base/message_table.h"
#include "base/positions.h"
#include "base/window_menu.h"
#include "base/window_helpers.h"

namespace {

// Sizes last seen per log number, for the whole run (closing a window keeps them).
SHORT lastWidth[kLogTableSize];
// Zero until a first size is recorded, which ApplySizeRule takes as nothing to compare with.
SHORT lastHeight[kLogTableSize];

#pragma pack(push, 2)
// Packed to two bytes so that logNum follows cb without padding: 2 + 4 = 6 bytes, which the
// assertion below holds fast.
struct LogCreateData {
  USHORT cb;
  ULONG logNum;
};
#pragma pack(pop)
static_assert(sizeof(LogCreateData) == 6);

// Number 0 is refused too, so a number that passes can index the size arrays.
bool Usable(int log_num) { return log_num >= 1 && log_num < kLogTableSize; }

// InitLogDialog stores the number in the window's QWL_USER word; until then there is no log number
// to rely on.
int LogNumber(HWND hwnd) { return static_cast<int>(WinQueryWindowULong(hwnd, QWL_USER)); }

struct PositionKey {
  // Log 7 gives "log7"; even a ten-digit number fits, with 3 + 10 + 1 = 14 of the 16 bytes.
  explicit PositionKey(int log_num) { std::snprintf(text, sizeof text, "log%u", static_cast<unsigned>(log_num)); }
  char text[16];
};

// The controls follow a change of the window's size; minimising and restoring move none.
void ApplySizeRule(HWND hwnd, const SWP& swp) {
  int n = LogNumber(hwnd);
  if (!Usable(n)) return;
  if ((swp.fl & SWP_SIZE) && !(swp.fl & (SWP_MINIMIZE | SWP_RESTORE))) {
    // Old size minus new: going from 400 to 350 gives 50, and growing back gives -50.
    auto dW = static_cast<SHORT>(lastWidth[n] - static_cast<SHORT>(swp.cx));
    if (dW != 0 && lastWidth[n] != 0) {
      for (ULONG id : {kLogListId, kSeparatorId, kStatusLineId, kSearchBoxId})
        ShrinkWidth(WinWindowFromID(hwnd, id), dW);
    }
    auto dH = static_cast<SHORT>(lastHeight[n] - static_cast<SHORT>(swp.cy));
    // Only the list takes up a change of height, while a change of width goes to four controls.
    if (dH != 0 && lastHeight[n] != 0) ShrinkHeight(WinWindowFromID(hwnd, kLogListId), dH);
  }
  // Recorded even when no control moved, so the next change is measured from this size.
  lastWidth[n] = static_cast<SHORT>(swp.cx);
  lastHeight[n] = static_cast<SHORT>(swp.cy);
}

void ApplySizeRuleToCurrentPos(HWND hwnd) {
  SWP swp;
  if (WinQueryWindowPos(hwnd, &swp)) ApplySizeRule(hwnd, swp);
}

// The number goes into QWL_USER first, because the size rule finds its log through it. The size is
// looked at on both sides of RestorePosition, so the restored size is compared with the one the
// dialog was loaded with.
MRESULT InitLogDialog(HWND hwnd, ULONG, MPARAM, MPARAM mp2) {
  const auto* data = PVOIDFROMMP<const LogCreateData>(mp2);
  int n = data != nullptr ? static_cast<int>(data->logNum) : 0;
  WinSetWindowULong(hwnd, QWL_USER, static_cast<ULONG>(n));
  SetLogWindow(n, hwnd);
  char title[32];
  std::snprintf(title, sizeof title, "ORVEX: Pipe%u", static_cast<unsigned>(n));
  WinSetWindowText(hwnd, title);
  ApplySizeRuleToCurrentPos(hwnd);
  RestorePosition(hwnd, PositionKey(n).text, true);
  ApplySizeRuleToCurrentPos(hwnd);
  WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE | SWP_SHOW);
  SetDialogIcon(hwnd);
  BuildWindowMenu(hwnd);
  SetControlFont(WinWindowFromID(hwnd, kLogListId), "log");
  WinSendMsg(WinWindowFromID(hwnd, kBackwardButtonId), BM_SETCHECK, MPFROMSHORT(1), 0);
  // The analyser is in place before the first line can arrive.
  InstallAnalyser(hwnd);
  StartPipeMonitor(n, hwnd);
  return TRUE;
}

MRESULT LogCommand(HWND hwnd, ULONG, MPARAM mp1, MPARAM) {
  switch (SHORT1FROMMP(mp1)) {
    case kConnectionButtonId:
      // Looks for the configured text; the Find button passes null instead and so takes the search
      // box's text.
      FindInLog(hwnd, ConnectText());
      return TRUE;
    case kFindButtonId:
      FindInLog(hwnd, nullptr);
      return TRUE;
    default:
      // Commands never reach the default dialog procedure, which would dismiss the window.
      RouteMenuCommand(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)));
      return FALSE;
  }
}

// The position is saved while the window still exists, and the reader stops before the analyser
// goes. Clearing the table entry lets LoadLogWindow accept this number again. The default
// procedure comes last because it ends the dialog.
MRESULT CloseLogDialog(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  int n = LogNumber(hwnd);
  SavePosition(hwnd, PositionKey(n).text);
  StopPipeMonitor(n, hwnd);
  RemoveAnalyser(hwnd);
  SetLogWindow(n, NULLHANDLE);
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT LogPositionChanged(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (const auto* swp = PVOIDFROMMP<const SWP>(mp1)) ApplySizeRule(hwnd, *swp);
  WinDefDlgProc(hwnd, msg, mp1, mp2);
  return TRUE;
}

// The reader has handed lines over: a slice of them goes into the list now.
MRESULT ShowLogRows(HWND hwnd, ULONG, MPARAM, MPARAM) {
  // No loop is needed here: LogFeed posts WM_LOGROWS again while rows remain.
  ShowPipeLines(LogNumber(hwnd), WinWindowFromID(hwnd, kLogListId));
  return 0;
}

MRESULT AdjustLogPosition(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (auto* swp = PVOIDFROMMP<SWP>(mp1)) {
    // Changed in place before the default procedure sees it: a width of 200 becomes 313.
    if (swp->cx < kLogMinWidth) swp->cx = kLogMinWidth;
    if (swp->cy < kLogMinHeight) swp->cy = kLogMinHeight;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

const MessageTable kLogDialogTable[] = {
    {WM_INITDLG, InitLogDialog},
    {WM_COMMAND, LogCommand},
    {WM_CLOSE, CloseLogDialog},
    {WM_WINDOWPOSCHANGED, LogPositionChanged},
    {WM_ADJUSTWINDOWPOS, AdjustLogPosition},
    {WM_LOGROWS, ShowLogRows},
    {0, nullptr},
};

}  // namespace

void OpenLogWindow(int log_num) {
  if (!Usable(log_num)) return;
  if (HWND open = GetLogWindow(log_num)) {
    BringToFront(open);
    return;
  }
  // Returns only once the new window is closed, whereas bringing an open one forward returns at
  // once.
  if (HWND window = LoadLogWindow(log_num)) WinProcessDlg(window);
}

HWND LoadLogWindow(int log_num) {
  if (!Usable(log_num) || GetLogWindow(log_num) != NULLHANDLE) return NULLHANDLE;
  // A local is enough, since WM_INITDLG is handled before WinLoadDlg returns.
  LogCreateData data{sizeof data, static_cast<ULONG>(log_num)};
  return WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, LogDialogProc, NULLHANDLE, kLogDialogId, &data);
}

MRESULT LogDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return TableDispatch(kLogDialogTable, WinDefDlgProc, hwnd, msg, mp1, mp2);
}

const char* ConnectText() { return settings::ConnectText(); }
