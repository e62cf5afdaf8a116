// Drop-down combination boxes: an entry field in the top row of the box's rectangle and, on
// Down, Up, Alt+Down, F4 or a click on its arrow, the list of earlier entries opened below it over the
// other windows. The box's text is not an item: the list changes without touching it.
#include <algorithm>

#include "tty_controls.h"

namespace pm {
namespace {

constexpr int kMostShownItems = 12;

class ComboBox;

// The opened list: it takes the keys and clicks until an item is taken or it is closed.
class DropDown : public Overlay {
 public:
  DropDown(HWND box, CellRect rect) : box_(box), rect_(rect) {}
  void Paint(Canvas& screen) override;
  bool Key(const KeyEvent& e) override;
  bool Mouse(const MouseEvent& e) override;
  CellRect Rect() const { return rect_; }

 private:
  void Take(int row);
  HWND box_;
  CellRect rect_;  // screen cells
};

class ComboBox : public Control {
 public:
  ~ComboBox() override { CloseList(); }

  void Paint(Window& w, Canvas& canvas) override {
    bool focused = FocusWindow() == w.hwnd;
    Rgb bg = SysColour(SYSCLR_ENTRYFIELD);
    Rgb fg = w.enabled ? ColourOf(&w, SYSCLR_WINDOWTEXT, bg) : DisabledText();
    int cols = canvas.Cols();
    editor.Paint(canvas, 0, std::max(1, cols - 1), fg, bg, focused, false);
    if (cols > 1) canvas.Put(cols - 1, 0, "▼", fg, BackgroundOf(&w));
  }

  bool KeyFirst(Window& w, const KeyEvent& e) override {
    edited_ = false;
    if (!IsEditing(e)) return false;
    edited_ = editor.Key(e, w.style & ES_READONLY);
    Invalidate();
    return false;  // the box's chain sees the key after its entry field
  }

  bool Key(Window& w, const KeyEvent& e) override {
    if (edited_) {
      edited_ = false;
      return true;
    }
    if (IsEditing(e)) {
      editor.Key(e, false);
      Invalidate();
      return true;
    }
    // The history drops down; the keys move through it there.
    if (e.key == Key::Down || e.key == Key::Up || e.key == Key::F4) {
      OpenList(w);
      return true;
    }
    return false;
  }

  bool Mouse(Window& w, const MouseEvent& e) override {
    if (!e.press) return true;
    HWND hwnd = w.hwnd;
    SetFocusTo(hwnd);
    Window* self = Find(hwnd);
    if (self == nullptr || e.row != 0) return true;
    if (e.col >= CellsOf(*self).cols - 1) OpenList(*self);
    else editor.ClickAt(e.col);
    Invalidate();
    return true;
  }

  bool TakesFocus(const Window&) const override { return true; }
  void Focus(Window&, bool) override { Invalidate(); }
  int ShownRows(const Window&, int rows) const override { return std::min(rows, 1); }

  void OpenList(Window& w) {
    if (list.Count() == 0 || ListOpen()) return;
    CellRect box = ScreenRectOf(&w);
    int rows = std::min({list.Count(), kMostShownItems, std::max(1, ScreenRows() - 1)});
    int below = ScreenRows() - (box.row + 1);
    int row = below >= rows ? box.row + 1 : std::max(0, box.row - rows);
    list.visibleItems = rows;
    list.cursor = list.selected >= 0 ? list.selected : 0;
    list.ShowRow(list.cursor);
    dropDown_ = std::make_unique<DropDown>(w.hwnd, CellRect{box.col, row, std::max(box.cols, 4), rows});
    PushOverlay(dropDown_.get());
    Invalidate();
  }

  // The closed list stays alive until the next one opens or the box goes: the event loop may
  // still look at it after the key that closed it.
  void CloseList() {
    if (!ListOpen()) return;
    dropDown_->closed = true;
    PopOverlay(dropDown_.get());
    Invalidate();
  }
  bool ListOpen() const { return dropDown_ && !dropDown_->closed; }

  LineEditor editor;
  ListState list;

 private:
  static bool IsEditing(const KeyEvent& e) {
    if (e.key == Key::Char) return !e.ctrl && !e.alt;
    return e.key == Key::Left || e.key == Key::Right || e.key == Key::Home || e.key == Key::End ||
           e.key == Key::Backspace || e.key == Key::Delete;
  }

