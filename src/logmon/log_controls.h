// The controls of the log dialog (dialog 2), for the modules that work on a log window's list.
#pragma once

#include "pm/pm.h"

inline constexpr ULONG kLogDialogId = 2;
inline constexpr ULONG kLogListId = 201;
inline constexpr ULONG kConnectionButtonId = 202;
inline constexpr ULONG kFindButtonId = 204;
inline constexpr ULONG kForwardButtonId = 207;
inline constexpr ULONG kBackwardButtonId = 208;
inline constexpr ULONG kSeparatorId = 210;
inline constexpr ULONG kSearchBoxId = 209;
