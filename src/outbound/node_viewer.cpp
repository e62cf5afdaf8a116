#include "outbound/node_viewer.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "outbound/node_viewer_rows.h"
#include "outbound/outbound_list.h"
#include "core/binkd_signal.h"
#include "core/node_reason.h"
#include "core/settings.h"
#include "core/the_outbound.h"
#include "core/unhold.h"
#include "base/window_handles.h"
#include "base/message_table.h"
#include "base/positions.h"
#include "base/window_helpers.h"

OutNode theViewedNode;

namespace {

constexpr ULONG kViewerDialogId = 5;
constexpr const char* kViewerKey = "nview";  // position and font

// An item was re-flavoured or removed since the last filling.
int NodeChanged = 0;
// Someone else holds the shown node's busy mark: nothing may be changed.
int ReadOnlyMode = 0;
// The file list's procedure before the viewer's key was put in front of it.
PFNWP previousFileListProc = nullptr;
// The key that clears the shown node's stale busy mark, in the file list.
constexpr USHORT kClearStaleMarkKey = 'u';
// The key that clears binkd's hold and failed calls of the shown node ("try again").
constexpr USHORT kUnholdKey = 't';
// binkd's hold was cleared under the viewer's own mark: binkd is told again once it is gone.
bool unheldUnderMark = false;

struct FlavourButton {
  USHORT id;
  int flavour;
};
// The flavour number, as a digit, also begins the What field of a row. The table is therefore read
// both ways: from digit to button to check, and from clicked button to flavour to store.
constexpr FlavourButton kFlavourButtons[] = {
    {kViewerImmediate, 5}, {kViewerDirect, 1}, {kViewerCrash, 2}, {kViewerNormal, 3}, {kViewerHold, 4},
};
// Cancel and the file list are left out, so a read-only viewer can still be closed and the list
// still takes the key that clears a stale mark.
constexpr USHORT kEditingControls[] = {kViewerImmediate, kViewerDirect, kViewerCrash, kViewerNormal,
                                       kViewerHold,      kViewerDelete, kViewerOk};

HWND ViewerControl(USHORT id) { return WinWindowFromID(NodeViewerWindow, id); }

SHORT SelectedRow() {
  return static_cast<SHORT>(WinSendMsg(ViewerControl(kViewerFileList), LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
}

// Goes by the address control, not theViewedNode, so the previous node's mark can still be
// released after theViewedNode has a new address. In read-only mode it returns 0 untouched,
// because the mark is someone else's; an empty address also gives 0.
int SetViewedNodeBusy(int on) {
  if (ReadOnlyMode) return 0;
  char address[kNodeLineLength + 1] = {};
  WinQueryDlgItemText(NodeViewerWindow, kViewerAddress, sizeof address, address);
  if (address[0] == '\0') return 0;
  OutNode node(address);
  return theOutbound.SetBusy(node, on);
}

int SetReadOnly(int mode) {
  if (mode == -1) return ReadOnlyMode;
  if (mode != 0 && mode != 1) return 1;
  ReadOnlyMode = mode;
  for (USHORT id : kEditingControls) WinEnableWindow(ViewerControl(id), mode == 0);
  return 1;
}

// Needs First() called on a node with at least one item, since the body runs before Next() is
// tested. Appending at LIT_END keeps row n equal to item n.
void ListViewedItems() {
  HWND list = ViewerControl(kViewerFileList);
  do {
    OutboundFile file;
    theViewedNode.GetFile(file);
    char text[1024];
    file.GetLine(text);
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text));
  } while (theViewedNode.Next());
}

std::string ShownAddress() {
  char address[kNodeLineLength + 1] = {};
  WinQueryDlgItemText(NodeViewerWindow, kViewerAddress, sizeof address, address);
  return address;
}

// Why binkd does not move the shown node, the viewer's own mark aside. Only with binkd's
// configuration named: without it the viewer keeps telling what its own mark does to binkd.
std::string ViewedNodeReason() {
  if (settings::BinkdConfigPath().empty()) return "";
  return NodeReasonOf(ShownAddress().c_str(), false);
}

// Items binkd will not send (another spelling of the node's directory) or a flow file that
// cannot be read; Ok moves what stands elsewhere into binkd's directory.
void ShowViewedNodeWarning() {
  std::string warning = theViewedNode.Warning();
  if (!theViewedNode.ElsewhereDirectory().empty()) {
    warning += "; Ok moves them to binkd's directory";
    NodeChanged = 1;
  }
  if (warning.empty()) warning = ViewedNodeReason();
  if (warning.empty()) {
    // binkd drops a password-protected session of a node whose .bsy exists.
    ShowStatus(NodeViewerWindow, "Locked: binkd refuses this node's secure sessions");
  } else {
    ShowStatus(NodeViewerWindow, "%s", warning.c_str());
  }
}

// Who holds the shown node's mark: the first holder that is not stale, since that one decides.
std::string BusyHolderText() {
  std::vector<BusyHolder> holders = theOutbound.BusyHolders(theViewedNode);
  if (holders.empty()) return "";
  for (const BusyHolder& holder : holders)
    if (!holder.stale) return holder.Describe();
  return holders.front().Describe() + ", \"u\" clears it";
}

void ShowBusyStatus() {
  std::string holder = BusyHolderText();
  ShowStatus(NodeViewerWindow, "Node is busy. Entering read only mode..%s%s", holder.empty() ? "" : " ",
             holder.c_str());
}

void TellBinkdOfUnhold();

// The shown node's line in the outbound list as the outbound holds it now; the viewer's own
// unsaved changes are not in it.
void UpdateShownNodeLine() {
  OutNode fresh(ShownAddress().c_str());
  theOutbound.ReadNode(fresh);
  char line[kNodeLineLength + 1];
  fresh.GetLine(line);
  if (fresh.HasFiles()) UpdateNodeLine(line);
}

void FillNodeViewer(const char* address) {
  theViewedNode.SetAddress(address);
  NodeChanged = 0;
  SetViewedNodeBusy(0);  // the mark of the node shown so far
  TellBinkdOfUnhold();
  SetReadOnly(0);
  WinSetDlgItemText(NodeViewerWindow, kViewerAddress, address);
  WinSendMsg(ViewerControl(kViewerFileList), LM_DELETEALL, 0, 0);
  theOutbound.ReadNode(theViewedNode);
  theViewedNode.First();
  if (!theViewedNode.HasFiles()) {
    char line[kNodeLineLength + 1];
    theViewedNode.GetLine(line);
    if (char* comma = std::strchr(line, ',')) *comma = '\0';
    ShowStatus(NodeViewerWindow, "%s not found in outbound", line);
    return;
  }
  if (SetViewedNodeBusy(1)) {
    SetReadOnly(0);
    ShowViewedNodeWarning();
  } else {
    ShowBusyStatus();
    SetReadOnly(1);
  }
  ListViewedItems();
}

USHORT ButtonOfDigit(char digit) {
  for (const FlavourButton& button : kFlavourButtons)
    if (digit == '0' + button.flavour) return button.id;
  return 0;
}

int FlavourOfButton(USHORT id) {
  for (const FlavourButton& button : kFlavourButtons)
    if (id == button.id) return button.flavour;
  return 0;
}

// The flavour digit comes from the row text, third field after path and size; the read problem and
// location come from the item itself. The status line gets the full path because DrawFileRow shows
// just its last part.
void ShowSelectedFile() {
  SHORT row = SelectedRow();
  if (row < 0) return;
  char text[kItemLineLength + 1] = {};
  WinSendMsg(ViewerControl(kViewerFileList), LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(row), sizeof text),
             MPFROMP(text));
  std::string_view fields = text;
  std::string_view path = NextRowField(fields);
  NextRowField(fields);
  std::string_view what = NextRowField(fields);
  OutboundFile file;
  theViewedNode.SetCurrent(static_cast<USHORT>(row));
  theViewedNode.GetFile(file);
  if (!file.Problem().empty()) ShowStatus(NodeViewerWindow, "Can't read %s", file.Problem().c_str());
  else
    ShowStatus(NodeViewerWindow, "%.*s%s", static_cast<int>(path.size()), path.data(),
               file.Elsewhere() ? ": binkd will not send it from there" : "");
  if (what.empty()) return;
  if (USHORT button = ButtonOfDigit(what.front())) WinSendMsg(ViewerControl(button), BM_SETCHECK, MPFROMSHORT(1), 0);
}

