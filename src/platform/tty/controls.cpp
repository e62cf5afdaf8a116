// What the built-in controls share: the class table, WM_CHAR read back into a key, window texts
// and mnemonics in cells.
#include <cstring>

#include "tty_controls.h"

namespace pm {

// Ties each built-in window class to its window procedure and to the Control object that paints it
// and takes its keys. Class procedures answer their own messages and pass the rest to
// ControlDefault, which sends WM_PAINT and WM_CHAR on to that object and leaves other messages to
// WinDefWindowProc. CharToKey unpacks WM_CHAR first, so a control works on a KeyEvent. Window
// texts go through the two callbacks of WindowParams, because an entry field keeps its text in an
// editor and a button in the window.
MRESULT WindowParams(ULONG msg, MPARAM mp1, const std::function<void(const std::string&)>& set,
                     const std::function<std::string()>& get) {
  auto* params = PVOIDFROMMP<WNDPARAMS>(mp1);
  if (params == nullptr) return FALSE;
  if (msg == WM_SETWINDOWPARAMS) {
    // The length comes from cchText, so the text needs no closing zero; a null pszText empties the
    // control's text.
    if (params->fsStatus & WPM_TEXT) set(params->pszText ? std::string(params->pszText, params->cchText) : "");
    Invalidate();
    return TRUE;
  }
  std::string text = get();
  // With WPM_TEXT, cchText is the buffer's size on the way in and CopyText's result on the way
  // out. WPM_CCHTEXT alone asks for the length in bytes and needs no buffer.
  if (params->fsStatus & WPM_TEXT)
    params->cchText = static_cast<ULONG>(CopyText(text, params->pszText, static_cast<LONG>(params->cchText)));
  else if (params->fsStatus & WPM_CCHTEXT) params->cchText = static_cast<ULONG>(text.size());
  return TRUE;
}

MRESULT ControlDefault(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_PAINT:
      if (Canvas* canvas = PaintCanvas(hwnd); canvas && w->control) w->control->Paint(*w, *canvas);
      return 0;
    case WM_CHAR: {
      KeyEvent e;
      if (w->control == nullptr || !CharToKey(mp1, mp2, &e)) return FALSE;
      return w->control->Key(*w, e) ? TRUE : FALSE;
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

int PutMnemonicText(Canvas& canvas, int col, int row, std::string_view text, Rgb fg, Rgb bg, std::uint8_t attrs) {
  int index = -1;
  MnemonicOf(text, &index);
  std::string shown = WithoutMnemonic(text);
  int used = canvas.Put(col, row, shown, fg, bg, attrs);
  if (index < 0) return used;
  int at = col;
  std::vector<Glyph> glyphs = Glyphs(shown);
  // The index counts characters, not cells: behind glyphs of widths 2 and 1, index 2 underlines at
  // col + 3.
  for (int i = 0; i < index && i < static_cast<int>(glyphs.size()); ++i) at += glyphs[i].width;
  if (index < static_cast<int>(glyphs.size()))
    canvas.Recolour(CellRect{at, row, glyphs[index].width, 1}, fg, bg, attrs | kAttrUnderline);
  return used;
}

Rgb DisabledText() { return 0x808080; }

CellRect CellsOf(const Window& w) {
  Window* parent = Find(w.parent);
  // Pixel positions count up from the parent's bottom edge and rows count down from the top, so
  // the conversion needs the parent's height.
  LONG height = parent && w.parent != HWND_DESKTOP ? parent->pos.cy : DesktopHeightPx();
  return PixelsToCells(w.pos.x, w.pos.y, w.pos.cx, w.pos.cy, height);
}

PFNWP BuiltInClassProc(const std::string& name) {
  if (name == WC_BUTTON) return ButtonProc;
  if (name == WC_STATIC) return StaticProc;
  if (name == WC_ENTRYFIELD) return EntryFieldProc;
  if (name == WC_LISTBOX) return ListBoxProc;
  if (name == WC_COMBOBOX) return ComboBoxProc;
  return nullptr;
}

std::unique_ptr<Control> MakeControl(Window& w) {
  // The class names here must match those of BuiltInClassProc: a class procedure finds its object
  // through ControlOf.
  if (w.className == WC_BUTTON) return MakeButton(w);
  if (w.className == WC_STATIC) return MakeStatic(w);
  if (w.className == WC_ENTRYFIELD) return MakeEntryField(w);
  if (w.className == WC_LISTBOX) return MakeListBox(w);
  if (w.className == WC_COMBOBOX) return MakeComboBox(w);
  return nullptr;
}

namespace {

// The character of WM_CHAR: UTF-8 bytes from the low byte of mp2 on.
std::string CharText(ULONG packed) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    auto byte = static_cast<char>((packed >> (8 * i)) & 0xFF);
    if (byte == 0) break;
    text += byte;
  }
  return text;
}

Key KeyOfVirtual(USHORT vk) {
  switch (vk) {
    case VK_BACKSPACE:
      return Key::Backspace;
    case VK_TAB:
      return Key::Tab;
    case VK_NEWLINE:
    case VK_ENTER:
      return Key::Enter;
    case VK_ESC:
      return Key::Escape;
    case VK_UP:
      return Key::Up;
    case VK_DOWN:
      return Key::Down;
    case kVkLeft:
      return Key::Left;
    case kVkRight:
      return Key::Right;
    case kVkHome:
      return Key::Home;
    case kVkEnd:
      return Key::End;
    case kVkPageUp:
      return Key::PageUp;
    case kVkPageDown:
      return Key::PageDown;
    case kVkInsert:
      return Key::Insert;
    case kVkDelete:
      return Key::Delete;
    default:
      // Works by offset, so F1 to F12 must stay consecutive in Key: kVkF1 + 2 becomes F3.
      if (vk >= kVkF1 && vk < kVkF1 + 12) return static_cast<Key>(static_cast<int>(Key::F1) + (vk - kVkF1));
      return Key::None;
  }
}

}  // namespace

bool CharToKey(MPARAM mp1, MPARAM mp2, KeyEvent* e) {
  USHORT flags = SHORT1FROMMP(mp1);
  if (flags & KC_KEYUP) return false;
  *e = KeyEvent{};
  e->alt = flags & KC_ALT;
  e->ctrl = flags & KC_CTRL;
  e->shift = flags & KC_SHIFT;
  bool virtualKey = flags & KC_VIRTUALKEY;
  USHORT vk = virtualKey ? SHORT2FROMMP(mp2) : 0;
  // Space goes on as a character, since controls look for Key::Char with a blank.
  if (virtualKey && vk != VK_SPACE) {
    e->key = KeyOfVirtual(vk);
    return e->key != Key::None;
  }
  // A virtual key fills the upper half of mp2, which leaves two bytes for the text; otherwise all
  // four belong to it.
  std::string text = virtualKey ? CharText(SHORT1FROMMP(mp2)) : CharText(LONGFROMMP(mp2));
  if (vk == VK_SPACE && text.empty()) text = " ";
  if (!(flags & KC_CHAR) && vk != VK_SPACE) return false;
  if (text.empty()) return false;
  e->key = Key::Char;
  e->text = text;
  // A control character (Ctrl and a letter) keeps its code; Glyphs would show it as a blank.
  std::vector<Glyph> glyphs = Glyphs(text);
  e->ch = text.size() == 1 ? static_cast<unsigned char>(text[0]) : glyphs.empty() ? U'?' : glyphs.front().cp;
  return true;
}

}  // namespace pm
