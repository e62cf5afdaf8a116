/*
 * Builds a frame's system menu as two menu windows, filled by messages to the general menu code:
 * an outer one with a single item, and the pull-down that item points to.
 */
#include "system_menu_items.h"

#include "menu_window.h"

namespace pm {
namespace {

struct StandardItem {
  USHORT style;
  USHORT id;
  const char* text;
};
constexpr StandardItem kStandardItems[] = {
    {MIS_TEXT, SC_RESTORE, "~Restore"},   {MIS_TEXT, SC_MOVE, "~Move"},
    {MIS_TEXT, SC_SIZE, "~Size"},         {MIS_TEXT, SC_MINIMIZE, "Mi~nimize"},
    {MIS_TEXT, SC_MAXIMIZE, "Ma~ximize"}, {MIS_TEXT, SC_CLOSE, "~Close"},
    {MIS_SEPARATOR, 0, nullptr},          {MIS_TEXT, SC_TASKMANAGER, "~Window list"},
};

// Read once, while the menu is built, so the frame's style and flags must be set by then.
USHORT StandardAttribute(const Window* frame, USHORT id) {
  if (id == SC_SIZE && !(frame->style & FS_SIZEBORDER)) return kMenuItemDisabled;
  if (id == SC_MAXIMIZE && !(frame->frameFlags & FCF_MAXBUTTON)) return kMenuItemDisabled;
  return 0;
}

}  // namespace

HWND NewSystemMenu(Window* frame) {
  HWND frameHwnd = frame->hwnd;
  HWND sysMenu = CreateMenuWindow(frameHwnd, frameHwnd, FID_SYSMENU);
  // The pull-down is a child of the system menu and goes away with it, while the frame owns both.
  HWND pullDown = CreateMenuWindow(sysMenu, frameHwnd, SC_SYSMENU);
  for (const StandardItem& s : kStandardItems) {
    // MIT_END appends each item, so the table's order is the menu's order. The insertion copies
    // the item, so a local one will do.
    MENUITEM item{
        MIT_END, static_cast<USHORT>(s.style | MIS_SYSCOMMAND), StandardAttribute(frame, s.id), s.id, NULLHANDLE, 0};
    Dispatch(pullDown, MM_INSERTITEM, MPFROMP(&item), MPFROMP(s.text));
  }
  MENUITEM top{MIT_END, static_cast<USHORT>(MIS_SUBMENU | MIS_SYSCOMMAND), 0, SC_SYSMENU, pullDown, 0};
  Dispatch(sysMenu, MM_INSERTITEM, MPFROMP(&top), 0);
  return sysMenu;
}

HWND SystemMenuPullDown(HWND sysMenu) {
  for (const MenuEntry& e : MenuEntries(sysMenu))
    if (e.item.id == SC_SYSMENU) return e.item.hwndSubMenu;
  return NULLHANDLE;
}

}  // namespace pm
