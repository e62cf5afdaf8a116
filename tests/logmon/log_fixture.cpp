/*
 * Gives each log window test a fresh start, and helpers that drive a window and read it back.
 * SetUp enters a temporary directory with an empty orvex.cfg and drops settings read earlier; Open
 * notes each window, so that TearDown can close those still there. The free functions ask the list
 * and status controls by message, while StatusRecorder listens to the texts sent to status lines.
 */
#include "log_fixture.h"

#include <csignal>

#include "controls/controls.h"
#include "core/settings.h"
#include "logmon/log_window.h"
#include "logmon/pipe_monitor.h"
#include "logmon/pipe_analyser.h"
#include "pm/testing.h"
#include "base/positions.h"
#include "support/window_probes.h"

void LogWindowTest::SetUp() {
  // A writer whose reader has gone must not end the test run.
  std::signal(SIGPIPE, SIG_IGN);
  CtlRegisterClasses(1);
  dir.Enter();
  WriteConfig("");
  settings::ForgetLogSettings();
  settings::ForgetAnalyserPatterns();
  SetPipeRetryPace(10000);
}

void LogWindowTest::TearDown() {
  // A window the test closed itself is still in this list, so its handle is checked first.
  for (HWND window : opened)
    if (WinIsWindow(1, window)) Close(window);
  // Reactions still running hold pointers into the pattern list.
  EXPECT_TRUE(PumpUntil([] { return RunningReactions() == 0; }, 30000));
  PmSetMessageSpy(nullptr);
  PmSetToneSink(nullptr);
  ClosePositionsProfile();
}

HWND LogWindowTest::Open(int log_num) {
  HWND window = LoadLogWindow(log_num);
  EXPECT_NE(window, NULLHANDLE);
  if (window == NULLHANDLE) return window;
  opened.push_back(window);
  WinSetWindowPos(window, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE);
  PmProcessEvents();
  return window;
}

void LogWindowTest::Close(HWND window) {
  PmCloseFromTitleBar(window);
  WinProcessDlg(window);  // dismissed already: destroys it
}

HWND List(HWND window) { return WinWindowFromID(window, kLogListId); }
HWND Status(HWND window) { return WinWindowFromID(window, 5555); }

int Count(HWND list) { return static_cast<int>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0)); }

std::vector<std::string> Lines(HWND list) { return ListItems(list, 300); }

int Selection(HWND list) {
  // The cast to a signed 16-bit value turns the answer for no selection, 0xFFFF, into -1, which
  // tests compare with.
  return static_cast<SHORT>(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), 0));
}

void Select(HWND list, int row) { WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(row)), TRUE); }

// Takes the text by value because AppendLogLine wants a writable buffer; the caller's string stays
// as it was.
void Append(HWND list, std::string text) { AppendLogLine(list, text.data()); }

StatusRecorder::StatusRecorder() {
  // The spy holds this, so the destructor must take it out before texts_ goes.
  PmSetMessageSpy([this](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    if (msg != WM_SETWINDOWPARAMS || WinQueryWindowUShort(hwnd, QWS_ID) != 5555) return;
    const auto* params = PVOIDFROMMP<const WNDPARAMS>(mp1);
    // The same message can carry other window parameters; only those flagged WPM_TEXT count, and
    // the text is copied by its given length.
    if (params != nullptr && (params->fsStatus & WPM_TEXT)) texts_.emplace_back(params->pszText, params->cchText);
  });
}

StatusRecorder::~StatusRecorder() { PmSetMessageSpy(nullptr); }

int StatusRecorder::CountOf(const std::string& text) const {
  int count = 0;
  for (const std::string& t : texts_) count += t == text ? 1 : 0;
  return count;
}

int StatusRecorder::CountStartingWith(const std::string& prefix) const {
  int count = 0;
  for (const std::string& t : texts_) count += t.starts_with(prefix) ? 1 : 0;
  return count;
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) { return PmPumpUntil(condition, timeoutMs); }
