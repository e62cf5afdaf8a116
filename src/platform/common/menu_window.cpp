// Menu windows and their messages: insert, delete, remove, query and change items, by id
// (optionally searching submenus) or by position.
#include "menu_window.h"

#include <unordered_map>

namespace pm {
namespace {

using Entries = std::vector<MenuEntry>;

// Being a key in this table is what makes a handle a menu here. Adding other menus leaves a
// pointer to a list valid; erasing its own menu ends it.
std::unordered_map<HWND, Entries>& Menus() {
  static std::unordered_map<HWND, Entries> menus;
  return menus;
}

Entries* EntriesOf(HWND menu) {
  auto it = Menus().find(menu);
  return it == Menus().end() ? nullptr : &it->second;
}

// Where an item with the id lives: its menu and its position there.
struct Found {
  HWND menu = NULLHANDLE;
  int position = MIT_NONE;
};

// Looks through the menu's own items before entering any submenu, so with duplicate ids the outer
// one wins, then the first in order. The depth limit ends the search when submenus refer back to
// each other.
Found FindItem(HWND menu, USHORT id, bool includeSubmenus, int depth = 0) {
  Entries* entries = EntriesOf(menu);
  if (entries == nullptr || depth > 16) return {};
  for (std::size_t i = 0; i < entries->size(); ++i)
    if ((*entries)[i].item.id == id) return {menu, static_cast<int>(i)};
  if (!includeSubmenus) return {};
  for (const MenuEntry& e : *entries) {
    if (e.item.hwndSubMenu == NULLHANDLE) continue;
    if (Found f = FindItem(e.item.hwndSubMenu, id, true, depth + 1); f.menu != NULLHANDLE) return f;
  }
  return {};
}

MRESULT InsertItem(HWND menu, const MENUITEM* item, const char* text) {
  Entries* entries = EntriesOf(menu);
  if (entries == nullptr || item == nullptr) return MIT_ERROR;
  int position = item->iPosition;
  // A negative position or one past the end appends: in a menu of three items, 7 becomes 3.
  if (position < 0 || position > static_cast<int>(entries->size())) position = static_cast<int>(entries->size());
  MenuEntry entry{*item, (item->afStyle & MIS_SEPARATOR) || text == nullptr ? "" : text};
  entry.item.iPosition = static_cast<SHORT>(position);
  entries->insert(entries->begin() + position, std::move(entry));
  return position;
}

// Takes the item out of its menu; a deleted item's submenu goes with it, a removed one's stays.
MRESULT TakeItem(HWND menu, MPARAM mp1, bool destroySubmenu) {
  Found f = FindItem(menu, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
  // An id that is not found changes nothing and gives the item count of the menu asked, or 0 if
  // that is no menu. Otherwise the count is that of the menu that held the item, perhaps a
  // submenu.
  if (f.menu == NULLHANDLE) {
    Entries* entries = EntriesOf(menu);
    return entries ? static_cast<MRESULT>(entries->size()) : 0;
  }
  Entries& entries = *EntriesOf(f.menu);
  HWND submenu = entries[f.position].item.hwndSubMenu;
  entries.erase(entries.begin() + f.position);
  // Counted before the submenu is destroyed, since its WM_DESTROY erases its list from the same
  // table.
  MRESULT remaining = static_cast<MRESULT>(entries.size());
  if (destroySubmenu && submenu != NULLHANDLE) WinDestroyWindow(submenu);
  return remaining;
}

MRESULT QueryItem(HWND menu, MPARAM mp1, MENUITEM* out) {
  Found f = FindItem(menu, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
  if (f.menu == NULLHANDLE || out == nullptr) return FALSE;
  *out = (*EntriesOf(f.menu))[f.position].item;
  // The stored position dates from the insertion and goes stale: an item inserted at 0 still says
  // 0 after another is put before it, though it now stands at 1.
  out->iPosition = static_cast<SHORT>(f.position);
  return TRUE;
}

// The id comes from the structure; mp1 only says whether to search submenus. The item's id, text
// and place in the menu stay as they are.
MRESULT SetItem(HWND menu, MPARAM mp1, const MENUITEM* in) {
  if (in == nullptr) return FALSE;
  Found f = FindItem(menu, in->id, SHORT2FROMMP(mp1) != 0);
  if (f.menu == NULLHANDLE) return FALSE;
  MENUITEM& item = (*EntriesOf(f.menu))[f.position].item;
  item.afStyle = in->afStyle;
  item.afAttribute = in->afAttribute;
  item.hwndSubMenu = in->hwndSubMenu;
  item.hItem = in->hItem;
  return TRUE;
}

// Submenus are searched every time, because the second half of mp1 holds the buffer's length here
// and leaves no room for the flag. An unknown id gives an empty text.
MRESULT QueryItemText(HWND menu, MPARAM mp1, char* buffer) {
  Found f = FindItem(menu, SHORT1FROMMP(mp1), true);
  if (f.menu == NULLHANDLE) return CopyText("", buffer, SHORT2FROMMP(mp1));
  return CopyText((*EntriesOf(f.menu))[f.position].text, buffer, SHORT2FROMMP(mp1));
}

MRESULT MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Entries* entries = EntriesOf(hwnd);
  if (entries == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case MM_INSERTITEM:
      return InsertItem(hwnd, PVOIDFROMMP<const MENUITEM>(mp1), PVOIDFROMMP<const char>(mp2));
    case MM_DELETEITEM:
      return TakeItem(hwnd, mp1, true);
    case MM_REMOVEITEM:
      return TakeItem(hwnd, mp1, false);
    case MM_QUERYITEM:
      return QueryItem(hwnd, mp1, PVOIDFROMMP<MENUITEM>(mp2));
    case MM_SETITEM:
      return SetItem(hwnd, mp1, PVOIDFROMMP<const MENUITEM>(mp2));
    case MM_QUERYITEMCOUNT:
      return static_cast<MRESULT>(entries->size());
    case MM_QUERYITEMTEXT:
      return QueryItemText(hwnd, mp1, PVOIDFROMMP<char>(mp2));
    case MM_ITEMIDFROMPOSITION: {
      auto position = static_cast<SHORT>(SHORT1FROMMP(mp1));
      if (position < 0 || position >= static_cast<int>(entries->size())) return MIT_ERROR;
      return (*entries)[position].item.id;
    }
    case MM_ITEMPOSITIONFROMID: {
      Found f = FindItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      return f.menu == NULLHANDLE ? MIT_NONE : f.position;
    }
    case WM_DESTROY:
      // Frees the list, so the entries pointer must not be used after this; later messages to the
      // handle take the default path above.
      Menus().erase(hwnd);
      return 0;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

HWND CreateMenuWindow(HWND parent, HWND owner, USHORT id) {
  Window* w = Create(WC_MENU);
  w->parent = parent;
  w->owner = owner;
  w->id = id;
  w->proc = w->classProc = MenuProc;
  // Indexing creates the empty list. Without it MenuProc would hand every message to the default
  // procedure.
  Menus()[w->hwnd];
  return w->hwnd;
}

const std::vector<MenuEntry>& MenuEntries(HWND menu) {
  // One shared empty list, so that the returned reference is valid for a handle that is no menu
  // too.
  static const Entries none;
  Entries* entries = EntriesOf(menu);
  return entries ? *entries : none;
}

}  // namespace pm
