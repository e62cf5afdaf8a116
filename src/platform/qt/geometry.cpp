// Positions and sizes in the old platform's coordinates (bottom-up, relative to the parent),
// visibility, enabling and focus.
#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QScreen>

#include "widgets.h"

namespace pm {

int DesktopHeight() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 768;
}

namespace {

// How much of a frame's width shows at least when it reaches past the left or right edge: enough
// to read where its title and status line begin and to grab it.
constexpr int kShownWidth = 100;

// The window manager's title bar and borders around a frame: the frame's own once it has been
// mapped, before that those the last mapped frame had.
QMargins Decorations(const QWidget* widget) {
  static QMargins known;
  QRect inner = widget->geometry();
  QRect outer = widget->frameGeometry();
  if (outer != inner && outer.contains(inner)) {
    known = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
  }
  return known;
}

}  // namespace

// A frame shows its title bar and its status line: the top of its title bar is not above the
// screen's free area, its client's bottom not below it, and at least kShownWidth of it is on the
// screen across. A frame that breaks this moves just enough; one that stands on no screen (a
// position stored for a screen that is gone) moves onto one whole. With `wholly` (a frame still
// where its template put it) the whole frame with its borders goes on the screen. A frame taller
// than the screen keeps its title bar on it.
QRect OnScreen(QRect r, const QWidget* widget, bool wholly) {
  QMargins decorations = Decorations(widget);
  QRect outer = r.marginsAdded(decorations);
  QScreen* screen = QGuiApplication::screenAt(outer.center());
  bool lost = screen == nullptr;
  if (screen == nullptr) screen = QGuiApplication::screenAt(outer.topLeft());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return r;
  QRect area = screen->availableGeometry();
  bool whole = wholly || lost;

  int top = outer.top();
  int lowest = whole ? outer.bottom() : r.bottom();
  if (lowest > area.bottom()) top -= lowest - area.bottom();
  top = std::max(top, area.top());

  int left = outer.left();
  int shown = whole ? outer.width() : std::min(outer.width(), kShownWidth);
  bool pastLeft = outer.left() + outer.width() - shown < area.left();
  bool pastRight = outer.left() + shown - 1 > area.right();
  // Too little showed across: the frame comes onto the screen whole where it fits.
  if (pastLeft || pastRight) left = std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width()));
  return r.translated(left - outer.left(), top - outer.top());
}

// Texts are drawn in the template's fonts, which can need a little more than the rectangle a
// template gives in units of the system font. A control then grows just enough, away from the
// side its text is aligned to (about its middle otherwise), so that its whole text shows:
// an entry field's line with its frame, as the old platform drew a margin around the text;
// a label's text; a button's text with the style's margins.
QRect FitText(Window* w, QRect r) {
  QWidget* widget = w->widget;
  QFontMetrics metrics = widget->fontMetrics();
  QSize need(0, 0);
  bool label = false;
  if (w->className == WC_ENTRYFIELD) {
    // The style's frame and the pixel QLineEdit keeps above and below its text.
    int frame =
        (w->style & ES_MARGIN) ? widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget) : 0;
    need.setHeight(metrics.height() + 2 * frame + 2);
  } else if (w->className == WC_STATIC && (w->style & 0x7F) == SS_TEXT) {
    auto* text = qobject_cast<QLabel*>(widget);
    if (text == nullptr || text->text().isEmpty()) return r;
    label = true;
    need =
        QSize(metrics.horizontalAdvance(text->text()) + 2 * text->margin() + 2 * text->frameWidth(), metrics.height());
  } else if (w->className == WC_BUTTON) {
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (button == nullptr || button->text().isEmpty()) return r;
    need = widget->sizeHint();
    // A push button's hint carries the style's preferred minimum width: only the text counts.
    if (qobject_cast<QPushButton*>(widget)) {
      QString shown = button->text();
      shown.remove(QLatin1Char('&'));
      need.setWidth(std::min(need.width(), metrics.horizontalAdvance(shown) +
                                               2 * widget->style()->pixelMetric(QStyle::PM_ButtonMargin) + 4));
      need.setHeight(std::min(need.height(), metrics.height() + 8));
    } else {
      // A radio button or check box needs its line, not the style's spacing around it.
      need.setHeight(std::min(need.height(), metrics.height() + 2));
    }
  } else {
    return r;
  }
  if (need.width() > r.width()) {
    int extra = need.width() - r.width();
    if (label && (w->style & DT_RIGHT)) r.setLeft(r.left() - extra);
    else if (label && !(w->style & DT_CENTER)) r.setRight(r.right() + extra);
    else r.adjust(-extra / 2, 0, extra - extra / 2, 0);
  }
  if (need.height() > r.height()) {
    int extra = need.height() - r.height();
    if (label && (w->style & DT_BOTTOM)) r.setTop(r.top() - extra);
    else if (label && !(w->style & DT_VCENTER)) r.setBottom(r.bottom() + extra);
    else r.adjust(0, -(extra / 2), 0, extra - extra / 2);
  }
  return r;
}

