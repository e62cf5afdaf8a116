// Owner-drawn list rows laid out as columns, and the static above the list that shows the
// column titles the same way. Cell widths are multiples of the list font's average character
// width, and the dialog follows that width: a wider font makes the dialog and the controls that
// share the row's width wider. The outbound list and the node viewer's file list are drawn
// this way. Main thread only.
#pragma once

#include <string_view>

#include "pm/pm.h"

// Draws a row's cells from the rectangle's left edge over its full height; on return the
// rectangle holds the last cell.
using DrawColumnsProc = void (*)(HPS hps, RECTL* rect, std::string_view text, LONG foreground, LONG background);

// One column list in its dialog.
struct ColumnList {
  ULONG listId;
  ULONG headerId;
  // A row's width in average character widths.
  SHORT rowChars;
  // lAveCharWidth of the list's font as last measured.
  SHORT* charWidth;
  // rowChars × *charWidth as last applied to the dialog's width.
  SHORT* rowWidth;
  // The longest item text, its terminating zero included.
  int lineSize;
  DrawColumnsProc drawColumns;
  // Text colour of a row that is not selected.
  LONG (*foreground)(std::string_view line);
  // Narrows (a negative delta widens) the dialog and the controls that share the row's width.
  void (*fitWidth)(SHORT delta);
};

// The cell of the given width in characters right of the previous one.
RECTL NextColumnCell(const RECTL& previous, int width, SHORT charWidth);
// Draws one cell's text at the cell's bottom, erasing the cell first; align is DT_LEFT or DT_CENTER.
void DrawColumnCell(HPS hps, RECTL* cell, std::string_view text, LONG foreground, LONG background, ULONG align);

// WM_PAINT of the column header: the titles (a row of their own) and the rest of the header
// erased, in the dialog's colours.
void PaintColumnHeader(HPS hps, HWND header, const ColumnList& columns, std::string_view titles);

// WM_MEASUREITEM of the dialog: measures the list's font and answers the item height. When the
// average width changed, the header and the status line take the list's font and, once the
// dialog is built (fitDialog), the dialog is fitted to the new row width.
MRESULT MeasureColumnRows(HWND dialog, const ColumnList& columns, bool fitDialog);

// WM_DRAWITEM of the dialog: draws the item's row, in the highlight colours when it is
// selected, and erases the rest of the line. The list adds no highlight of its own.
MRESULT DrawColumnItem(MPARAM mp2, const ColumnList& columns);
