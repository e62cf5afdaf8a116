// Presentation spaces and text drawing. Inside a paint of the window the space draws into it;
// elsewhere it answers metrics and asks the window to repaint.
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include "drawing.h"
#include "widgets.h"

namespace pm {

// Flips a bottom-up rectangle into Qt's top-down one, with yTop as the edge just above the first
// row. With a height of 100, yBottom 10 and yTop 30 give y = 70 and 20 rows, 70 to 89.
QRect ToQtRect(const PresentationSpace* ps, const RECTL& r) {
  return QRect(r.xLeft, ps->height - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

namespace {

// The caller owns the space and gives it back through WinReleasePS. Font, height and background
// are taken once here, so a space held across a resize would flip y with the old height.
PresentationSpace* NewSpace(Window* w) {
  auto* ps = new PresentationSpace;
  ps->hwnd = w->hwnd;
  ps->widget = w->widget;
  ps->font = w->widget ? w->widget->font() : QApplication::font();
  ps->height = w->widget ? w->widget->height() : 0;
  QPalette palette = w->widget ? w->widget->palette() : QApplication::palette();
  ps->background = palette.color(QPalette::Window);
  PaintFrame* paint = CurrentPaint();
  // Qt lets a painter open on a widget only during that widget's own paint event. In every other
  // case the painter stays null, and the space still answers metrics and text extents.
  if (paint != nullptr && paint->widget == w->widget) {
    ps->ownPainter = std::make_unique<QPainter>(w->widget);
    ps->painter = ps->ownPainter.get();
    ps->painter->setFont(ps->font);
  }
  return ps;
}

}  // namespace
}  // namespace pm

using namespace pm;

HPS WinGetPS(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? NewSpace(w) : nullptr;
}

// Deleting the space also ends the painter it owns, so a space from inside a paint has to be
// released before that paint returns. A null handle is harmless and still gives TRUE.
BOOL WinReleasePS(HPS hps) {
  delete hps;
  return TRUE;
}

// The update rectangle is the whole window, not just the part that needs repainting. For an
// unknown window the result is null and the rectangle is left as it was.
HPS WinBeginPaint(HWND hwnd, HPS, RECTL* update) {
  Window* w = Find(hwnd);
  if (w == nullptr) return nullptr;
  PresentationSpace* ps = NewSpace(w);
  if (update) *update = RECTL{0, 0, w->widget ? w->widget->width() : 0, ps->height};
  // A paint asked for outside the window's own paint happens later, in the window's paint.
  if (ps->painter == nullptr && w->widget) w->widget->update();
  return ps;
}

BOOL WinEndPaint(HPS hps) { return WinReleasePS(hps); }

// Needs only the space's font, so it works without a painter.
BOOL GpiQueryFontMetrics(HPS hps, LONG, FONTMETRICS* metrics) {
  if (hps == nullptr || metrics == nullptr) return FALSE;
  QFontMetrics fm(hps->font);
  *metrics = FONTMETRICS{};
  std::string family = ToUtf8(hps->font.family());
  CopyText(family, metrics->szFamilyname, sizeof metrics->szFamilyname);
  CopyText(family, metrics->szFacename, sizeof metrics->szFacename);
  metrics->lMaxAscender = fm.ascent();
  metrics->lMaxDescender = fm.descent();
  metrics->lMaxBaselineExt = fm.height();
  metrics->lAveCharWidth = fm.averageCharWidth();
  metrics->lMaxCharInc = fm.maxWidth();
  metrics->lEmHeight = fm.height();
  return TRUE;
}

// A negative count means the text ends at its zero byte. The result is the length in bytes, not in
// characters, and is the same whether or not there is a painter to draw with.
LONG WinDrawText(HPS hps, LONG cchText, const char* text, RECTL* rect, LONG foreground, LONG background, ULONG flags) {
  if (hps == nullptr || text == nullptr || rect == nullptr) return 0;
  LONG length = cchText < 0 ? static_cast<LONG>(std::strlen(text)) : cchText;
  std::string piece(text, static_cast<std::size_t>(length));
  Window* w = Find(hps->hwnd);
  QColor bg = ColourOf(w, background, hps->background);
  // The background has to be resolved first, because the foreground's lookup is handed it in place
  // of the space's own.
  QColor fg = ColourOf(w, foreground, bg);
  QRect r = ToQtRect(hps, *rect);
  int align = Qt::AlignLeft;
  if (flags & DT_CENTER) align = Qt::AlignHCenter;
  // DT_RIGHT wins when DT_CENTER is set too, whereas DT_VCENTER wins over DT_BOTTOM.
  if (flags & DT_RIGHT) align = Qt::AlignRight;
  if (flags & DT_VCENTER) align |= Qt::AlignVCenter;
  else if (flags & DT_BOTTOM) align |= Qt::AlignBottom;
  else align |= Qt::AlignTop;
  QString shown = (flags & DT_MNEMONIC) ? FromMnemonic(piece.c_str()) : FromUtf8(piece);
  if (flags & DT_MNEMONIC) align |= Qt::TextShowMnemonic;
  // Measures without drawing and overwrites the caller's rectangle, flipped back to bottom-up.
  // With a height of 100, an extent 15 high whose top is 20 gives yTop 80 and yBottom 65.
  if (flags & DT_QUERYEXTENT) {
    QRect extent = QFontMetrics(hps->font).boundingRect(r, align, shown);
    rect->xLeft = extent.left();
    rect->xRight = extent.left() + extent.width();
    rect->yTop = hps->height - extent.top();
    rect->yBottom = rect->yTop - extent.height();
    return length;
  }
  if (hps->painter == nullptr) return length;
  if (flags & DT_ERASERECT) hps->painter->fillRect(r, bg);
  hps->painter->setFont(hps->font);
  hps->painter->setPen(fg);
  hps->painter->drawText(r, align, shown);
  return length;
}

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG colour) {
  if (hps == nullptr || rect == nullptr) return FALSE;
  if (hps->painter) hps->painter->fillRect(ToQtRect(hps, *rect), ColourOf(Find(hps->hwnd), colour, hps->background));
  return TRUE;
}

// Paints four strips inside the rectangle, cx wide at the sides and cy high at top and bottom.
// DB_DEPRESSED wins over DB_RAISED, and with neither flag all four take the foreground colour.
BOOL WinDrawBorder(HPS hps, const RECTL* rect, LONG cx, LONG cy, LONG foreground, LONG background, ULONG flags) {
  if (hps == nullptr || rect == nullptr) return FALSE;
  if (hps->painter == nullptr) return TRUE;
  Window* w = Find(hps->hwnd);
  QRect r = ToQtRect(hps, *rect);
  QPalette palette = w && w->widget ? w->widget->palette() : QApplication::palette();
  QColor dark = palette.color(QPalette::Dark);
  QColor light = palette.color(QPalette::Light);
  QColor topLeft = (flags & DB_DEPRESSED) ? dark
                   : (flags & DB_RAISED)  ? light
                                          : ColourOf(w, foreground, hps->background);
  QColor bottomRight = (flags & DB_DEPRESSED) ? light
                       : (flags & DB_RAISED)  ? dark
                                              : ColourOf(w, foreground, hps->background);
  QPainter& p = *hps->painter;
  p.fillRect(QRect(r.left(), r.top(), r.width(), cy), topLeft);
  p.fillRect(QRect(r.left(), r.top(), cx, r.height()), topLeft);
  // QRect's bottom() is the last row inside, hence the + 1: with bottom() 29 and cy 2 the strip
  // covers rows 28 and 29. Drawn after the top and left strips, this colour takes the corners they
  // share.
  p.fillRect(QRect(r.left(), r.bottom() - cy + 1, r.width(), cy), bottomRight);
  p.fillRect(QRect(r.right() - cx + 1, r.top(), cx, r.height()), bottomRight);
  (void)background;
  return TRUE;
}