// The edit is made on a local OutboundFile and reaches the node through PutFile; the row text is
// then rebuilt from that same object. Clicks on controls without a flavour stop at the first test.
void ChangeFlavour(USHORT buttonId) {
  int flavour = FlavourOfButton(buttonId);
  SHORT row = SelectedRow();
  if (flavour == 0 || row < 0 || !theViewedNode.SetCurrent(static_cast<USHORT>(row))) return;
  OutboundFile file;
  theViewedNode.GetFile(file);
  file.flavour = flavour;
  theViewedNode.PutFile(file);
  char text[kItemLineLength + 1];
  file.GetLine(text);
  WinSendMsg(ViewerControl(kViewerFileList), LM_SETITEMTEXT, MPFROMSHORT(static_cast<USHORT>(row)), MPFROMP(text));
  NodeChanged = 1;
}

void DeleteSelectedFile() {
  SHORT row = SelectedRow();
  if (row == LIT_NONE || row == LIT_ERROR) {
    ShowStatus(NodeViewerWindow, "Select item first");
    return;
  }
  NodeChanged = 1;
  theViewedNode.RemoveFile(static_cast<USHORT>(row));
  HWND list = ViewerControl(kViewerFileList);
  WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(static_cast<USHORT>(row)), 0);
  // The rows below have moved up, so the same index names the next item: deleting row 1 of 0 to 2
  // selects the former row 2. After deleting the last row, no item has that index.
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(row)), MPFROMSHORT(TRUE));
}

