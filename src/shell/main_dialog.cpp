#include "shell/main_dialog.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "commands/command_window.h"
#include "core/command.h"
#include "core/reason_reader.h"
#include "commands/command_box.h"
#include "core/settings.h"
#include "core/the_node_list.h"
#include "logmon/log_window.h"
#include "nodelist/nodelist.h"
#include "nodelist/nodelist_browser.h"
#include "outbound/node_viewer.h"
#include "outbound/outbound_list.h"
#include "outbound/outbound_refresh.h"
#include "core/the_outbound.h"
#include "base/message_table.h"
#include "base/positions.h"
#include "base/window_menu.h"
#include "base/window_helpers.h"

namespace {

LONG tickCounter = 0;
// What went wrong before the dialog existed waits for the end of the first rescan, whose own
// texts would wipe it at once.
bool startupNoticePending = false;
// The rescan command showed "Updating outbound..." and waits for its reading. A rescan the
// watch asked for (a new directory) leaves the status line alone.
bool rescanCommandPending = false;

// The selected node's reason reads its flow files, binkd's configuration and /proc: it is
// worked out on a thread of its own and shown when it comes back.
std::unique_ptr<ReasonReader> reasons;
ReasonReader::Computation reasonComputation;
// The question whose answer may still be shown: for its node, and only while the status line
// still says what it said when the question was asked (nothing else was told meanwhile).
struct AskedReason {
  unsigned serial = 0;
  std::string address;
  std::string statusThen;
};
std::optional<AskedReason> askedReason;
// The reason last shown and its node, so that a change on disk or a rescan can renew it without
// wiping a message the operator has not read yet.
std::string shownReason;
std::string shownReasonAddress;

void StartNodeReasons(HWND hwnd) {
  askedReason.reset();
  shownReason.clear();
  shownReasonAddress.clear();
  reasons = std::make_unique<ReasonReader>([hwnd] { WinPostMsg(hwnd, WM_NODE_REASON, 0, 0); }, reasonComputation);
}

std::string StatusLineText(HWND hwnd) {
  char status[512] = {};
  WinQueryWindowText(WinWindowFromID(hwnd, kStatusLineId), sizeof status, status);
  return status;
}

// Asks for the selected node's reason; the status line is left as it is until it comes back.
void AskSelectedNodeReason(HWND hwnd) {
  char address[512];
  if (reasons == nullptr || SelectedNodeAddress(address) == nullptr) {
    askedReason.reset();
    return;
  }
  unsigned serial = reasons->Ask({address, theOutbound.Path(), settings::BinkdConfigPath()});
  askedReason = AskedReason{serial, address, StatusLineText(hwnd)};
}

void ShowSelectedNodeReason(HWND hwnd) {
  char address[512];
  if (SelectedNodeAddress(address) == nullptr) return;
  // Another node's reason must not stand for this one while its own is worked out.
  if (shownReasonAddress != address && StatusLineText(hwnd) == shownReason) ShowStatus(hwnd, "");
  AskSelectedNodeReason(hwnd);
}

// After lines changed on disk: the selected node's reason again, if the status line still shows
// the one told before.
void RenewSelectedNodeReason(HWND hwnd) {
  if (shownReason == StatusLineText(hwnd)) AskSelectedNodeReason(hwnd);
}

MRESULT NodeReasonAnswered(HWND hwnd, ULONG, MPARAM, MPARAM) {
  if (reasons == nullptr) return 0;
  std::optional<ReasonReader::Answer> answer = reasons->Take();
  if (!answer || !askedReason || answer->serial != askedReason->serial) return 0;
  AskedReason asked = *std::exchange(askedReason, std::nullopt);
  char address[512];
  if (SelectedNodeAddress(address) == nullptr || asked.address != address) return 0;
  if (StatusLineText(hwnd) != asked.statusThen) return 0;
  shownReason = answer->reason;
  shownReasonAddress = answer->address;
  ShowStatus(hwnd, "%s", shownReason.c_str());
  return 0;
}

MRESULT InitMainDialog(HWND hwnd, ULONG, MPARAM, MPARAM) {
  MainDialogWindow = hwnd;
  // The count and the setting belong to this dialog's timer.
  tickCounter = 0;
  settings::ForgetRescanMinutes();
  startupNoticePending = true;
  rescanCommandPending = false;
  StartNodeReasons(hwnd);
  HWND header = WinWindowFromID(hwnd, kHeaderId);
  HWND list = WinWindowFromID(hwnd, kOutboundListId);
  HWND commandBox = WinWindowFromID(hwnd, kCommandBoxId);
  BuildWindowMenu(hwnd);
  SetDialogIcon(hwnd);
  AddMainMenuItems(hwnd);
  RestorePosition(hwnd, "main", false);
  previousHeaderProc = WinSubclassWindow(header, HeaderProc);
  previousOutboundListProc = WinSubclassWindow(list, OutboundListProc);
  previousCommandBoxProc = WinSubclassWindow(commandBox, CommandBoxProc);
  // The box takes no more than a command line holds.
  WinSendMsg(commandBox, EM_SETTEXTLIMIT, MPFROMSHORT(kCommandLineSize - 1), 0);
  SetControlFont(list, "main");
  // The template's widths suit the old platform's fonts; ours are wider or narrower.
  FitMainDialogToColumns();
  for (int n = 1; n <= LogQuantity(); ++n)
    WinPostMsg(hwnd, WM_COMMAND, MPFROM2SHORT(kCmdOpenLog, static_cast<USHORT>(n)), 0);
  StartOutboundRefresh(hwnd);
  WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(kCmdRescan), 0);
  LoadCommandHistory();
  WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, kRescanTimerId, 60000);
  return TRUE;
}

