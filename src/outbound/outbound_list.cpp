#include "outbound/outbound_list.h"

#include <cstring>
#include <set>
#include <string>

#include "core/the_outbound.h"
#include "base/main_dialog_ids.h"
#include "base/window_handles.h"
#include "base/message_table.h"
#include "base/window_helpers.h"

PFNWP previousHeaderProc = nullptr;

namespace {

// Cell widths in average character widths: the text columns, 0, the flavour cells, 0.
constexpr SHORT kColumnWidths[] = {24, 6, 8, 4, 5, 0, 2, 2, 2, 2, 2, 0};

// By flavour digit "0" to "5".
constexpr LONG kFlavourColourTable[] = {CLR_BACKGROUND, CLR_RED, CLR_PINK, CLR_BLUE, CLR_BLACK, CLR_RED};

constexpr LONG kLineForeground = CLR_NEUTRAL;
// A node with items binkd will not send (another spelling of its directory).
constexpr LONG kElsewhereForeground = CLR_DARKGRAY;
constexpr LONG kLineBackground = SYSCLR_ENTRYFIELD;
constexpr LONG kSelectedForeground = SYSCLR_HILITEFOREGROUND;
constexpr LONG kSelectedBackground = SYSCLR_HILITEBACKGROUND;
constexpr LONG kHeaderForeground = SYSCLR_OUTPUTTEXT;
constexpr LONG kHeaderBackground = SYSCLR_DIALOGBACKGROUND;

constexpr char kHeaderText[] = "Address,Files,Size,Try,Age,P4,M4,X4,A4,R4";

constexpr ULONG kFirstCell = DT_ERASERECT | DT_BOTTOM | DT_LEFT;
constexpr ULONG kOtherCell = DT_ERASERECT | DT_BOTTOM | DT_CENTER;
constexpr ULONG kRestOfLine = DT_ERASERECT | DT_CENTER;

constexpr ULONG kSeparatorId = 0xFFFF;
constexpr int kLineTextSize = 128;
constexpr int kAddressSize = 80;

// The lines and the header are laid out with the list font as of its last measuring.
SHORT listAveCharWidth = 0;
SHORT listWidthBasis = 0;

// Address fields of the lines whose node has items binkd will not send. A written node has all
// its items in binkd's directory, so an updated line leaves the set.
std::set<std::string> elsewhereNodes;

std::string AddressField(const char* line) { return std::string(line, std::strcspn(line, ",")); }

HWND OutboundList() { return WinWindowFromID(MainDialogWindow, kOutboundListId); }

// The field at *rest, ended in place at its comma; *rest moves to the next field. Past the
// last field every further field is empty.
char* NextField(char** rest) {
  char* field = *rest;
  char* comma = std::strchr(field, ',');
  if (comma == nullptr) {
    *rest = field + std::strlen(field);
  } else {
    *comma = '\0';
    *rest = comma + 1;
  }
  return field;
}

// The cell of the given width right of the previous one.
void NextCell(RECTL* rect, SHORT width) {
  rect->xLeft = rect->xRight;
  rect->xRight = rect->xLeft + LONG{listAveCharWidth} * width;
}

void DrawFlavourCell(HPS hps, RECTL* rect, const char* cell, LONG foreground, LONG background) {
  LONG colour = cell[0] != '\0' ? FlavourColours(cell[1], foreground) : foreground;
  WinDrawText(hps, cell[0] != '\0' ? 1 : 0, cell, rect, colour, background, kOtherCell);
}

// Erases from the last cell to the right edge; a rectangle the cells overran is left alone.
void EraseRestOfLine(HPS hps, RECTL rect, LONG right, LONG foreground, LONG background) {
  rect.xLeft = rect.xRight;
  rect.xRight = right;
  if (rect.xLeft < rect.xRight) WinDrawText(hps, 1, " ", &rect, foreground, background, kRestOfLine);
}

MRESULT PaintHeader(HWND hwnd, ULONG, MPARAM, MPARAM) {
  HPS hps = WinBeginPaint(hwnd, nullptr, nullptr);
  PaintOutboundHeader(hwnd);
  WinEndPaint(hps);
  return 0;
}

const MessageTable kHeaderTable[] = {
    {WM_PAINT, PaintHeader},
    {0, nullptr},
};

}  // namespace

void FillOutboundList(Out& out, HWND list) {
  OutNode node;
  WinSendMsg(list, LM_DELETEALL, 0, 0);
  elsewhereNodes.clear();
  if (!out.HasNodes()) return;
  out.First();
  do {
    char line[kLineTextSize];
    out.GetNode(node);
    node.GetLine(line);
    if (!node.ElsewhereDirectory().empty()) elsewhereNodes.insert(AddressField(line));
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(line));
  } while (out.Next());
}

void RescanOutbound(HWND list) {
  if (!theOutbound.IsValid()) return;
  theOutbound.Rescan();
  FillOutboundList(theOutbound, list);
}

char* SelectedNodeAddress(char* buffer) {
  HWND list = OutboundList();
  auto index = static_cast<SHORT>(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
  if (index == LIT_NONE) return nullptr;
  WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, kLineTextSize), MPFROMP(buffer));
  if (char* comma = std::strchr(buffer, ',')) *comma = '\0';
  return buffer;
}

SHORT FindNodeLine(const char* line) {
  // The address field and its comma begin the line of the same node and no other: a bare
  // substring would also find 2:5020/10 or 12:5020/1 when looking for 2:5020/1.
  char prefix[kAddressSize + 1];
  std::size_t length = std::strcspn(line, ",");
  if (length >= kAddressSize) length = kAddressSize - 1;
  std::memcpy(prefix, line, length);
  prefix[length] = ',';
  prefix[length + 1] = '\0';
  return static_cast<SHORT>(
      WinSendMsg(OutboundList(), LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, LIT_FIRST), MPFROMP(prefix)));
}