// Tells binkd again, now that the viewer's mark is gone, when the hold was cleared under it.
void TellBinkdOfUnhold() {
  if (!unheldUnderMark) return;
  unheldUnderMark = false;
  PmOut::RescanFlagFile();
  UpdateShownNodeLine();
}

void ShowBinkdNotice() {
  std::string notice = binkd_signal::TakeNotice();
  if (!notice.empty()) ShowStatus(MainDialogWindow, "%s", notice.c_str());
}

void FinishNodeViewer(int commit) {
  // Our own mark would make the write fail.
  SetViewedNodeBusy(0);
  if (!commit || !NodeChanged) {
    TellBinkdOfUnhold();
    ShowBinkdNotice();
    return;
  }
  if (!theOutbound.WriteNode(theViewedNode)) {
    ShowStatus(MainDialogWindow, "%s", theOutbound.WriteFailure().c_str());
    return;
  }
  unheldUnderMark = false;
  PmOut::RescanFlagFile();
  char line[kNodeLineLength + 1];
  theViewedNode.GetLine(line);
  if (theViewedNode.HasFiles()) UpdateNodeLine(line);
  else RemoveNodeLine(line);
  ShowBinkdNotice();
}

// Clears binkd's hold and failed calls of the shown node: refused while someone else holds
// its mark (binkd in session); under the viewer's own mark the files go at once. The node's
// line then shows its new Try; unsaved changes in the viewer stay unsaved.
void UnholdViewedNode() {
  if (!theViewedNode.HasFiles()) return;
  if (ReadOnlyMode) {
    ShowStatus(NodeViewerWindow, "Node is busy: its hold can't be cleared now");
    return;
  }
  Unholding result = UnholdNode(theOutbound, theViewedNode, true);
  ShowStatus(NodeViewerWindow, "%s", result.text.c_str());
  if (result.outcome != Unholding::kCleared) return;
  unheldUnderMark = true;
  UpdateShownNodeLine();
}

// Only the operator's explicit key clears a mark, and only a stale one; the node is then shown
// again, under the viewer's own mark.
void ClearStaleMark() {
  BusyClearing clearing = theOutbound.ClearStaleBusy(theViewedNode);
  if (clearing.outcome == BusyClearing::kNotStale) {
    ShowStatus(NodeViewerWindow, "Busy mark is not stale: %s", BusyHolderText().c_str());
    return;
  }
  if (clearing.outcome == BusyClearing::kFailed) {
    ShowStatus(NodeViewerWindow, "Can't clear busy mark: %s", clearing.reason.c_str());
    return;
  }
  char address[kNodeLineLength + 1] = {};
  WinQueryDlgItemText(NodeViewerWindow, kViewerAddress, sizeof address, address);
  FillNodeViewer(address);
  if (!ReadOnlyMode) ShowStatus(NodeViewerWindow, "Stale busy mark cleared. Locked: binkd refuses secure sessions");
}