void ViewSelectedNode(HWND hwnd) {
  char address[512];
  if (SelectedNodeAddress(address) != nullptr) {
    ShowStatus(hwnd, "");
    OpenNodeViewer(address);
  } else {
    ShowStatus(hwnd, "Select node in listbox first");
  }
}

void ExecuteCommandBox(HWND hwnd) {
  // The whole text: a line too long for a command is refused, not cut and then run.
  HWND box = WinWindowFromID(hwnd, kCommandBoxId);
  std::string text(static_cast<std::size_t>(WinQueryWindowTextLength(box)) + 1, '\0');
  text.resize(static_cast<std::size_t>(WinQueryWindowText(box, static_cast<LONG>(text.size()), text.data())));
  char line[88] = {};
  if (ExecuteCommandShown(text.c_str(), line)) {
    if (line[0] != '\0') UpdateNodeLine(line);
    AddHistoryLine(text.c_str());
  }
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, kCommandBoxId));
}

// The refused own address, else a configuration line too long to read, else a nodelist that
// failed its checks (read at once or checked in the background), else a nodelist charset the
// system does not know.
std::string StartupNotice() {
  std::string address = theOutbound.AddressMessage();
  if (!address.empty()) return address;
  std::string longLine = settings::LongLineNotice();
  if (!longLine.empty()) return longLine;
  const std::string& nodelist = TheNodeList().Warning();
  if (!nodelist.empty()) return nodelist;
  std::string checked = NodeListCheckNotice();
  if (!checked.empty()) return checked;
  if (!NodeListCharsetNotice().empty()) return NodeListCharsetNotice();
  return LogQuantityNotice();
}

void ShowStartupNotice(HWND hwnd) {
  startupNoticePending = false;
  std::string notice = StartupNotice();
  if (!notice.empty()) ShowStatus(hwnd, "%s", notice.c_str());
}

// The end of a rescan: what it found to tell, else the selected node's reason (the one shown
// before, while it is renewed), else an empty line.
void FinishRescan(HWND hwnd, const std::string& problem) {
  rescanCommandPending = false;
  // An outbound that could not be read must not pass for an empty one.
  char address[512];
  bool sameNode = problem.empty() && SelectedNodeAddress(address) != nullptr && shownReasonAddress == address;
  ShowStatus(hwnd, "%s", sameNode ? shownReason.c_str() : problem.c_str());
  if (problem.empty()) AskSelectedNodeReason(hwnd);
  if (startupNoticePending) ShowStartupNotice(hwnd);
}

// The outbound is read on another thread; the dialog answers meanwhile, and its reading
// (OutboundRead) fills the list and ends the rescan.
void RescanCommand(HWND hwnd) {
  ShowStatus(hwnd, "Updating outbound...");
  if (theOutbound.IsValid()) {
    rescanCommandPending = true;
    RescanOutbound(WinWindowFromID(hwnd, kOutboundListId));
    return;
  }
  FinishRescan(hwnd, "");
}

