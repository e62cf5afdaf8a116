// Small window operations every dialog shares: the status line (control 5555), narrowing and
// lowering, fonts, the program icon, bringing a window forward and the switch-list entry.
#pragma once

#include "pm/pm.h"

inline constexpr ULONG kStatusLineId = 5555;
inline constexpr int kStatusTextSize = 260;

// printf-style text into the dialog's status line; a null format changes nothing, "" clears it.
// A text longer than 259 characters is cut. Safe from any thread.
void ShowStatus(HWND dialog, const char* format, ...) __attribute__((format(printf, 2, 3)));
BOOL ShrinkWidth(HWND hwnd, SHORT delta);
BOOL ShrinkHeight(HWND hwnd, SHORT delta);
void CopyFont(HWND source, HWND target);
void SetControlFont(HWND hwnd, const char* key);
MRESULT SetDialogIcon(HWND frame);
BOOL BringToFront(HWND hwnd);
void AddToSwitchList(HWND hwnd, const char* title);