MRESULT FileListKey(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  USHORT key = SHORT1FROMMP(mp2);
  bool character = (SHORT1FROMMP(mp1) & KC_CHAR) != 0 && !(SHORT1FROMMP(mp1) & KC_KEYUP);
  if (ReadOnlyMode && character && (key == kClearStaleMarkKey || key == kClearStaleMarkKey - 'a' + 'A')) {
    ClearStaleMark();
    return TRUE;
  }
  if (character && (key == kUnholdKey || key == kUnholdKey - 'a' + 'A')) {
    UnholdViewedNode();
    return TRUE;
  }
  return previousFileListProc != nullptr ? previousFileListProc(hwnd, msg, mp1, mp2) : 0;
}

const MessageTable kFileListTable[] = {{WM_CHAR, FileListKey}, {0, nullptr}};

MRESULT FileListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return TableDispatch(kFileListTable, previousFileListProc, hwnd, msg, mp1, mp2);
}

MRESULT InitNodeViewer(HWND hwnd, ULONG, MPARAM, MPARAM) {
  // Set before SetControlFont: MeasureFileRow takes a non-null handle to mean the dialog is built,
  // and then fits its width to the font.
  NodeViewerWindow = hwnd;
  SetDialogIcon(hwnd);
  RestorePosition(hwnd, kViewerKey, false);
  previousFileHeaderProc = WinSubclassWindow(WinWindowFromID(hwnd, kViewerFileHeader), FileHeaderProc);
  SetControlFont(WinWindowFromID(hwnd, kViewerFileList), kViewerKey);
  previousFileListProc = WinSubclassWindow(WinWindowFromID(hwnd, kViewerFileList), FileListProc);
  return TRUE;
}

MRESULT NodeViewerCommand(HWND hwnd, ULONG, MPARAM mp1, MPARAM) {
  switch (SHORT1FROMMP(mp1)) {
    case kViewerDelete:
      DeleteSelectedFile();
      return TRUE;
    case kViewerOk:
      FinishNodeViewer(1);
      WinPostMsg(hwnd, WM_CLOSE, 0, 0);
      return TRUE;
    case kViewerCancel:
      WinPostMsg(hwnd, WM_CLOSE, 0, 0);
      return TRUE;
    default:
      return FALSE;  // View among them; never dismisses the viewer
  }
}

// The list is told apart by id first, because notification codes are numbered per control class.
MRESULT NodeViewerControl(HWND, ULONG, MPARAM mp1, MPARAM) {
  USHORT id = SHORT1FROMMP(mp1);
  USHORT code = SHORT2FROMMP(mp1);
  if (id == kViewerFileList) {
    if (code != LN_SELECT) return FALSE;
    ShowSelectedFile();
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  ChangeFlavour(id);
  return TRUE;
}

// The mark is released while NodeViewerWindow is still set, because the address is read through
// it. Clearing the handle makes the next OpenNodeViewer load a new dialog.
MRESULT CloseNodeViewer(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  FinishNodeViewer(0);
  SavePosition(hwnd, kViewerKey);
  BringToFront(MainDialogWindow);
  NodeViewerWindow = NULLHANDLE;
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

const MessageTable kNodeViewerTable[] = {
    {WM_INITDLG, InitNodeViewer},
    {WM_COMMAND, NodeViewerCommand},
    {WM_CONTROL, NodeViewerControl},
    {WM_CLOSE, CloseNodeViewer},
    {WM_MEASUREITEM, MeasureFileRow},
    {WM_DRAWITEM, DrawFileItem},
    {0, nullptr},
};

MRESULT NodeViewerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return TableDispatch(kNodeViewerTable, WinDefDlgProc, hwnd, msg, mp1, mp2);
}

}  // namespace

void OpenNodeViewer(const char* address) {
  if (NodeViewerWindow != NULLHANDLE) {
    FillNodeViewer(address);
    BringToFront(NodeViewerWindow);
    return;
  }
  // WinLoadDlg sends WM_INITDLG before it returns, so NodeViewerWindow is set by the time
  // FillNodeViewer looks up the controls.
  HWND viewer = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, NodeViewerProc, NULLHANDLE, kViewerDialogId, nullptr);
  if (viewer == NULLHANDLE) return;
  FillNodeViewer(address);
  WinProcessDlg(viewer);
}