void ApplyChildGeometry(Window* w) {
  if (w->widget == nullptr) return;
  const auto& p = w->pos;
  if (w->parent == HWND_DESKTOP) {
    QRect r = OnScreen(QRect(p.x, DesktopHeight() - (p.y + p.cy), p.cx, p.cy), w->widget, w->placedByTemplate);
    if (w->widget->minimumSize() == w->widget->maximumSize()) w->widget->setFixedSize(r.size());
    w->widget->setGeometry(r);
    return;
  }
  QWidget* parent = w->widget->parentWidget();
  int parentHeight = parent ? parent->height() : 0;
  // A drop-down box's rectangle holds its list as well; the entry field stands at its top.
  int height = p.cy;
  if (w->className == WC_COMBOBOX) {
    Window* frame = FrameOf(w);
    int entryHeight = (frame && frame->cyChar) ? frame->cyChar * 12 / 8 : w->widget->sizeHint().height();
    height = std::min<int>(p.cy, std::min(entryHeight, w->widget->sizeHint().height()));
  }
  QRect r(p.x, parentHeight - (p.y + p.cy), p.cx, height);
  if (w->className != WC_COMBOBOX) r = FitText(w, r);
  w->widget->setGeometry(r);
}

void ReadFrameRect(Window* w) {
  if (w->widget == nullptr || w->parent != HWND_DESKTOP) return;
  QRect g = w->widget->geometry();
  w->pos = {g.x(), DesktopHeight() - (g.y() + g.height()), g.width(), g.height()};
}

void KeepOnScreen(Window* w) {
  if (w->widget == nullptr || w->parent != HWND_DESKTOP) return;
  QRect now = w->widget->geometry();
  QRect r = OnScreen(now, w->widget, w->placedByTemplate);
  if (r != now) w->widget->setGeometry(r);
  ReadFrameRect(w);
}

void FrameMovedOutside(Window* w) {
  // The user (or the window manager) put it there: from now on it stays where it was put, as
  // far as its title bar and status line show.
  if (w->widget && w->widget->isVisible() && !w->widget->isMinimized()) w->placedByTemplate = false;
}

namespace {
QPointer<QWidget> focusWanted;  // the frame the program last gave the focus
constexpr const char* kRestoredAt = "pm.restoredAt";
constexpr qint64 kLateActivationMs = 2000;
}  // namespace

void FrameActivated(QWidget* frame) {
  // A frame the program restored can come up, and the window manager give it the focus, after
  // the program has already given the focus to another frame (Show all from a log window): that
  // other frame gets it back.
  qint64 restoredAt = frame->property(kRestoredAt).toLongLong();
  frame->setProperty(kRestoredAt, QVariant());
  if (restoredAt == 0 || QDateTime::currentMSecsSinceEpoch() - restoredAt > kLateActivationMs) return;
  QWidget* wanted = focusWanted;
  if (wanted == nullptr || wanted == frame || !wanted->isVisible() || wanted->isMinimized()) return;
  wanted->raise();
  wanted->activateWindow();
}

void RelayoutChildren(Window* parent) {
  for (HWND child : ChildrenOf(parent->hwnd))
    if (Window* c = Find(child)) ApplyChildGeometry(c);
}

Window* FrameOf(Window* w) {
  while (w != nullptr && w->parent != HWND_DESKTOP) w = Find(w->parent);
  return w;
}

HWND DefaultButton(HWND frame) {
  for (HWND child : ChildrenOf(frame)) {
    Window* c = Find(child);
    if (c && c->className == WC_BUTTON && (c->style & 0x0F) == BS_PUSHBUTTON && (c->style & BS_DEFAULT)) return child;
  }
  return NULLHANDLE;
}

