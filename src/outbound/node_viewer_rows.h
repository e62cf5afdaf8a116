// The node viewer's file list rows and their column header: the four fields of an item line in
// cells whose widths are multiples of the list font's average character width. The dialog
// follows that width: a wider font makes the dialog and its list, header, address and status
// line wider.
#pragma once

#include <string_view>

#include "pm/pm.h"

// Cells in characters: Filename, Size, What, After.
inline constexpr int FileColumnWidths[] = {16, 7, 10, 11};
inline constexpr int kViewerRowChars = 44;

// lAveCharWidth of the file list's font as last measured; kept between openings.
extern SHORT ViewerCharWidth;
// kViewerRowChars × ViewerCharWidth as last applied to the dialog's width.
extern SHORT ViewerRowWidth;
// What static 509 did before the viewer took over its painting.
extern PFNWP previousFileHeaderProc;

// The next field of a row, moving text past it; a run of commas is one separator, and an empty
// result means the field is missing.
std::string_view NextRowField(std::string_view& text);
// The part of a path after its last "/" or "\", or the whole path when it has neither.
std::string_view BaseName(std::string_view path);

// Draws the row's cells from the rectangle's left edge; the rectangle is left holding the last.
void DrawFileRow(HPS hps, RECTL* rect, std::string_view text, LONG foreground, LONG background);
// WM_PAINT of static 509.
MRESULT PaintFileHeader(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Static 509's subclass procedure.
MRESULT FileHeaderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Narrows the viewer and its list, header, address and status line by delta (negative: wider).
void FitViewerWidth(SHORT delta);

// Handlers of the viewer's table.
MRESULT MeasureFileRow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT DrawFileItem(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
