// The handle table as both back ends keep it (window thread only).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "layer_internal.h"

namespace pm {

// The handles of the windows that keep passes, in creation order.
std::vector<HWND> WindowsWhere(const std::function<bool(const Window&)>& keep);
// A new window's record filled from WinCreateWindow's arguments; parent is HWND_DESKTOP for a
// frame.
Window* CreateFromArguments(const std::string& className, PFNWP classProc, HWND parent, const char* text, ULONG style,
                            LONG x, LONG y, LONG cx, LONG cy, HWND owner, ULONG id);

}  // namespace pm
