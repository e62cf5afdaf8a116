// Log windows (dialog 2), one per configured log number 1..19, fed by their pipe readers; the
// table of them is in base/window_handles.h. Window thread.
#pragma once

#include "base/window_handles.h"
#include "logmon/log_controls.h"
#include "logmon/log_line.h"
#include "logmon/log_search.h"
#include "pm/pm.h"

inline constexpr LONG kLogMinWidth = 313;
inline constexpr LONG kLogMinHeight = 208;

// Brings an open log window forward, or opens it and runs its loop until it is closed.
void OpenLogWindow(int log_num);
// Loads dialog 2 for the log number without running its loop: the window is initialised,
// minimised and reading. It ends by WM_CLOSE; WinProcessDlg then destroys it.
HWND LoadLogWindow(int log_num);
MRESULT LogDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The text of the Connection button: section "log", key "connect", written in double quotes.
const char* ConnectText();
