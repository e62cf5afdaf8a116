// Test seams on the terminal: keys by their Qt::Key values become the key events the terminal's
// input gives, clicks land where a mouse would click, frames move and change size as a user
// does it from the system menu.
#include <algorithm>

#include "pm/layout_testing.h"
#include "pm/menu_testing.h"
#include "pm/testing.h"
#include "tty_core.h"

namespace pm {
namespace {

constexpr int kQtShift = 0x02000000;
constexpr int kQtControl = 0x04000000;
constexpr int kQtAlt = 0x08000000;

KeyEvent FromQtKey(int qtKey, int modifiers) {
  KeyEvent e;
  e.shift = (modifiers & kQtShift) != 0;
  e.ctrl = (modifiers & kQtControl) != 0;
  e.alt = (modifiers & kQtAlt) != 0;
  switch (qtKey) {
    case 0x01000000:
      e.key = Key::Escape;
      return e;
    case 0x01000001:
      e.key = Key::Tab;
      return e;
    case 0x01000002:
      e.key = Key::Tab;
      e.shift = true;
      return e;
    case 0x01000003:
      e.key = Key::Backspace;
      return e;
    case 0x01000004:
    case 0x01000005:
      e.key = Key::Enter;
      return e;
    case 0x01000006:
      e.key = Key::Insert;
      return e;
    case 0x01000007:
      e.key = Key::Delete;
      return e;
    case 0x01000010:
      e.key = Key::Home;
      return e;
    case 0x01000011:
      e.key = Key::End;
      return e;
    case 0x01000012:
      e.key = Key::Left;
      return e;
    case 0x01000013:
      e.key = Key::Up;
      return e;
    case 0x01000014:
      e.key = Key::Right;
      return e;
    case 0x01000015:
      e.key = Key::Down;
      return e;
    case 0x01000016:
      e.key = Key::PageUp;
      return e;
    case 0x01000017:
      e.key = Key::PageDown;
      return e;
    default:
      break;
  }
  if (qtKey >= 0x01000030 && qtKey <= 0x0100003B) {
    e.key = static_cast<Key>(static_cast<int>(Key::F1) + (qtKey - 0x01000030));
    return e;
  }
  if (qtKey <= 0 || qtKey >= 0x01000000) return e;
  char32_t ch = static_cast<char32_t>(qtKey);
  // Qt names letters by their capitals; without Shift the letter is small.
  if (!e.shift) ch = FoldCase(ch);
  e.key = Key::Char;
  e.ch = ch;
  if (e.ctrl) ch = FoldCase(ch);
  // UTF-8 of the character.
  std::string text;
  if (ch < 0x80) {
    text += static_cast<char>(ch);
  } else if (ch < 0x800) {
    text += static_cast<char>(0xC0 | (ch >> 6));
    text += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    text += static_cast<char>(0xE0 | (ch >> 12));
    text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (ch >> 18));
    text += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (ch & 0x3F));
  }
  e.text = text;
  return e;
}

// A key for this window as a user gives it: with an open menu the menu takes it; otherwise the
// window gets the focus first where it takes it.
void KeyFor(HWND hwnd, const KeyEvent& e) {
  Window* w = Find(hwnd);
  if (w != nullptr && !OverlayOpen()) {
    if (w->parent == HWND_DESKTOP || IsFocusable(w)) SetFocusTo(hwnd);
    else if (Window* frame = FrameOf(w)) SetFocusTo(frame->hwnd);
  }
  HandleKey(e);
}

void Changed(Window* w, ULONG fl) {
  SWP swp{fl, w->pos.cy, w->pos.cx, w->pos.y, w->pos.x, NULLHANDLE, w->hwnd};
  Dispatch(w->hwnd, WM_WINDOWPOSCHANGED, MPFROMP(&swp), 0);
  Invalidate();
}

}  // namespace
}  // namespace pm

using namespace pm;

void PmTypeText(HWND hwnd, const std::string& text) {
  for (const Glyph& g : Glyphs(text)) {
    KeyEvent e;
    e.key = Key::Char;
    e.ch = g.cp;
    e.text = g.bytes;
    if (g.cp == U'\n' || g.cp == U'\r') e = KeyEvent{Key::Enter};
    KeyFor(hwnd, e);
  }
}

