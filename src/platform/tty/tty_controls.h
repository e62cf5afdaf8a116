// The built-in controls of the terminal back end: what their files share. Each control keeps its
// state in a Control object hung on its window; the class procedures answer the control
// messages from it and draw it in cells.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tty_internal.h"

namespace pm {

// WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS on whatever holds a window's text.
MRESULT WindowParams(ULONG msg, MPARAM mp1, const std::function<void(const std::string&)>& set,
                     const std::function<std::string()>& get);

// The control object of a window, as its own type; null for another kind.
template <typename T>
T* ControlOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->control ? dynamic_cast<T*>(w->control.get()) : nullptr;
}

// The class procedures' common part: paint, keys through the control, the rest to the default.
MRESULT ControlDefault(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Draws text with its "~" mnemonic underlined from (col, row); the columns used.
int PutMnemonicText(Canvas& canvas, int col, int row, std::string_view text, Rgb fg, Rgb bg, std::uint8_t attrs = 0);

// The text colour of a disabled control.
Rgb DisabledText();

// One line of editable text: an entry field, or the entry field of a combination box. The
// limit counts bytes of UTF-8, as the buffers its text goes into do; a typed character that
// would pass it is refused whole.
class LineEditor {
 public:
  const std::string& Text() const { return text_; }
  // A text the program sets: cut to the limit between characters, shown from its start; the
  // first character typed before the user moves the cursor still goes to the end.
  void SetText(const std::string& text, bool cursorAtEnd);
  void SetLimit(std::size_t bytes);
  // Edits for a key; true when the key was an editing one (taken even when refused).
  bool Key(const KeyEvent& e, bool readOnly);
  // A click in the line's column col (as last drawn) puts the cursor there.
  void ClickAt(int col);
  // Draws the line in row of the canvas, cols wide from col 0; the cursor shows when focused.
  void Paint(Canvas& canvas, int row, int cols, Rgb fg, Rgb bg, bool focused, bool hidden);

 private:
  std::size_t Previous(std::size_t at) const;
  std::size_t Next(std::size_t at) const;
  std::string text_;
  std::size_t cursor_ = 0;     // byte offset
  std::size_t scroll_ = 0;     // byte offset of the first glyph shown while focused
  std::size_t shownFrom_ = 0;  // byte offset of the first glyph of the last paint
  std::size_t limit_ = 32767;
  bool startShown_ = false;
};

// The items of a list box or of a combination box's list.
struct ListItem {
  std::string text;
  LONG colour = 0;  // CLR_* the text is drawn in, 0 for the list's own colour
};

// The items, the selection and the scroll position of a list. visibleItems is kept by the one
// that shows the list, so that a selection can be brought into view.
struct ListState {
  std::vector<ListItem> items;
  int selected = -1;  // single selection, as the lists of this system use
  int cursor = -1;    // the row keys move from
  int top = 0;
  int visibleItems = 1;
  int Count() const { return static_cast<int>(items.size()); }
  void ClampTop();
  void ShowRow(int row);  // scrolls as little as brings row into view
};

// True for the list messages (LM_*) that list boxes and the list of a combination box answer.
bool IsListMessage(ULONG msg);
// Answers a list message sent to window w whose items list holds; LN_SELECT goes to the owner
// when notify is set.
MRESULT ListMessage(Window& w, ListState& list, ULONG msg, MPARAM mp1, MPARAM mp2, bool notify);

// The classes' procedures and control objects (one file each).
MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ComboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
std::unique_ptr<Control> MakeButton(Window& w);
std::unique_ptr<Control> MakeStatic(Window& w);
std::unique_ptr<Control> MakeEntryField(Window& w);
std::unique_ptr<Control> MakeListBox(Window& w);
std::unique_ptr<Control> MakeComboBox(Window& w);

// The window's size in cells, as its parent's height places it.
CellRect CellsOf(const Window& w);

// The rows an item of a list box takes: an owner-drawn item as many as its height needs.
int ListItemRows(const Window& w);
// List boxes, for the test probes: the rows shown now, a row's colour, and the widths.
bool ListVisibleRows(HWND list, int* first, int* last);
long ListRowColour(HWND list, int row);
bool ListWidths(HWND list, int* contents, int* viewport);

}  // namespace pm
