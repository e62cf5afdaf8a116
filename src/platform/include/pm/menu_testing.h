// Seams of the menus for tests: the system menu as a user reaches it, and the menu open now.
// Never used by the program itself.
#pragma once

#include <string>
#include <vector>

#include "pm/types.h"

// More keys for PmPressKey, by their Qt::Key values.
inline constexpr int kKeyAlt = 0x08000000;  // modifier
inline constexpr int kKeySpace = 0x20;
inline constexpr int kKeyMinus = 0x2d;
inline constexpr int kKeyLeft = 0x01000012;
inline constexpr int kKeyUp = 0x01000013;
inline constexpr int kKeyRight = 0x01000014;
inline constexpr int kKeyDown = 0x01000015;

// Clicks the frame a few pixels in from its top left corner, where its system menu is reached.
void PmClickSystemMenu(HWND frame);
// The items of the menu open now, as the program wrote them ("~" marks the mnemonic), a
// separator as ""; empty when no menu is open.
std::vector<std::string> PmOpenMenuItems();
// Chooses the item of the open menu with this text as a user does with the keyboard (the item
// made current, then Enter). False when no menu is open or it has no such enabled item.
bool PmChooseMenuItem(const std::string& text);
// A key pressed in the open menu.
void PmPressMenuKey(int qtKey);
// Closes the open menu with Escape.
void PmCloseOpenMenu();
