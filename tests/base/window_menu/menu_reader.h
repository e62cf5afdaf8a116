// Reading a menu window item by item through its messages, as the program sees it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "pm/pm.h"

struct MenuLine {
  USHORT style = 0;
  USHORT id = 0;
  std::string text;
  bool operator==(const MenuLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const MenuLine& line) {
  return out << "{style 0x" << std::hex << line.style << ", id 0x" << line.id << std::dec << ", \"" << line.text
             << "\"}";
}

// The pull-down of a frame's system menu (the submenu of its item SC_SYSMENU).
inline HWND SystemPullDown(HWND frame) {
  MENUITEM top;
  if (!WinSendMsg(WinWindowFromID(frame, FID_SYSMENU), MM_QUERYITEM, MPFROM2SHORT(SC_SYSMENU, FALSE), MPFROMP(&top)))
    return NULLHANDLE;
  return top.hwndSubMenu;
}

inline std::vector<MenuLine> ReadMenu(HWND menu) {
  std::vector<MenuLine> lines;
  auto count = static_cast<SHORT>(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0));
  for (SHORT position = 0; position < count; ++position) {
    USHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(position), 0));
    MENUITEM item;
    WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
    char text[128] = {};
    if (!(item.afStyle & MIS_SEPARATOR))
      WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
    lines.push_back({item.afStyle, item.id, text});
  }
  return lines;
}
