#include "outbound/outbound_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <set>
#include <string>
#include <string_view>

#include "base/main_dialog_ids.h"
#include "base/message_table.h"
#include "base/window_handles.h"
#include "base/window_helpers.h"
#include "core/the_outbound.h"
#include "outbound/column_rows.h"
#include "outbound/outbound_refresh.h"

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
  OutboundSnapshot reading;
  reading.whole = true;
  if (out.HasNodes() && out.First()) {
    OutNode node;
    char line[kLineTextSize];
    do {
      out.GetNode(node);
      node.GetLine(line);
      reading.nodes.push_back({AddressField(line), line, !node.ElsewhereDirectory().empty()});
    } while (out.Next());
  }
  ShowOutboundReading(reading, list);
}

void RescanOutbound(HWND) {
  if (!theOutbound.IsValid()) return;
  RequestOutboundRescan();
}

namespace {

// Where a node stands in the library's order: zone, net, node, point.
using NodeOrder = std::tuple<unsigned, unsigned, unsigned, unsigned>;

NodeOrder OrderOf(const char* address) {
  unsigned zone = 0, net = 0, node = 0, point = 0;
  std::sscanf(address, "%u:%u/%u.%u", &zone, &net, &node, &point);
  return {zone, net, node, point};
}

std::string LineAt(HWND list, SHORT index) {
  char text[kLineTextSize] = {};
  WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, kLineTextSize), MPFROMP(text));
  return text;
}

// The index before which a node's line belongs: the lines stand in the library's order.
SHORT PlaceOfNode(HWND list, const std::string& address) {
  NodeOrder wanted = OrderOf(address.c_str());
  auto low = SHORT{0};
  auto high = static_cast<SHORT>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
  while (low < high) {
    auto middle = static_cast<SHORT>(low + (high - low) / 2);
    if (OrderOf(LineAt(list, middle).c_str()) < wanted) low = static_cast<SHORT>(middle + 1);
    else high = middle;
  }
  return low;
}

SHORT SelectedIndex(HWND list) {
  return static_cast<SHORT>(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
}

// Puts the selection on the node's line, or takes it away when the node has none.
void SelectNode(HWND list, const std::string& address) {
  SHORT index = FindNodeLine(address.c_str());
  SHORT selected = SelectedIndex(list);
  if (index == selected) return;
  if (index >= 0) {
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(TRUE));
  } else if (selected >= 0) {
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(selected), MPFROMSHORT(FALSE));
  }
}

void ShowNodeLine(HWND list, const NodeLineEntry& node) {
  SHORT index = FindNodeLine(node.address.c_str());
  bool found = index != LIT_NONE && index != LIT_ERROR;
  if (node.elsewhere) elsewhereNodes.insert(node.address);
  else elsewhereNodes.erase(node.address);
  if (node.line.empty()) {
    if (found) WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(index), 0);
  } else if (found) {
    WinSendMsg(list, LM_SETITEMTEXT, MPFROMSHORT(index), MPFROMP(node.line.c_str()));
  } else {
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(PlaceOfNode(list, node.address)), MPFROMP(node.line.c_str()));
  }
}

}  // namespace

OutboundListPlace BeginOutboundFill(HWND list) {
  OutboundListPlace place;
  char selected[kLineTextSize];
  if (SelectedNodeAddress(selected) != nullptr) place.selected = selected;
  // The node at the top stays at the top, where the operator scrolled to.
  auto top = static_cast<SHORT>(WinSendMsg(list, LM_QUERYTOPINDEX, 0, 0));
  if (top >= 0) place.top = AddressField(LineAt(list, top).c_str());
  WinSendMsg(list, LM_DELETEALL, 0, 0);
  elsewhereNodes.clear();
  return place;
}

void InsertOutboundLines(HWND list, const std::vector<NodeLineEntry>& nodes, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < nodes.size(); ++i) {
    const NodeLineEntry& node = nodes[i];
    if (node.line.empty()) continue;
    if (node.elsewhere) elsewhereNodes.insert(node.address);
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(node.line.c_str()));
  }
}

void EndOutboundFill(HWND list, const OutboundListPlace& place) {
  auto count = static_cast<SHORT>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
  if (!place.top.empty() && count > 0)
    WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(std::min<SHORT>(PlaceOfNode(list, place.top), count - 1)), 0);
  if (!place.selected.empty()) SelectNode(list, place.selected);
}

void ShowOutboundReading(const OutboundSnapshot& reading, HWND list) {
  if (reading.whole) {
    OutboundListPlace place = BeginOutboundFill(list);
    InsertOutboundLines(list, reading.nodes, 0, reading.nodes.size());
    EndOutboundFill(list, place);
    return;
  }
  // The selection belongs to a node, not to a position: lines come and go before it.
  char selected[kLineTextSize];
  bool hadSelection = SelectedNodeAddress(selected) != nullptr;
  for (const NodeLineEntry& node : reading.nodes) ShowNodeLine(list, node);
  if (hadSelection) SelectNode(list, selected);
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
  // A written node has all its items in binkd's directory.
  OutboundSnapshot reading;
  reading.nodes.push_back({AddressField(line), line, false});
  // The list being filled has no place for the line yet: it follows the fill.
  if (ShowAfterOutboundFill(reading)) return;
  // While the outbound cannot be read the list is left as it is, as a rescan would leave it.
  SHORT index = FindNodeLine(line);
  if ((index == LIT_NONE || index == LIT_ERROR) && !theOutbound.IsValid()) return;
  ShowOutboundReading(reading, OutboundList());
}

void RemoveNodeLine(const char* line) {
  OutboundSnapshot reading;
  reading.nodes.push_back({AddressField(line), "", false});
  if (ShowAfterOutboundFill(reading)) return;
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