void PressDefaultButton(HWND frame) {
  Window* button = Find(DefaultButton(frame));
  if (button == nullptr || button->widget == nullptr || !button->widget->isEnabled()) return;
  Dispatch(button->owner, WM_COMMAND, MPFROMSHORT(button->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

}  // namespace pm

using namespace pm;

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp) {
  return OnWindowThreadResult<BOOL>([&]() -> BOOL {
    Window* w = Find(hwnd);
    if (w == nullptr || swp == nullptr) return FALSE;
    ReadFrameRect(w);
    ULONG fl = 0;
    if (w->widget && w->widget->isVisible()) fl |= SWP_SHOW;
    if (w->widget && w->widget->isMinimized()) fl |= SWP_MINIMIZE;
    *swp = SWP{fl, w->pos.cy, w->pos.cx, w->pos.y, w->pos.x, NULLHANDLE, hwnd};
    return TRUE;
  });
}

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->widget == nullptr) return FALSE;
  ReadFrameRect(w);
  SWP swp{fl,
          (fl & SWP_SIZE) ? cy : w->pos.cy,
          (fl & SWP_SIZE) ? cx : w->pos.cx,
          (fl & SWP_MOVE) ? y : w->pos.y,
          (fl & SWP_MOVE) ? x : w->pos.x,
          insertBehind,
          hwnd};
  bool frame = w->parent == HWND_DESKTOP;
  if (frame) Dispatch(hwnd, WM_ADJUSTWINDOWPOS, MPFROMP(&swp), 0);
  if ((w = Find(hwnd)) == nullptr) return FALSE;
  QWidget* widget = w->widget;
  w->applyingPos = true;
  if (frame && (fl & SWP_RESTORE) && widget->isMinimized())
    widget->setProperty(kRestoredAt, QDateTime::currentMSecsSinceEpoch());
  if (frame && (fl & SWP_MINIMIZE)) widget->showMinimized();
  else if (frame && (fl & SWP_RESTORE)) widget->showNormal();
  if (fl & (SWP_SIZE | SWP_MOVE)) {
    if (frame && (fl & SWP_MOVE)) w->placedByTemplate = false;
    w->pos = {swp.x, swp.y, swp.cx, swp.cy};
    ApplyChildGeometry(w);
    RelayoutChildren(w);
  }
  if ((fl & SWP_SHOW) && !(frame && (fl & SWP_MINIMIZE))) widget->show();
  if (fl & SWP_HIDE) widget->hide();
  if (frame && ((fl & SWP_ACTIVATE) || ((fl & SWP_ZORDER) && insertBehind == HWND_TOP))) {
    widget->raise();
    widget->activateWindow();
  }
  w->applyingPos = false;
  // Show all restores windows that may have been put off the screen meanwhile.
  if (frame && (fl & SWP_RESTORE)) KeepOnScreen(w);
  if (frame) {
    ReadFrameRect(w);
    SWP changed{fl, w->pos.cy, w->pos.cx, w->pos.y, w->pos.x, insertBehind, hwnd};
    Dispatch(hwnd, WM_WINDOWPOSCHANGED, MPFROMP(&changed), 0);
  }
  return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->widget == nullptr || rect == nullptr) return FALSE;
  *rect = RECTL{0, 0, w->widget->width(), w->widget->height()};
  return TRUE;
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->widget == nullptr) return FALSE;
  if (auto* list = dynamic_cast<ListBox*>(w->widget.data())) list->EndPaintHold();
  w->widget->setUpdatesEnabled(enable != FALSE);
  return TRUE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->widget == nullptr) return FALSE;
  w->widget->setEnabled(enable != FALSE);
  return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return (w && w->widget && w->widget->isEnabled()) ? TRUE : FALSE;
}

BOOL WinShowWindow(HWND hwnd, BOOL show) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->widget == nullptr) return FALSE;
  w->widget->setVisible(show != FALSE);
  return TRUE;
}

BOOL WinIsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  return (w && w->widget && w->widget->isVisible()) ? TRUE : FALSE;
}

BOOL WinSetFocus(HWND, HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->widget == nullptr) return FALSE;
  QWidget* window = w->widget->window();
  focusWanted = window;
  window->raise();
  window->activateWindow();
  if (w->parent != HWND_DESKTOP) w->widget->setFocus(Qt::OtherFocusReason);
  return TRUE;
}

HWND WinQueryFocus(HWND) { return HandleOf(QApplication::focusWidget()); }
HWND WinQueryActiveWindow(HWND) { return HandleOf(QApplication::activeWindow()); }

BOOL WinInvalidateRect(HWND hwnd, const RECTL*, BOOL) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->widget == nullptr) return FALSE;
  w->widget->update();
  return TRUE;
}
