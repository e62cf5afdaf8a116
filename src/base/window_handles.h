// The windows every window module may need to reach: the main dialog, the node viewer, the
// nodelist browser and the table of log windows. Each is set by its own module when the window
// is made and cleared (all but the main dialog) when it goes.
#pragma once

#include "core/settings.h"
#include "pm/pm.h"

// NULLHANDLE until the main dialog's initialisation stores it; never cleared afterwards.
extern HWND MainDialogWindow;
// The open node viewer, NULLHANDLE while there is none.
extern HWND NodeViewerWindow;
// The open browser, NULLHANDLE while there is none.
extern HWND NodelistBrowserWindow;

inline constexpr int kLogTableSize = settings::kMaxLogNumber + 1;  // entry 0 stays empty

// Log numbers outside 1..19 are ignored (Set) or have no window (Get). Any thread: a reader
// takes its window once when it starts.
void SetLogWindow(int log_num, HWND window);
HWND GetLogWindow(int log_num);

// The kept log quantity (core/settings.h); 20 or more opens 19 windows and says so in the main
// dialog's status line when it is read. Window thread.
int LogQuantity();
// What LogQuantity said about a quantity of 20 or more, or "": for the main dialog to show again
// once its start-up texts are done.
const char* LogQuantityNotice();
