// Menu windows (class WC_MENU): a list of MENUITEMs with their texts, driven by the MM_*
// messages. They have no widget of their own; each back end shows them in its own way.
#pragma once

#include <string>
#include <vector>

#include "layer_internal.h"

namespace pm {

struct MenuEntry {
  MENUITEM item;
  std::string text;  // as given, "~" marking the mnemonic
};

// Not in the public constants: the attribute the layer uses to grey out an item.
inline constexpr USHORT kMenuItemDisabled = 0x4000;

// A new, empty menu window; it goes away with its parent.
HWND CreateMenuWindow(HWND parent, HWND owner, USHORT id);
// The items of a menu window in order; empty for a handle that is no menu.
const std::vector<MenuEntry>& MenuEntries(HWND menu);

}  // namespace pm
