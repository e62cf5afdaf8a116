#include "outbound/outbound_list.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "base/main_dialog_ids.h"
#include "base/message_table.h"
#include "base/window_handles.h"
#include "base/window_helpers.h"
#include "core/the_outbound.h"
#include "outbound/column_rows.h"

PFNWP previousHeaderProc = nullptr;

namespace {

// Cell widths in average character widths: the text columns, 0, the flavour cells, 0.
constexpr SHORT kColumnWidths[] = {24, 6, 8, 4, 5, 0, 2, 2, 2, 2, 2, 0};

// By flavour digit "0" to "5".
constexpr LONG kFlavourColourTable[] = {CLR_BACKGROUND, CLR_RED, CLR_PINK, CLR_BLUE, CLR_BLACK, CLR_RED};

constexpr LONG kLineForeground = CLR_NEUTRAL;
// A node with items binkd will not send (another spelling of its directory).
constexpr LONG kElsewhereForeground = CLR_DARKGRAY;

constexpr char kHeaderText[] = "Address,Files,Size,Try,Age,P4,M4,X4,A4,R4";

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

// The field at the front of text, which moves past it and its comma. Past the last field
// every further field is empty.
std::string_view NextField(std::string_view& text) {
  std::string_view field = text.substr(0, text.find(','));
  text.remove_prefix(std::min(text.size(), field.size() + 1));
  return field;
}

// A flavour letter in the colour of the digit after it.
void DrawFlavourCell(HPS hps, RECTL* rect, std::string_view cell, LONG foreground, LONG background) {
  LONG colour = cell.empty() ? foreground : FlavourColours(cell.size() > 1 ? cell[1] : '\0', foreground);
  DrawColumnCell(hps, rect, cell.substr(0, 1), colour, background, DT_CENTER);
}

LONG LineForeground(std::string_view line) { return NodeLineForeground(std::string(line).c_str()); }

const ColumnList kOutboundColumns = {
    .listId = kOutboundListId,
    .headerId = kHeaderId,
    .rowChars = kOutboundLineWidth,
    .charWidth = &listAveCharWidth,
    .rowWidth = &listWidthBasis,
    .lineSize = kLineTextSize,
    .drawColumns = DrawOutboundColumns,
    .foreground = LineForeground,
    .fitWidth = FitMainDialogWidth,
};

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

void DrawOutboundColumns(HPS hps, RECTL* rect, std::string_view text, LONG foreground, LONG background) {
  const SHORT* width = kColumnWidths;
  RECTL cell = *rect;
  cell.xRight = cell.xLeft;
  for (ULONG align = DT_LEFT; *width != 0; ++width, align = DT_CENTER) {
    cell = NextColumnCell(cell, *width, listAveCharWidth);
    DrawColumnCell(hps, &cell, NextField(text), foreground, background, align);
  }
  for (++width; *width != 0; ++width) {
    cell = NextColumnCell(cell, *width, listAveCharWidth);
    DrawFlavourCell(hps, &cell, NextField(text), foreground, background);
  }
  *rect = cell;
}

void PaintOutboundHeader(HWND header) {
  HPS hps = WinGetPS(header);
  PaintColumnHeader(hps, header, kOutboundColumns, kHeaderText);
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
  return MeasureColumnRows(hwnd, kOutboundColumns, MainDialogWindow != NULLHANDLE);
}

MRESULT OutboundDrawItem(HWND, ULONG, MPARAM, MPARAM mp2) { return DrawColumnItem(mp2, kOutboundColumns); }

MRESULT HeaderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return TableDispatch(kHeaderTable, previousHeaderProc, hwnd, msg, mp1, mp2);
}
