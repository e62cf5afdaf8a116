// The main dialog (dialog 1): outbound list, View and Nodelist buttons, command box, status line.
#pragma once

#include "base/main_dialog_ids.h"
#include "base/window_handles.h"
#include "pm/pm.h"

MRESULT MainDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
