#include "outbound/column_rows.h"

#include <algorithm>
#include <string>

#include "base/window_helpers.h"

namespace {

constexpr LONG kHeaderForeground = SYSCLR_OUTPUTTEXT;
constexpr LONG kHeaderBackground = SYSCLR_DIALOGBACKGROUND;
constexpr LONG kSelectedForeground = SYSCLR_HILITEFOREGROUND;
constexpr LONG kSelectedBackground = SYSCLR_HILITEBACKGROUND;
constexpr LONG kRowBackground = SYSCLR_ENTRYFIELD;

// Erases from the last cell to the right edge; a rectangle the cells overran is left alone.
void EraseRestOfRow(HPS hps, const RECTL& lastCell, LONG right, LONG foreground, LONG background) {
  RECTL rest = lastCell;
  rest.xLeft = lastCell.xRight;
  rest.xRight = right;
  if (rest.xLeft < rest.xRight) WinDrawText(hps, 1, " ", &rest, foreground, background, DT_CENTER | DT_ERASERECT);
}

void DrawRow(HPS hps, const ColumnList& columns, const RECTL& line, std::string_view text, LONG foreground,
             LONG background) {
  RECTL rect = line;
  columns.drawColumns(hps, &rect, text, foreground, background);
  EraseRestOfRow(hps, rect, line.xRight, foreground, background);
}

}  // namespace

RECTL NextColumnCell(const RECTL& previous, int width, SHORT charWidth) {
  RECTL cell = previous;
  cell.xLeft = previous.xRight;
  cell.xRight = cell.xLeft + LONG{charWidth} * width;
  return cell;
}

void DrawColumnCell(HPS hps, RECTL* cell, std::string_view text, LONG foreground, LONG background, ULONG align) {
  WinDrawText(hps, static_cast<LONG>(text.size()), text.data(), cell, foreground, background,
              align | DT_BOTTOM | DT_ERASERECT);
}

void PaintColumnHeader(HPS hps, HWND header, const ColumnList& columns, std::string_view titles) {
  RECTL whole;
  WinQueryWindowRect(header, &whole);
  DrawRow(hps, columns, whole, titles, kHeaderForeground, kHeaderBackground);
}

MRESULT MeasureColumnRows(HWND dialog, const ColumnList& columns, bool fitDialog) {
  HWND list = WinWindowFromID(dialog, columns.listId);
  FONTMETRICS metrics;
  HPS hps = WinGetPS(list);
  GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
  WinReleasePS(hps);
  SHORT previousWidth = *columns.charWidth;
  *columns.charWidth = static_cast<SHORT>(metrics.lAveCharWidth);
  if (*columns.charWidth != previousWidth) {
    // While the dialog is still being built only the fonts follow; its initialisation sets
    // the configured font, and that measuring fits the width.
    CopyFont(list, WinWindowFromID(dialog, columns.headerId));
    CopyFont(list, WinWindowFromID(dialog, kStatusLineId));
    auto rowWidth = static_cast<SHORT>(columns.rowChars * *columns.charWidth);
    if (fitDialog) columns.fitWidth(static_cast<SHORT>(*columns.rowWidth - rowWidth));
    *columns.rowWidth = rowWidth;
  }
  // A list narrower than its rows (a template laid out for a narrower font, or a screen of
  // whole character cells) widens to them.
  RECTL shown;
  if (fitDialog && WinQueryWindowRect(list, &shown) && shown.xRight - shown.xLeft < *columns.rowWidth)
    columns.fitWidth(static_cast<SHORT>(shown.xRight - shown.xLeft - *columns.rowWidth));
  return MRFROM2SHORT(static_cast<USHORT>(metrics.lMaxBaselineExt), 0);
}

MRESULT DrawColumnItem(MPARAM mp2, const ColumnList& columns) {
  auto* item = PVOIDFROMMP<OWNERITEM>(mp2);
  // The whole item line: a long field must not push the others out of the row.
  std::string text(static_cast<std::size_t>(columns.lineSize), '\0');
  WinSendMsg(item->hwnd, LM_QUERYITEMTEXT,
             MPFROM2SHORT(static_cast<USHORT>(item->idItem), static_cast<USHORT>(columns.lineSize)),
             MPFROMP(text.data()));
  text.resize(std::min(text.find('\0'), text.size()));
  bool selected = item->fsState != 0;
  LONG foreground = selected ? kSelectedForeground : columns.foreground(text);
  LONG background = selected ? kSelectedBackground : kRowBackground;
  DrawRow(item->hps, columns, item->rclItem, text, foreground, background);
  // The line is drawn as selected already: the list adds no highlight of its own.
  item->fsState = 0;
  item->fsStateOld = 0;
  return TRUE;
}