  bool edited_ = false;
  std::unique_ptr<DropDown> dropDown_;
};

void DropDown::Paint(Canvas& screen) {
  auto* box = ControlOf<ComboBox>(box_);
  if (box == nullptr) return;
  const ListState& list = box->list;
  Rgb bg = SysColour(SYSCLR_ENTRYFIELD);
  Rgb fg = SysColour(SYSCLR_WINDOWTEXT);
  Canvas area = screen.Sub(rect_, RowsToPx(rect_.rows));
  area.Fill(CellRect{0, 0, rect_.cols, rect_.rows}, bg, fg);
  for (int i = 0; i < rect_.rows && list.top + i < list.Count(); ++i) {
    int row = list.top + i;
    bool current = row == list.cursor;
    Rgb rowBg = current ? SysColour(SYSCLR_HILITEBACKGROUND) : bg;
    Rgb rowFg = current ? SysColour(SYSCLR_HILITEFOREGROUND) : fg;
    area.Fill(CellRect{0, i, rect_.cols, 1}, rowBg, rowFg);
    area.Put(0, i, list.items[static_cast<std::size_t>(row)].text, rowFg, rowBg);
    if (current) area.SetCursor(0, i);
  }
}

bool DropDown::Key(const KeyEvent& e) {
  auto* box = ControlOf<ComboBox>(box_);
  if (box == nullptr) {
    closed = true;
    return true;
  }
  ListState& list = box->list;
  int to = list.cursor;
  switch (e.key) {
    case Key::Up:
      if (e.alt) return Take(list.cursor), true;
      to = list.cursor - 1;
      break;
    case Key::Down:
      if (e.alt) return Take(list.cursor), true;
      to = list.cursor + 1;
      break;
    case Key::PageUp:
      to = list.cursor - rect_.rows;
      break;
    case Key::PageDown:
      to = list.cursor + rect_.rows;
      break;
    case Key::Home:
      to = 0;
      break;
    case Key::End:
      to = list.Count() - 1;
      break;
    case Key::Enter:
    case Key::Tab:
      Take(list.cursor);
      return true;
    case Key::Escape:
      box->CloseList();
      return true;
    default:
      return true;  // the list holds the keyboard while it is open
  }
  if (list.Count() > 0) {
    list.cursor = std::clamp(to, 0, list.Count() - 1);
    list.ShowRow(list.cursor);
  }
  Invalidate();
  return true;
}

bool DropDown::Mouse(const MouseEvent& e) {
  auto* box = ControlOf<ComboBox>(box_);
  if (box == nullptr) {
    closed = true;
    return true;
  }
  if (e.wheelUp || e.wheelDown) {
    box->list.top += e.wheelUp ? -1 : 1;
    box->list.ClampTop();
    Invalidate();
    return true;
  }
  if (!e.press && !e.doubleClick) return true;
  if (!rect_.Contains(e.col, e.row)) {
    box->CloseList();
    return true;
  }
  Take(box->list.top + (e.row - rect_.row));
  return true;
}

// The item becomes the box's text, with the cursor at its end, and the list closes.
void DropDown::Take(int row) {
  auto* box = ControlOf<ComboBox>(box_);
  if (box == nullptr) return;
  if (row >= 0 && row < box->list.Count()) {
    box->list.selected = row;
    box->editor.SetText(box->list.items[static_cast<std::size_t>(row)].text, true);
  }
  box->CloseList();
}

}  // namespace

std::unique_ptr<Control> MakeComboBox(Window& w) {
  auto box = std::make_unique<ComboBox>();
  box->editor.SetText(w.text, true);
  return box;
}

MRESULT ComboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = Find(hwnd);
  auto* box = ControlOf<ComboBox>(hwnd);
  if (w == nullptr || box == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  if (IsListMessage(msg)) {
    MRESULT r = ListMessage(*w, box->list, msg, mp1, mp2, true);
    if (box->list.Count() == 0) box->CloseList();
    return r;
  }
  switch (msg) {
    case EM_SETTEXTLIMIT:
      box->editor.SetLimit(SHORT1FROMMP(mp1));
      return TRUE;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
      return WindowParams(
          msg, mp1, [&](const std::string& t) { box->editor.SetText(t, true); }, [&] { return box->editor.Text(); });
    default:
      return ControlDefault(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm
