// The system menu's windows and standard items: the same on both back ends; each back end
// shows the menu in its own way.
#pragma once

#include "layer_internal.h"

namespace pm {

// A new system menu window (FID_SYSMENU) for the frame: its one item, SC_SYSMENU, holds the
// pull-down with the standard items, "Size" and "Maximize" greyed where the frame has no
// sizing border or maximise button.
HWND NewSystemMenu(Window* frame);
// The pull-down of a system menu window; NULLHANDLE when it has none.
HWND SystemMenuPullDown(HWND sysMenu);

}  // namespace pm
