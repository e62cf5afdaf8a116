// The controls and commands of the main dialog (dialog 1), for the modules that work on them.
#pragma once

#include "pm/pm.h"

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

// Posted to the main dialog: the outbound's directories changed; a reading of the outbound is
// ready to be shown.
inline constexpr ULONG WM_OUTBOUND_CHANGED = WM_USER + 41;
inline constexpr ULONG WM_OUTBOUND_READ = WM_USER + 42;
