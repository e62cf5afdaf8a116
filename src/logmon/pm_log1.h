// Log windows (dialog 2), one per configured log number 1..19, fed by their pipe readers.
#pragma once

#include "pm/pm.h"

inline constexpr int kLogTableSize = 20;

int LogQuantity();
void SetLogWindow(int log_num, HWND window);
HWND GetLogWindow(int log_num);
void OpenLogWindow(int log_num);
// Adds one piece of pipe text as a line of the list (any thread).
void AppendLogLine(HWND list, char* text);