void PmPressKey(HWND hwnd, int qtKey, int modifiers) { KeyFor(hwnd, FromQtKey(qtKey, modifiers)); }

void PmPressMenuKey(int qtKey) { HandleKey(FromQtKey(qtKey, 0)); }

void PmCloseOpenMenu() { PmPressMenuKey(0x01000000); }

// A click on the window itself, wherever it lies under other windows, as a test tool's click on
// a widget is.
void PmClick(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  if (w->parent == HWND_DESKTOP) {
    SetFocusTo(hwnd);
    return;
  }
  if (IsFocusable(w)) SetFocusTo(hwnd);
  if ((w = Find(hwnd)) == nullptr || w->control == nullptr) return;
  CellRect r = ScreenRectOf(w);
  MouseEvent e;
  e.col = std::max(0, (r.cols - 1) / 2);
  e.row = std::max(0, (r.rows - 1) / 2);
  e.press = true;
  w->control->Mouse(*w, e);
  if ((w = Find(hwnd)) == nullptr || w->control == nullptr) return;
  e.press = false;
  e.release = true;
  w->control->Mouse(*w, e);
  Invalidate();
}

void PmCloseFromTitleBar(HWND frame) {
  Window* w = Find(frame);
  if (w == nullptr || w->parent != HWND_DESKTOP) return;
  Dispatch(frame, WM_CLOSE, 0, 0);
}

void PmResizeFromOutside(HWND frame, int cx, int cy) {
  Window* w = Find(frame);
  if (w == nullptr || w->parent != HWND_DESKTOP) return;
  LONG top = w->pos.y + w->pos.cy;
  w->pos.cx = std::max<LONG>(cx, w->minCx);
  w->pos.cy = std::max<LONG>(cy, w->minCy);
  w->pos.y = top - w->pos.cy;
  w->placedByTemplate = false;
  KeepOnScreen(w);
  Changed(w, SWP_SIZE);
}

void PmMoveFromOutside(HWND frame, int x, int y) {
  Window* w = Find(frame);
  if (w == nullptr || w->parent != HWND_DESKTOP) return;
  // Where the user put it: partly off the screen too, as a window manager allows.
  w->pos.x = x;
  w->pos.y = y;
  w->placedByTemplate = false;
  Changed(w, SWP_MOVE);
}

// Layout probes, in pixels from the frame's top left (its content; the title row and border
// lie outside it as a window manager's do).
PmBox PmFrameClient(HWND frame) {
  Window* w = Find(frame);
  if (w == nullptr) return {};
  return PmBox{0, 0, static_cast<int>(w->pos.cx), static_cast<int>(w->pos.cy)};
}

std::vector<PmControlLayout> PmFrameLayout(HWND frame) {
  std::vector<PmControlLayout> out;
  Window* f = Find(frame);
  if (f == nullptr) return out;
  CellRect content = ScreenRectOf(f);
  for (HWND child : ChildrenOf(frame)) {
    Window* c = Find(child);
    if (c == nullptr || !c->visible) continue;
    CellRect r = ScreenRectOf(c);
    PmControlLayout l;
    l.hwnd = child;
    l.id = c->id;
    l.className = c->className;
    l.style = c->style;
    char text[512] = {};
    WinQueryWindowText(child, sizeof text, text);
    l.text = WithoutMnemonic(text);
    l.box = PmBox{ColsToPx(r.col - content.col), RowsToPx(r.row - content.row), ColsToPx(r.cols), RowsToPx(r.rows)};
    l.textArea = l.box;
    l.textWidth = ColsToPx(TextColumns(l.text));
    l.textHeight = kCellCy;
    out.push_back(std::move(l));
  }
  return out;
}

PmBox PmFrameOnDesktop(HWND frame) {
  Window* w = Find(frame);
  if (w == nullptr) return {};
  CellRect outer = FrameOuterRect(w);
  return PmBox{ColsToPx(outer.col), RowsToPx(outer.row), ColsToPx(outer.cols), RowsToPx(outer.rows)};
}

PmBox PmScreenArea(HWND) { return PmBox{0, 0, ColsToPx(ScreenCols()), RowsToPx(ScreenRows())}; }

void PmDialogUnitCell(int* cx, int* cy) {
  if (cx) *cx = kCellCx;
  if (cy) *cy = kCellCy;
}

// The terminal's cell is the only font there is.
void PmSetDesktopFont(const std::string&) {}
