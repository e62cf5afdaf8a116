#include "outbound/node_viewer_rows.h"

#include "outbound/node_viewer.h"
#include "outbound/outbound.h"
#include "outbound/outbound_list.h"
#include "base/message_table.h"
#include "base/window_helpers.h"

SHORT ViewerCharWidth = 0;
SHORT ViewerRowWidth = 0;
PFNWP previousFileHeaderProc = nullptr;

namespace {

static_assert(FileColumnWidths[0] + FileColumnWidths[1] + FileColumnWidths[2] + FileColumnWidths[3] == kViewerRowChars);

constexpr std::string_view kFileHeaderText = "Filename,Size,4What,After";

// The next cell of the row: as wide as its column, starting where the previous one ended.
RECTL NextCell(const RECTL& previous, int column) {
  RECTL cell = previous;
  cell.xLeft = previous.xRight;
  cell.xRight = cell.xLeft + FileColumnWidths[column] * ViewerCharWidth;
  return cell;
}

void DrawCell(HPS hps, RECTL* cell, std::string_view text, LONG foreground, LONG background, ULONG align) {
  WinDrawText(hps, static_cast<LONG>(text.size()), text.data(), cell, foreground, background,
              align | DT_BOTTOM | DT_ERASERECT);
}

// Paints the row from the last cell's right edge to right in the background colour.
void EraseRest(HPS hps, const RECTL& lastCell, LONG right, LONG foreground, LONG background) {
  RECTL rest = lastCell;
  rest.xLeft = lastCell.xRight;
  rest.xRight = right;
  if (rest.xLeft < rest.xRight) WinDrawText(hps, 1, " ", &rest, foreground, background, DT_CENTER | DT_ERASERECT);
}

const MessageTable kFileHeaderTable[] = {
    {WM_PAINT, PaintFileHeader},
    {0, nullptr},
};

MRESULT PreviousFileHeaderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return previousFileHeaderProc ? previousFileHeaderProc(hwnd, msg, mp1, mp2) : 0;
}

}  // namespace

std::string_view NextRowField(std::string_view& text) {
  std::size_t start = text.find_first_not_of(',');
  if (start == std::string_view::npos) {
    text = {};
    return {};
  }
  text.remove_prefix(start);
  std::string_view field = text.substr(0, text.find(','));
  text.remove_prefix(field.size());
  return field;
}

std::string_view BaseName(std::string_view path) {
  std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

void DrawFileRow(HPS hps, RECTL* rect, std::string_view text, LONG foreground, LONG background) {
  RECTL cell = *rect;
  cell.xRight = cell.xLeft;

  cell = NextCell(cell, 0);
  DrawCell(hps, &cell, BaseName(NextRowField(text)), foreground, background, DT_LEFT);

  cell = NextCell(cell, 1);
  DrawCell(hps, &cell, NextRowField(text), foreground, background, DT_CENTER);

  cell = NextCell(cell, 2);
  std::string_view what = NextRowField(text);
  LONG whatColour = what.empty() ? foreground : FlavourColours(what.front(), foreground);
  if (!what.empty()) what.remove_prefix(1);
  DrawCell(hps, &cell, what, whatColour, background, DT_LEFT);

  cell = NextCell(cell, 3);
  DrawCell(hps, &cell, NextRowField(text), foreground, background, DT_LEFT);
  *rect = cell;
}

MRESULT PaintFileHeader(HWND hwnd, ULONG, MPARAM, MPARAM) {
  HPS hps = WinBeginPaint(hwnd, nullptr, nullptr);
  RECTL whole;
  WinQueryWindowRect(hwnd, &whole);
  RECTL rect = whole;
  DrawFileRow(hps, &rect, kFileHeaderText, SYSCLR_OUTPUTTEXT, SYSCLR_DIALOGBACKGROUND);
  EraseRest(hps, rect, whole.xRight, SYSCLR_OUTPUTTEXT, SYSCLR_DIALOGBACKGROUND);
  WinEndPaint(hps);
  return 0;
}

MRESULT FileHeaderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return TableDispatch(kFileHeaderTable, PreviousFileHeaderProc, hwnd, msg, mp1, mp2);
}

void FitViewerWidth(SHORT delta) {
  WinEnableWindowUpdate(NodeViewerWindow, FALSE);
  for (USHORT id : {kViewerFileList, kViewerFileHeader, kViewerAddress, static_cast<USHORT>(kStatusLineId)})
    ShrinkWidth(WinWindowFromID(NodeViewerWindow, id), delta);
  WinEnableWindowUpdate(NodeViewerWindow, TRUE);
  ShrinkWidth(NodeViewerWindow, delta);
}

MRESULT MeasureFileRow(HWND hwnd, ULONG, MPARAM, MPARAM) {
  HWND list = WinWindowFromID(hwnd, kViewerFileList);
  FONTMETRICS metrics;
  HPS hps = WinGetPS(list);
  GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
  WinReleasePS(hps);
  SHORT oldWidth = ViewerCharWidth;
  ViewerCharWidth = static_cast<SHORT>(metrics.lAveCharWidth);
  if (ViewerCharWidth != oldWidth) {
    CopyFont(list, WinWindowFromID(hwnd, kViewerFileHeader));
    CopyFont(list, WinWindowFromID(hwnd, kStatusLineId));
    auto rowWidth = static_cast<SHORT>(kViewerRowChars * ViewerCharWidth);
    if (NodeViewerWindow != NULLHANDLE) FitViewerWidth(static_cast<SHORT>(ViewerRowWidth - rowWidth));
    ViewerRowWidth = rowWidth;
  }
  return MRFROM2SHORT(static_cast<USHORT>(metrics.lMaxBaselineExt), 0);
}

MRESULT DrawFileItem(HWND, ULONG, MPARAM, MPARAM mp2) {
  auto* item = PVOIDFROMMP<OWNERITEM>(mp2);
  LONG foreground = item->fsState ? SYSCLR_HILITEFOREGROUND : CLR_NEUTRAL;
  LONG background = item->fsState ? SYSCLR_HILITEBACKGROUND : SYSCLR_ENTRYFIELD;
  // The whole item line: a long path must not push the other fields out of the row.
  char text[kItemLineLength + 1] = {};
  WinSendMsg(item->hwnd, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(item->idItem), sizeof text),
             MPFROMP(text));
  RECTL rect = item->rclItem;
  DrawFileRow(item->hps, &rect, text, foreground, background);
  EraseRest(item->hps, rect, item->rclItem.xRight, foreground, background);
  // The highlight is drawn: the list adds none of its own.
  item->fsState = 0;
  item->fsStateOld = 0;
  return TRUE;
}
