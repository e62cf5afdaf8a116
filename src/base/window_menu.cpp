/*
 * Extends the system menus of the main dialog and the log windows and carries out the added
 * commands. BuildWindowMenu strips the pull-down and then appends its rows through
 * AppendSystemMenuItem. AddMainMenuItems must come after it, or the strip would delete Rescan and
 * Exit again. RouteMenuCommand turns an id back into an action on the windows kept in
 * window_handles.cpp, using the same numbering for log windows as the builder.
 */
#include "base/window_menu.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "base/main_dialog_ids.h"
#include "base/window_handles.h"
#include "base/window_helpers.h"
#include "text/case_fold.h"
#include "text/utf8.h"

namespace {

constexpr unsigned kTaskNameSize = 80;

struct MenuRow {
  USHORT style;
  USHORT id;
  const char* text;
};
constexpr MenuRow kSeparator = {MIS_SEPARATOR, 0, nullptr};
constexpr MenuRow kMainDialogRow = {MIS_TEXT, kCmdMainDialog, "M~ain dialog ..."};
constexpr MenuRow kCommonTail[] = {
    {MIS_TEXT, kCmdMailer, "Ma~iler ..."},
    kSeparator,
    {MIS_TEXT, kCmdShowAll, "~Show all"},
    {MIS_TEXT, kCmdHideAll, "~Hide all"},
};
constexpr MenuRow kMainRows[] = {
    kSeparator,
    {MIS_TEXT, kCmdRescan, "~Rescan"},
    {MIS_TEXT, kCmdExit, "E~xit"},
};

void Append(HWND window, const MenuRow& row, const char* text) {
  // MIT_END as the position puts the item after the existing ones, so rows appear in the order of
  // the Append calls.
  MENUITEM item{MIT_END, row.style, 0, row.id, NULLHANDLE, 0};
  AppendSystemMenuItem(window, &item, row.style & MIS_SEPARATOR ? nullptr : text);
}

void Append(HWND window, const MenuRow& row) { Append(window, row, row.text); }

HWND PullDown(HWND sysMenu, USHORT id) {
  MENUITEM item;
  // item is not initialised, so its submenu handle may be read only after the query has succeeded.
  if (!WinSendMsg(sysMenu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item))) return NULLHANDLE;
  return item.hwndSubMenu;
}

void StripStandardItems(HWND pullDown) {
  auto count = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(pullDown, MM_QUERYITEMCOUNT, 0, 0)));
  SHORT position = 0;
  // The count is taken once, before anything is deleted. A deletion moves the following item into
  // the same position, so position advances only past an item that is kept. With Restore, Move and
  // Size, Restore goes from position 0, Move is then found at 0 and kept, and Size is deleted at
  // 1.
  for (SHORT walked = 0; walked < count; ++walked) {
    USHORT id = SHORT1FROMMR(WinSendMsg(pullDown, MM_ITEMIDFROMPOSITION, MPFROMSHORT(position), 0));
    if (id == SC_MOVE || id == SC_MINIMIZE) {
      ++position;
    } else {
      WinSendMsg(pullDown, MM_DELETEITEM, MPFROM2SHORT(id, TRUE), 0);
    }
  }
}

void ShowAll(int quantity) {
  BringToFront(MainDialogWindow);
  for (int n = 1; n <= quantity; ++n)
    if (HWND log = GetLogWindow(n)) BringToFront(log);
}

void Minimise(HWND window) { WinSetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_MINIMIZE | SWP_SHOW); }

void HideAll(int quantity) {
  Minimise(MainDialogWindow);
  for (int n = 1; n <= quantity; ++n)
    if (HWND log = GetLogWindow(n)) Minimise(log);
}

}  // namespace

void AppendSystemMenuItem(HWND window, const MENUITEM* item, const char* text) {
  HWND sysMenu = WinWindowFromID(window, FID_SYSMENU);
  USHORT topId = SHORT1FROMMR(WinSendMsg(sysMenu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(0), 0));
  HWND pullDown = PullDown(sysMenu, topId);
  WinSendMsg(pullDown, MM_INSERTITEM, MPFROMP(item), MPFROMP(text));
}

void BuildWindowMenu(HWND window) {
  StripStandardItems(PullDown(WinWindowFromID(window, FID_SYSMENU), SC_SYSMENU));
  Append(window, kSeparator);
  Append(window, kMainDialogRow);
  int quantity = LogQuantity();
  for (int n = 1; n <= quantity; ++n) {
    char text[16];
    std::snprintf(text, sizeof text, "Pipe~%u", static_cast<unsigned>(n));
    // Log 3 gets id 10008 and the text "Pipe~3". The row's own text is null because the label is
    // built in a local buffer and passed separately.
    Append(window, {MIS_TEXT, static_cast<USHORT>(kCmdLogWindowBase + n), nullptr}, text);
  }
  for (const MenuRow& row : kCommonTail) Append(window, row);
}

void AddMainMenuItems(HWND window) {
  for (const MenuRow& row : kMainRows) Append(window, row);
}

void RouteMenuCommand(HWND window, SHORT id) {
  int quantity = LogQuantity();
  // With a quantity of 3, ids 10006 to 10008 raise log windows, while 10005 and 10009 reach the
  // switch and do nothing. A log number without an open window is ignored.
  if (id > kCmdLogWindowBase && id <= kCmdLogWindowBase + quantity) {
    if (HWND log = GetLogWindow(id - kCmdLogWindowBase)) BringToFront(log);
    return;
  }
  switch (id) {
    case kCmdMainDialog:
      BringToFront(MainDialogWindow);
      break;
    case kCmdShowAll:
      ShowAll(quantity);
      break;
    case kCmdHideAll:
      HideAll(quantity);
      break;
    case kCmdMailer:
      if (!SwitchToMailer()) ShowStatus(window, "Can't find %s in task list.", MailerTaskName().c_str());
      break;
    default:
      break;
  }
}

std::string MailerTaskName() { return settings::MailerTaskName(); }

int SwitchToMailer() {
  // The kept name: only the message reads it anew.
  char mailerTaskLower[kTaskNameSize];
  // Folding the name once here saves doing it again for each title in the loop.
  text::CopyUtf8(text::FoldCase(settings::KeptMailerTaskName()), mailerTaskLower, sizeof mailerTaskLower);
  HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
  // With no buffer the call only returns the number of entries, which sizes the block for the
  // second call.
  ULONG count = WinQuerySwitchList(hab, nullptr, 0);
  // A count followed by the entries, in ULONGs so that the block is aligned; freed on every path.
  std::vector<ULONG> storage(1 + count * sizeof(SWENTRY) / sizeof(ULONG));
  auto* block = reinterpret_cast<SWBLOCK*>(storage.data());
  ULONG fetched = WinQuerySwitchList(hab, block, static_cast<ULONG>(storage.size() * sizeof(ULONG)));
  for (ULONG i = 0; i < fetched; ++i) {
    SWENTRY& entry = block->aswentry[i];
    if (text::ContainsFolded(entry.swctl.szSwtitle, mailerTaskLower)) {
      WinSwitchToProgram(entry.hswitch);
      return 1;
    }
  }
  return 0;
}
