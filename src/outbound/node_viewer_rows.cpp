/*
 * Describes the viewer's file list to the shared column code, which calls back here to draw a row
 * or resize the dialog. Measuring stores the font's character width in ViewerCharWidth, and
 * DrawFileRow builds its cells from it, so measuring must come before drawing. Titles and rows
 * both go through DrawFileRow, which keeps them aligned.
 */
#include "outbound/node_viewer_rows.h"

#include "outbound/column_rows.h"
#include "outbound/node_viewer.h"
#include "outbound/outbound.h"
#include "outbound/outbound_list.h"
#include "base/message_table.h"
#include "base/window_helpers.h"

SHORT ViewerCharWidth = 0;
SHORT ViewerRowWidth = 0;
PFNWP previousFileHeaderProc = nullptr;

namespace {

// 16 + 7 + 10 + 11 = 44. Cells are drawn from the single widths but the dialog is fitted to the
// total, so the two must agree.
static_assert(FileColumnWidths[0] + FileColumnWidths[1] + FileColumnWidths[2] + FileColumnWidths[3] == kViewerRowChars);

// The 4 is a flavour digit: DrawFileRow strips it and draws "What" in that flavour's colour,
// CLR_BLACK.
constexpr std::string_view kFileHeaderText = "Filename,Size,4What,After";

LONG RowForeground(std::string_view) { return CLR_NEUTRAL; }

const ColumnList kFileColumns = {
    .listId = kViewerFileList,
    .headerId = kViewerFileHeader,
    .rowChars = kViewerRowChars,
    .charWidth = &ViewerCharWidth,
    .rowWidth = &ViewerRowWidth,
    .lineSize = kItemLineLength + 1,
    .drawColumns = DrawFileRow,
    .foreground = RowForeground,
    .fitWidth = FitViewerWidth,
};

const MessageTable kFileHeaderTable[] = {
    {WM_PAINT, PaintFileHeader},
    {0, nullptr},
};

MRESULT PreviousFileHeaderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return previousFileHeaderProc ? previousFileHeaderProc(hwnd, msg, mp1, mp2) : 0;
}

}  // namespace

// The comma after a field stays in text and is skipped by the next call: "a,12,3x" gives "a" and
// leaves ",12,3x", then gives "12".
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
  // An empty cell at the left edge, so the first real cell starts there. At a character width of 8
  // the cells end at 128, 184, 264 and 352 from it.
  cell.xRight = cell.xLeft;

  cell = NextColumnCell(cell, FileColumnWidths[0], ViewerCharWidth);
  DrawColumnCell(hps, &cell, BaseName(NextRowField(text)), foreground, background, DT_LEFT);

  cell = NextColumnCell(cell, FileColumnWidths[1], ViewerCharWidth);
  DrawColumnCell(hps, &cell, NextRowField(text), foreground, background, DT_CENTER);

  cell = NextColumnCell(cell, FileColumnWidths[2], ViewerCharWidth);
  std::string_view what = NextRowField(text);
  // The digit's colour wins over the highlight colour in a selected row too; a character outside
  // '0' to '5' keeps the row's foreground.
  LONG whatColour = what.empty() ? foreground : FlavourColours(what.front(), foreground);
  if (!what.empty()) what.remove_prefix(1);
  DrawColumnCell(hps, &cell, what, whatColour, background, DT_LEFT);

  cell = NextColumnCell(cell, FileColumnWidths[3], ViewerCharWidth);
  DrawColumnCell(hps, &cell, NextRowField(text), foreground, background, DT_LEFT);
  *rect = cell;
}

MRESULT PaintFileHeader(HWND hwnd, ULONG, MPARAM, MPARAM) {
  HPS hps = WinBeginPaint(hwnd, nullptr, nullptr);
  PaintColumnHeader(hps, hwnd, kFileColumns, kFileHeaderText);
  WinEndPaint(hps);
  return 0;
}

MRESULT FileHeaderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return TableDispatch(kFileHeaderTable, PreviousFileHeaderProc, hwnd, msg, mp1, mp2);
}

// The delta is old width minus new: going from 8 to 10 pixels a character gives 352 - 440 = -88,
// so everything grows by 88. Updates are off while the controls change, so they are not redrawn
// one by one.
void FitViewerWidth(SHORT delta) {
  WinEnableWindowUpdate(NodeViewerWindow, FALSE);
  for (USHORT id : {kViewerFileList, kViewerFileHeader, kViewerAddress, static_cast<USHORT>(kStatusLineId)})
    ShrinkWidth(WinWindowFromID(NodeViewerWindow, id), delta);
  WinEnableWindowUpdate(NodeViewerWindow, TRUE);
  ShrinkWidth(NodeViewerWindow, delta);
}

// Until InitNodeViewer sets NodeViewerWindow, FitViewerWidth could not find the controls, so the
// width is recorded without fitting.
MRESULT MeasureFileRow(HWND hwnd, ULONG, MPARAM, MPARAM) {
  return MeasureColumnRows(hwnd, kFileColumns, NodeViewerWindow != NULLHANDLE);
}

MRESULT DrawFileItem(HWND, ULONG, MPARAM, MPARAM mp2) { return DrawColumnItem(mp2, kFileColumns); }
