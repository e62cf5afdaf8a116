// The main dialog (dialog 1): outbound list, View and Nodelist buttons, command box, status line.
#pragma once

#include "pm/pm.h"

// NULLHANDLE until the main dialog's initialisation stores it; never cleared afterwards.
extern HWND MainDialogWindow;

// Controls of the main dialog.
inline constexpr ULONG kOutboundListId = 101;
inline constexpr ULONG kHeaderId = 109;
inline constexpr ULONG kCommandBoxId = 110;

inline constexpr USHORT kCmdView = 102;
inline constexpr USHORT kCmdNodelist = 105;
inline constexpr USHORT kCmdExecute = 106;
inline constexpr USHORT kCmdRescan = 1001;
inline constexpr USHORT kCmdOpenLog = 1002;
inline constexpr USHORT kCmdExit = 1008;
inline constexpr ULONG kRescanTimerId = 60000;

MRESULT MainDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
