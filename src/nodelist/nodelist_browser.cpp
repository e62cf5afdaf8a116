#include "nodelist/nodelist_browser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "nodelist/nodelist.h"
#include "nodelist/list_charset.h"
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
constexpr ULONG kMatchListId = 415;
constexpr USHORT kCmdFind = 407;
constexpr USHORT kCmdCancel = 409;
constexpr USHORT kCmdOk = 412;
constexpr const char* kPositionKey = "nlb";
constexpr ULONG kFailureToneHz = 500;
constexpr ULONG kFailureToneMs = 100;
constexpr std::size_t kTextSize = 80;
// Rows a search shows; the status line tells how many more there are.
constexpr std::size_t kMatchRows = 200;

// The Node field's text as the operator left it by Ok; emptied whenever a browser opens.
char pickedText[kTextSize];
const fido::NodeList* lookupList = nullptr;

// The addresses of the match list's rows, in row order.
std::vector<std::string> matchAddresses;

const fido::NodeList& LookupList() { return lookupList != nullptr ? *lookupList : TheNodeList(); }

// The list's bytes of a field (terminated, or full) as UTF-8.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return fido::nodelist::FieldToUtf8(field, LookupList().Charset());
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

// A text with a letter searches by name, unless it is one word that starts like an address
// ("2:5020/1@fidonet", ".3"); any other text is an address to look up.
bool IsSearchText(const char* text) {
  std::string_view view(text);
  bool letter = std::any_of(view.begin(), view.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
  });
  if (!letter) return false;
  bool oneWord = view.find(' ') == std::string_view::npos;
  // A one-word text that starts as an address does ("2:5020/1@fidonet", "/1042", ".3") stays an
  // address, with the address's failure texts for a typo; ".net" or "/bbs" starts as none.
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  bool addressStart = digit(view[0]) || ((view[0] == '/' || view[0] == '.') && view.size() > 1 && digit(view[1]));
  return !(oneWord && addressStart);
}

void FailureStatus(HWND browser, const char* text) {
  ShowStatus(browser, "%s", text);
  DosBeep(kFailureToneHz, kFailureToneMs);
}

// The matches go into the match list, best first; a failed search empties it and says why.
void SearchNodes(HWND browser, const char* text) {
  fido::NodeSearchResult result = LookupList().Search(text, kMatchRows);
  HWND list = WinWindowFromID(browser, kMatchListId);
  WinSendMsg(list, LM_DELETEALL, 0, 0);
  matchAddresses.clear();
  if (!result.problem.empty()) return FailureStatus(browser, result.problem.c_str());
  if (result.hits.empty()) return FailureStatus(browser, "Not found");
  for (const fido::NodeSearchHit& hit : result.hits) {
    std::string row = fido::SearchHitLine(hit, "  ");
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(row.c_str()));
    matchAddresses.push_back(hit.address.Text());
  }
  if (result.total > result.hits.size()) {
    ShowStatus(browser, "%zu found, the first %zu shown", result.total, result.hits.size());
  } else {
    ShowStatus(browser, "%zu found", result.total);
  }
}

// A failed lookup leaves the fields as they were.
void FindNode(HWND browser) {
  fido::NodeListOperator lookup(LookupList());
  char text[kTextSize];
  WinQueryDlgItemText(browser, kNodeFieldId, sizeof text, text);
  if (text[0] == '\0') return;
  if (IsSearchText(text)) {
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(browser, kNodeFieldId));
    return SearchNodes(browser, text);
  }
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

// A chosen match is looked up as if its address had been typed, so Ok hands that address on.
void ChooseMatch(HWND browser) {
  auto row = static_cast<SHORT>(
      LONGFROMMR(WinSendMsg(WinWindowFromID(browser, kMatchListId), LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
  if (row < 0 || static_cast<std::size_t>(row) >= matchAddresses.size()) return;
  ShowAndFind(browser, matchAddresses[static_cast<std::size_t>(row)].c_str());
}

MRESULT BrowserControl(HWND hwnd, ULONG, MPARAM mp1, MPARAM) {
  if (SHORT1FROMMP(mp1) != kMatchListId) return 0;
  USHORT code = SHORT2FROMMP(mp1);
  if (code != LN_SELECT && code != LN_ENTER) return 0;
  ChooseMatch(hwnd);
  return MRFROMLONG(1);
}

MRESULT InitBrowser(HWND hwnd, ULONG, MPARAM, MPARAM) {
  pickedText[0] = '\0';
  matchAddresses.clear();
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
    case kCmdFind:
      FindNode(hwnd);
      return MRFROMLONG(1);
    case kCmdCancel:
      WinPostMsg(hwnd, WM_CLOSE, 0, 0);
      return MRFROMLONG(1);
    case kCmdOk:
      WinQueryDlgItemText(hwnd, kNodeFieldId, sizeof pickedText, pickedText);
      WinPostMsg(hwnd, WM_CLOSE, 0, 0);
      return MRFROMLONG(1);
    default:
      return 0;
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
    {WM_CONTROL, BrowserControl},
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
