// The main dialog (dialog 1): outbound list, View and Nodelist buttons, command box, status line.
#pragma once

#include "base/main_dialog_ids.h"
#include "base/window_handles.h"
#include "pm/pm.h"

MRESULT MainDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Posted to the main dialog when the background check of the nodelist has ended.
inline constexpr ULONG WM_NODELIST_CHECKED = WM_USER + 40;
