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
