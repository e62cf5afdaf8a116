// Presentation spaces on a terminal. Inside a window's paint a space draws into the window's
// cells; elsewhere it answers metrics and asks for the window to be drawn again. A character
// cell is 8 by 16 pixels, so the pixel rectangles of the program's drawing become cells.
#include <cstring>

#include "tty_controls.h"

namespace pm {
namespace {

PresentationSpace* NewSpace(Window* w) {
  auto* ps = new PresentationSpace;
  ps->hwnd = w->hwnd;
  ps->heightPx = w->pos.cy;
  ps->background = BackgroundOf(w);
  if (Canvas* canvas = PaintCanvas(w->hwnd)) {
    ps->canvas = *canvas;
    ps->drawing = true;
    ps->heightPx = canvas->HeightPx();
  }
  return ps;
}

// A fill thinner than half a cell is a line drawn across the cells it passes (a groove, an
// underline); anything thicker fills its cells.
bool ThinAcross(const RECTL& r) { return r.yTop - r.yBottom < kCellCy / 2 && r.xRight - r.xLeft >= kCellCx; }
bool ThinDown(const RECTL& r) { return r.xRight - r.xLeft < kCellCx / 2 && r.yTop - r.yBottom >= kCellCy; }

void Line(Canvas& canvas, const CellRect& cells, bool across, Rgb fg, Rgb bg) {
  if (across) {
    std::string line;
    for (int c = 0; c < cells.cols; ++c) line += "─";
    canvas.Put(cells.col, cells.row, line, fg, bg);
    return;
  }
  for (int r = 0; r < cells.rows; ++r) canvas.Put(cells.col, cells.row + r, "│", fg, bg);
}

}  // namespace

std::unique_ptr<PresentationSpace> SpaceOn(HWND hwnd, const Canvas& canvas) {
  auto ps = std::make_unique<PresentationSpace>();
  ps->hwnd = hwnd;
  ps->canvas = canvas;
  ps->drawing = true;
  ps->heightPx = canvas.HeightPx();
  Window* w = Find(hwnd);
  ps->background =
      w ? (w->className == WC_LISTBOX ? SysColour(SYSCLR_ENTRYFIELD) : BackgroundOf(w)) : SysColour(SYSCLR_WINDOW);
  return ps;
}

}  // namespace pm

using namespace pm;

HPS WinGetPS(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? NewSpace(w) : nullptr;
}

BOOL WinReleasePS(HPS hps) {
  delete hps;
  return TRUE;
}

HPS WinBeginPaint(HWND hwnd, HPS, RECTL* update) {
  Window* w = Find(hwnd);
  if (w == nullptr) return nullptr;
  PresentationSpace* ps = NewSpace(w);
  if (update) *update = RECTL{0, 0, w->pos.cx, w->pos.cy};
  // A paint asked for outside the window's own paint happens in the next pass.
  if (!ps->drawing) Invalidate();
  return ps;
}

BOOL WinEndPaint(HPS hps) { return WinReleasePS(hps); }

BOOL GpiQueryFontMetrics(HPS hps, LONG, FONTMETRICS* metrics) {
  if (hps == nullptr || metrics == nullptr) return FALSE;
  *metrics = FONTMETRICS{};
  CopyText("Terminal", metrics->szFamilyname, sizeof metrics->szFamilyname);
  CopyText("Terminal", metrics->szFacename, sizeof metrics->szFacename);
  metrics->lMaxAscender = 12;
  metrics->lMaxDescender = 4;
  metrics->lMaxBaselineExt = kCellCy;
  metrics->lAveCharWidth = kCellCx;
  metrics->lMaxCharInc = 2 * kCellCx;  // a wide character
  metrics->lEmHeight = kCellCy;
  return TRUE;
}

