// Placeholder until the log windows land: no log windows.
#include "logmon/pm_log1.h"

int LogQuantity() { return 0; }
void SetLogWindow(int, HWND) {}
HWND GetLogWindow(int) { return NULLHANDLE; }
void OpenLogWindow(int) {}
void AppendLogLine(HWND, char*) {}