MRESULT OutboundRead(HWND hwnd, ULONG, MPARAM, MPARAM) {
  std::string problem;
  // Rescans asked for meanwhile keep "Updating outbound..." until the last one is shown.
  if (ShowOutboundReadings(problem) && rescanCommandPending && !OutboundRescanPending()) FinishRescan(hwnd, problem);
  else RenewSelectedNodeReason(hwnd);
  return 0;
}

MRESULT OutboundChanged(HWND, ULONG, MPARAM, MPARAM) {
  TakeOutboundChanges();
  return 0;
}

MRESULT MainCommand(HWND hwnd, ULONG, MPARAM mp1, MPARAM) {
  switch (SHORT1FROMMP(mp1)) {
    case kCmdView:
      ViewSelectedNode(hwnd);
      return TRUE;
    case kCmdNodelist: {
      char address[512];
      OpenNodelistBrowser(SelectedNodeAddress(address));
      return TRUE;
    }
    case kCmdExecute:
      ExecuteCommandBox(hwnd);
      return TRUE;
    case kCmdRescan:
      RescanCommand(hwnd);
      return TRUE;
    case kCmdOpenLog:
      OpenLogWindow(static_cast<SHORT>(SHORT2FROMMP(mp1)));
      return TRUE;
    case kCmdExit:
      WinPostMsg(hwnd, WM_CLOSE, 0, 0);
      return TRUE;
    default:
      // Commands never reach the default dialog procedure, which would dismiss the dialog.
      RouteMenuCommand(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)));
      return FALSE;
  }
}

MRESULT MainControl(HWND hwnd, ULONG, MPARAM mp1, MPARAM) {
  if (SHORT1FROMMP(mp1) == kOutboundListId && SHORT2FROMMP(mp1) == LN_ENTER) {
    WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(kCmdView), 0);
    return TRUE;
  }
  // The selected node says why binkd does not move it.
  if (SHORT1FROMMP(mp1) == kOutboundListId && SHORT2FROMMP(mp1) == LN_SELECT) ShowSelectedNodeReason(hwnd);
  return FALSE;
}

MRESULT MainClose(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  SavePosition(hwnd, "main");
  WinSendMsg(NodeViewerWindow, WM_CLOSE, 0, 0);
  WinSendMsg(NodelistBrowserWindow, WM_CLOSE, 0, 0);
  for (int n = 1; n <= LogQuantity(); ++n) WinSendMsg(GetLogWindow(n), WM_CLOSE, 0, 0);
  ClosePositionsProfile();
  // A reading under way ends first: nothing may be posted to a dialog that is gone.
  StopOutboundRefresh();
  reasons.reset();
  askedReason.reset();
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// A check that ends before the first rescan is told by the start-up notice; one that ends later
// is told now, unless a start-up notice of more weight stands (a lighter one, such as the log
// quantity's, gives way to it).
MRESULT NodelistChecked(HWND hwnd, ULONG, MPARAM, MPARAM) {
  std::string notice = NodeListCheckNotice();
  if (startupNoticePending || notice.empty() || StartupNotice() != notice) return 0;
  ShowStatus(hwnd, "%s", notice.c_str());
  return 0;
}

MRESULT MainTimer(HWND hwnd, ULONG, MPARAM mp1, MPARAM) {
  if (LONGFROMMP(mp1) != kRescanTimerId) return TRUE;
  ++tickCounter;
  if (settings::RescanMinutes() < tickCounter) {
    tickCounter = 0;
    WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(kCmdRescan), 0);
  }
  return TRUE;
}

const MessageTable kMainDialogTable[] = {
    {WM_INITDLG, InitMainDialog},
    {WM_COMMAND, MainCommand},
    {WM_CONTROL, MainControl},
    {WM_CLOSE, MainClose},
    {WM_MEASUREITEM, OutboundMeasureItem},
    {WM_DRAWITEM, OutboundDrawItem},
    {WM_TIMER, MainTimer},
    {WM_NODELIST_CHECKED, NodelistChecked},
    {WM_OUTBOUND_CHANGED, OutboundChanged},
    {WM_OUTBOUND_READ, OutboundRead},
    {WM_NODE_REASON, NodeReasonAnswered},
    {0, nullptr},
};

}  // namespace

bool SelectedNodeReasonPending() { return askedReason.has_value() && reasons != nullptr && reasons->Pending(); }

void SetNodeReasonComputation(ReasonReader::Computation compute) { reasonComputation = std::move(compute); }

MRESULT MainDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return TableDispatch(kMainDialogTable, WinDefDlgProc, hwnd, msg, mp1, mp2);
}
