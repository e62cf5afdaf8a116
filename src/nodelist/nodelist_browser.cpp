#include "nodelist/nodelist_browser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "nodelist/nodelist.h"
#include "nodelist/nodelist_print.h"
#include "core/the_node_list.h"
#include "base/window_handles.h"
#include "base/message_table.h"
#include "base/positions.h"
#include "base/window_helpers.h"
#include "text/utf8.h"


namespace {

constexpr ULONG kBrowserDialogId = 4;
constexpr ULONG kAddressListId = 400;
constexpr ULONG kSysopId = 401;
constexpr ULONG kSystemId = 402;
constexpr ULONG kPhoneId = 403;
constexpr ULONG kFlagsId = 404;
constexpr ULONG kLocationId = 405;
constexpr ULONG kPasswordId = 406;
constexpr ULONG kModemTypeId = 413;
constexpr ULONG kCostId = 414;
constexpr ULONG kNodeFieldId = 410;
constexpr USHORT kCmdFind = 407;
constexpr USHORT kCmdCancel = 409;
constexpr USHORT kCmdOk = 412;
constexpr const char* kPositionKey = "nlb";
constexpr ULONG kFailureToneHz = 500;
constexpr ULONG kFailureToneMs = 100;
constexpr std::size_t kTextSize = 80;

// The Node field's text as the operator left it by Ok; emptied whenever a browser opens.
char pickedText[kTextSize];
const fido::NodeList* lookupList = nullptr;

const fido::NodeList& LookupList() { return lookupList != nullptr ? *lookupList : TheNodeList(); }

// Stops at the field's end even when a text fills every byte of it.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

void SetField(HWND browser, ULONG id, const std::string& text) { WinSetDlgItemText(browser, id, text.c_str()); }

void ShowNodeInfo(HWND browser, const fido::Address& node) {
  const fido::NodeInfo& entry = node.info;
  SetField(browser, kPhoneId, FieldText(entry.phone));
  SetField(browser, kPasswordId, FieldText(entry.password));
  SetField(browser, kSystemId, FieldText(entry.system));
  SetField(browser, kSysopId, FieldText(entry.sysop));
  SetField(browser, kLocationId, FieldText(entry.location));
  char flags[kNodeFlagsTextSize];
  FormatNodeFlags(entry, flags);
  WinSetDlgItemText(browser, kFlagsId, flags);
  WinSetDlgItemShort(browser, kCostId, entry.cost, FALSE);
  WinSetDlgItemShort(browser, kModemTypeId, entry.modemType, FALSE);
  char address[kTextSize];
  node.ToText(address, sizeof address);
  HWND list = WinWindowFromID(browser, kAddressListId);
  WinSendMsg(list, LM_DELETEALL, 0, 0);
  WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(address));
  ShowStatus(browser, "");
}

// A failed lookup leaves the fields as they were.
void FindNode(HWND browser) {
  fido::NodeListOperator lookup(LookupList());
  char text[kTextSize];
  WinQueryDlgItemText(browser, kNodeFieldId, sizeof text, text);
  if (text[0] == '\0') return;
  fido::Address node(text);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(browser, kNodeFieldId));
  if (node.error != 0) {
    ShowStatus(browser, "%s - is not valid address", text);
    DosBeep(kFailureToneHz, kFailureToneMs);
  } else if (lookup.Find(node) == 0) {
    ShowStatus(browser, "Not found");
    DosBeep(kFailureToneHz, kFailureToneMs);
  } else {
    ShowNodeInfo(browser, node);
  }
}

// The Find command is sent, not posted: the lookup is done when this returns.
void ShowAndFind(HWND browser, const char* address) {
  WinSetDlgItemText(browser, kNodeFieldId, address != nullptr ? address : "");
  WinSendMsg(browser, WM_COMMAND, MPFROMSHORT(kCmdFind), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

MRESULT InitBrowser(HWND hwnd, ULONG, MPARAM, MPARAM) {
  pickedText[0] = '\0';
  NodelistBrowserWindow = hwnd;
  SetDialogIcon(hwnd);
  // The Node field takes no more than the lookup and the pick read of it.
  WinSendMsg(WinWindowFromID(hwnd, kNodeFieldId), EM_SETTEXTLIMIT, MPFROMSHORT(kTextSize - 1), 0);
  RestorePosition(hwnd, kPositionKey, false);
  return MRFROMLONG(TRUE);
}

// No other command reaches the default processing, so Esc (the cancel command) keeps the
// browser open.
MRESULT BrowserCommand(HWND hwnd, ULONG, MPARAM mp1, MPARAM) {
  switch (SHORT1FROMMP(mp1)) {
    case kCmdFind: FindNode(hwnd); return MRFROMLONG(1);
    case kCmdCancel: WinPostMsg(hwnd, WM_CLOSE, 0, 0); return MRFROMLONG(1);
    case kCmdOk:
      WinQueryDlgItemText(hwnd, kNodeFieldId, sizeof pickedText, pickedText);
      WinPostMsg(hwnd, WM_CLOSE, 0, 0);
      return MRFROMLONG(1);
    default: return 0;
  }
}

MRESULT CloseBrowser(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  SavePosition(hwnd, kPositionKey);
  // A closed browser whose loop still waits under a newer one must not forget the newer one.
  if (NodelistBrowserWindow == hwnd) NodelistBrowserWindow = NULLHANDLE;
  BringToFront(MainDialogWindow);
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

const MessageTable kBrowserTable[] = {
    {WM_INITDLG, InitBrowser},
    {WM_COMMAND, BrowserCommand},
    {WM_CLOSE, CloseBrowser},
    {0, nullptr},
};

}  // namespace

MRESULT NodelistBrowserProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return TableDispatch(kBrowserTable, WinDefDlgProc, hwnd, msg, mp1, mp2);
}

void FormatNodeFlags(const fido::NodeInfo& entry, char (&buffer)[kNodeFlagsTextSize]) {
  std::string text = fido::NodeFlagsText(entry);  // at most 34 characters
  text.copy(buffer, sizeof buffer - 1);
  buffer[std::min(text.size(), sizeof buffer - 1)] = '\0';
}

void OpenNodelistBrowser(const char* address) {
  if (NodelistBrowserWindow != NULLHANDLE) {
    ShowAndFind(NodelistBrowserWindow, address);
    BringToFront(NodelistBrowserWindow);
    return;
  }
  HWND browser = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, NodelistBrowserProc, NULLHANDLE, kBrowserDialogId, nullptr);
  if (browser == NULLHANDLE) return;
  ShowAndFind(browser, address);
  WinProcessDlg(browser);
}

int PickNodeAddress(char* buffer, std::size_t size) {
  WinSendMsg(NodelistBrowserWindow, WM_CLOSE, 0, 0);
  OpenNodelistBrowser(nullptr);
  if (pickedText[0] == '\0' || buffer == nullptr || size == 0) return 0;
  text::CopyUtf8(pickedText, buffer, size);
  return 1;
}

void SetBrowserNodeList(const fido::NodeList* list) { lookupList = list; }
