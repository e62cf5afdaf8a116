// Positions and sizes in the old platform's coordinates (bottom-up, relative to the parent),
// visibility, enabling, focus, relations and window words.
#include <QApplication>
#include <QPushButton>
#include <QScreen>

#include "widgets.h"

namespace pm {

int DesktopHeight() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 768;
}

void ApplyChildGeometry(Window* w) {
  if (w->widget == nullptr) return;
  const auto& p = w->pos;
  if (w->parent == HWND_DESKTOP) {
    QRect r(p.x, DesktopHeight() - (p.y + p.cy), p.cx, p.cy);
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
  int top = parentHeight - (p.y + p.cy);
  // An entry field is at least as tall as its font's line with its frame; it grows about the
  // middle of its rectangle, as the old platform drew a margin around the text.
  if (w->className == WC_ENTRYFIELD) {
    int needed = w->widget->fontMetrics().height() + ((w->style & ES_MARGIN) ? 6 : 2);
    if (needed > height) {
      top -= (needed - height) / 2;
      height = needed;
    }
  }
  w->widget->setGeometry(p.x, top, p.cx, height);
}

void ReadFrameRect(Window* w) {
  if (w->widget == nullptr || w->parent != HWND_DESKTOP) return;
  QRect g = w->widget->geometry();
  w->pos = {g.x(), DesktopHeight() - (g.y() + g.height()), g.width(), g.height()};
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
  SWP swp{fl, (fl & SWP_SIZE) ? cy : w->pos.cy, (fl & SWP_SIZE) ? cx : w->pos.cx, (fl & SWP_MOVE) ? y : w->pos.y,
          (fl & SWP_MOVE) ? x : w->pos.x, insertBehind, hwnd};
  bool frame = w->parent == HWND_DESKTOP;
  if (frame) Dispatch(hwnd, WM_ADJUSTWINDOWPOS, MPFROMP(&swp), 0);
  if ((w = Find(hwnd)) == nullptr) return FALSE;
  QWidget* widget = w->widget;
  w->applyingPos = true;
  if (frame && (fl & SWP_MINIMIZE)) widget->showMinimized();
  else if (frame && (fl & SWP_RESTORE)) widget->showNormal();
  if (fl & (SWP_SIZE | SWP_MOVE)) {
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

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  return OnWindowThreadResult<HWND>([&]() -> HWND {
    Window* w = Find(hwnd);
    if (w == nullptr) return NULLHANDLE;
    if (cmd == QW_PARENT) return w->parent;
    if (cmd == QW_OWNER) return w->owner;
    return NULLHANDLE;
  });
}

HWND WinWindowFromID(HWND parent, ULONG id) {
  return OnWindowThreadResult<HWND>([&]() -> HWND {
    Window* w = Find(parent);
    if (w == nullptr) return NULLHANDLE;
    if (id == FID_SYSMENU) return w->sysMenu;
    for (HWND child : ChildrenOf(parent))
      if (Window* c = Find(child); c && c->id == id) return child;
    return NULLHANDLE;
  });
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  return index == QWS_ID ? w->id : static_cast<USHORT>(w->words[index]);
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value) {
  return WinSetWindowPtr(hwnd, index, reinterpret_cast<void*>(static_cast<std::uintptr_t>(value)));
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
  return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(WinQueryWindowPtr(hwnd, index)));
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* value) {
  return OnWindowThreadResult<BOOL>([&]() -> BOOL {
    Window* w = Find(hwnd);
    if (w == nullptr) return FALSE;
    w->words[index] = reinterpret_cast<std::uintptr_t>(value);
    return TRUE;
  });
}

void* WinQueryWindowPtr(HWND hwnd, LONG index) {
  return OnWindowThreadResult<void*>([&]() -> void* {
    Window* w = Find(hwnd);
    if (w == nullptr) return nullptr;
    auto it = w->words.find(index);
    return it == w->words.end() ? nullptr : reinterpret_cast<void*>(it->second);
  });
}

const char* PmWindowClass(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->className.c_str() : "";
}

ULONG WinQueryWindowStyle(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->style : 0;
}