void UpdateNodeLine(const char* line) {
  SHORT index = FindNodeLine(line);
  if (index == LIT_NONE || index == LIT_ERROR) {
    RescanOutbound(OutboundList());
    return;
  }
  elsewhereNodes.erase(AddressField(line));
  WinSendMsg(OutboundList(), LM_SETITEMTEXT, MPFROMSHORT(index), MPFROMP(line));
}

void RemoveNodeLine(const char* line) {
  SHORT index = FindNodeLine(line);
  if (index == LIT_NONE || index == LIT_ERROR) return;
  elsewhereNodes.erase(AddressField(line));
  WinSendMsg(OutboundList(), LM_DELETEITEM, MPFROMSHORT(index), 0);
}

LONG NodeLineForeground(const char* line) {
  return elsewhereNodes.count(AddressField(line)) != 0 ? kElsewhereForeground : kLineForeground;
}

LONG FlavourColours(char digit, LONG foreground) {
  if (digit < '0' || digit > '5') return foreground;
  return kFlavourColourTable[digit - '0'];
}

void DrawOutboundColumns(HPS hps, RECTL* rect, char* text, LONG foreground, LONG background) {
  const SHORT* width = kColumnWidths;
  char* rest = text;
  rect->xRight = rect->xLeft;
  for (ULONG flags = kFirstCell; *width != 0; ++width, flags = kOtherCell) {
    NextCell(rect, *width);
    WinDrawText(hps, -1, NextField(&rest), rect, foreground, background, flags);
  }
  for (++width; *width != 0; ++width) {
    NextCell(rect, *width);
    DrawFlavourCell(hps, rect, NextField(&rest), foreground, background);
  }
}

void PaintOutboundHeader(HWND header) {
  HPS hps = WinGetPS(header);
  char text[sizeof kHeaderText];
  std::memcpy(text, kHeaderText, sizeof text);
  RECTL rect;
  WinQueryWindowRect(header, &rect);
  LONG right = rect.xRight;
  DrawOutboundColumns(hps, &rect, text, kHeaderForeground, kHeaderBackground);
  EraseRestOfLine(hps, rect, right, kHeaderForeground, kHeaderBackground);
  WinReleasePS(hps);
}

void FitMainDialogWidth(SHORT delta) {
  HWND dialog = MainDialogWindow;
  WinEnableWindowUpdate(dialog, FALSE);
  for (ULONG id : {kOutboundListId, kHeaderId, kCommandBoxId, kStatusLineId})
    ShrinkWidth(WinWindowFromID(dialog, id), delta);
  WinEnableWindowUpdate(dialog, TRUE);
  ShrinkWidth(dialog, delta);
}

void FitMainDialogToColumns() {
  RECTL header;
  WinQueryWindowRect(WinWindowFromID(MainDialogWindow, kHeaderId), &header);
  auto delta = static_cast<SHORT>(header.xRight - header.xLeft - listWidthBasis);
  if (delta == 0) return;
  FitMainDialogWidth(delta);
  // The template draws the separator from edge to edge; it has no id of its own.
  ShrinkWidth(WinWindowFromID(MainDialogWindow, kSeparatorId), delta);
}

MRESULT OutboundMeasureItem(HWND hwnd, ULONG, MPARAM, MPARAM) {
  SHORT previousWidth = listAveCharWidth;
  HWND list = WinWindowFromID(hwnd, kOutboundListId);
  FONTMETRICS metrics;
  HPS hps = WinGetPS(list);
  GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
  WinReleasePS(hps);
  listAveCharWidth = static_cast<SHORT>(metrics.lAveCharWidth);
  if (listAveCharWidth != previousWidth) {
    // While the dialog is still being built only the fonts follow; its initialisation sets
    // the configured font, and that measuring fits the width.
    CopyFont(list, WinWindowFromID(hwnd, kHeaderId));
    CopyFont(list, WinWindowFromID(hwnd, kStatusLineId));
    SHORT newBasis = static_cast<SHORT>(kOutboundLineWidth * listAveCharWidth);
    if (MainDialogWindow != NULLHANDLE) FitMainDialogWidth(static_cast<SHORT>(listWidthBasis - newBasis));
    listWidthBasis = newBasis;
  }
  return MRFROM2SHORT(static_cast<USHORT>(metrics.lMaxBaselineExt), 0);
}

MRESULT OutboundDrawItem(HWND hwnd, ULONG, MPARAM, MPARAM mp2) {
  auto* item = PVOIDFROMMP<OWNERITEM>(mp2);
  bool selected = item->fsState != 0;
  RECTL rect = item->rclItem;
  char text[kLineTextSize] = {};
  WinSendMsg(WinWindowFromID(hwnd, kOutboundListId), LM_QUERYITEMTEXT,
             MPFROM2SHORT(static_cast<USHORT>(item->idItem), kLineTextSize), MPFROMP(text));
  LONG foreground = selected ? kSelectedForeground : NodeLineForeground(text);
  LONG background = selected ? kSelectedBackground : kLineBackground;
  DrawOutboundColumns(item->hps, &rect, text, foreground, background);
  EraseRestOfLine(item->hps, rect, item->rclItem.xRight, foreground, background);
  // The line is drawn as selected already: the list adds no highlight of its own.
  item->fsState = 0;
  item->fsStateOld = 0;
  return TRUE;
}

MRESULT HeaderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return TableDispatch(kHeaderTable, previousHeaderProc, hwnd, msg, mp1, mp2);
}