LONG WinDrawText(HPS hps, LONG cchText, const char* text, RECTL* rect, LONG foreground, LONG background, ULONG flags) {
  if (hps == nullptr || text == nullptr || rect == nullptr) return 0;
  LONG length = cchText < 0 ? static_cast<LONG>(std::strlen(text)) : cchText;
  std::string piece(text, static_cast<std::size_t>(length));
  std::string shown = (flags & DT_MNEMONIC) ? WithoutMnemonic(piece) : piece;
  int textCols = TextColumns(shown);
  Window* w = Find(hps->hwnd);
  if (flags & DT_QUERYEXTENT) {
    // The text's cells, placed in the rectangle as the flags say.
    LONG width = ColsToPx(textCols);
    LONG left = rect->xLeft;
    if (flags & DT_CENTER) left = (rect->xLeft + rect->xRight - width) / 2;
    else if (flags & DT_RIGHT) left = rect->xRight - width;
    LONG bottom = rect->yTop - kCellCy;
    if (flags & DT_VCENTER) bottom = (rect->yBottom + rect->yTop - kCellCy) / 2;
    else if (flags & DT_BOTTOM) bottom = rect->yBottom;
    *rect = RECTL{left, bottom, left + width, bottom + kCellCy};
    return length;
  }
  if (!hps->drawing) return length;
  Rgb bg = ColourOf(w, background, hps->background);
  Rgb fg = ColourOf(w, foreground, bg);
  CellRect cells = hps->canvas.FromPixels(*rect);
  if (cells.Empty()) return length;
  if (flags & DT_ERASERECT) hps->canvas.Fill(cells, bg, fg);
  Canvas area = hps->canvas.Sub(cells, RowsToPx(cells.rows));
  int col = 0;
  // An odd space left over goes to the left, so that centred columns keep apart.
  if (flags & DT_CENTER) col = (cells.cols - textCols + 1) / 2;
  else if (flags & DT_RIGHT) col = cells.cols - textCols;
  col = std::max(col, 0);
  int row = 0;
  if (flags & DT_VCENTER) row = (cells.rows - 1) / 2;
  else if (flags & DT_BOTTOM) row = cells.rows - 1;
  // What does not fit is cut at the right, whole characters only.
  if (textCols > cells.cols) shown = FitColumns(shown, cells.cols);
  if (flags & DT_MNEMONIC && shown.size() == WithoutMnemonic(piece).size())
    PutMnemonicText(area, col, row, piece, fg, bg);
  else area.Put(col, row, shown, fg, bg);
  return length;
}

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG colour) {
  if (hps == nullptr || rect == nullptr) return FALSE;
  if (!hps->drawing) return TRUE;
  Rgb rgb = ColourOf(Find(hps->hwnd), colour, hps->background);
  CellRect cells = hps->canvas.FromPixels(*rect);
  if (cells.Empty()) return TRUE;
  if (rgb != hps->background && (ThinAcross(*rect) || ThinDown(*rect))) {
    // A groove's dark and light lines fall into one row of cells: the dark one stands for both.
    if (colour == SYSCLR_BUTTONLIGHT) return TRUE;
    // On the space's background, the line takes the colour.
    Line(hps->canvas, cells, ThinAcross(*rect), rgb, hps->background);
    return TRUE;
  }
  hps->canvas.Fill(cells, rgb, rgb);
  return TRUE;
}

BOOL WinDrawBorder(HPS hps, const RECTL* rect, LONG, LONG, LONG foreground, LONG, ULONG flags) {
  if (hps == nullptr || rect == nullptr) return FALSE;
  if (!hps->drawing) return TRUE;
  // A border takes whole cells here: only a rectangle of three rows and columns or more gets
  // one, so a one-line text in a sunken frame keeps its row.
  CellRect cells = hps->canvas.FromPixels(*rect);
  if (cells.cols < 3 || cells.rows < 3) return TRUE;
  Window* w = Find(hps->hwnd);
  Rgb fg =
      (flags & (DB_DEPRESSED | DB_RAISED)) ? SysColour(SYSCLR_BUTTONDARK) : ColourOf(w, foreground, hps->background);
  std::string line;
  for (int c = 1; c < cells.cols - 1; ++c) line += "─";
  Canvas& canvas = hps->canvas;
  canvas.Put(cells.col, cells.row, "┌" + line + "┐", fg, hps->background);
  canvas.Put(cells.col, cells.Bottom() - 1, "└" + line + "┘", fg, hps->background);
  for (int r = cells.row + 1; r < cells.Bottom() - 1; ++r) {
    canvas.Put(cells.col, r, "│", fg, hps->background);
    canvas.Put(cells.Right() - 1, r, "│", fg, hps->background);
  }
  return TRUE;
}

ULONG PmColourRgb(HWND hwnd, LONG colour) {
  Window* w = Find(hwnd);
  return ColourOf(w, colour, w ? BackgroundOf(w) : SysColour(SYSCLR_WINDOW)) & 0xFFFFFF;
}
