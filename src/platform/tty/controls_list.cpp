// List boxes in cells: a row an item (owner-drawn items as many rows as their height takes), the
// selection in the highlight colours, a scroll bar column when the items pass the rows, and the
// keys and clicks of the desktop's list.
#include <algorithm>

#include "text/case_fold.h"
#include "tty_controls.h"

namespace pm {
namespace {

// Shows a list's items in cells and turns keys and clicks into selections its owner hears of.
// Layout works out from the window's size how many items fit, whether there is a bar and how wide
// the text is; painting, keys, clicks and list messages run it first because size and items change
// between them. Choosing a row goes through MoveTo, which sends LN_SELECT, while Enter and a
// double click send LN_ENTER. Messages to the owner can end in the window's destruction, so code
// that goes on afterwards looks the handle up again.
constexpr int kWheelRows = 3;
constexpr int kSideStep = 8;  // columns a Left or Right moves a list that scrolls sideways

class ListBox : public Control {
 public:
  int ItemRows(const Window& w) const { return ListItemRows(w); }

  // The rows and columns the items get, from the window's size in cells.
  void Layout(const Window& w, int cols, int rows) {
    // Counts items, not rows: 10 rows with items of 3 rows give 3. It is at least 1, so later
    // divisions and paging steps stay usable.
    list.visibleItems = std::max(1, rows / ItemRows(w));
    bar_ = list.Count() > list.visibleItems && cols > 1;
    textCols_ = std::max(1, cols - (bar_ ? 1 : 0));
    list.ClampTop();
  }
  void Layout(const Window& w) {
    CellRect cells = CellsOf(w);
    Layout(w, cells.cols, cells.rows);
  }

  int Widest() const {
    int widest = 0;
    for (const ListItem& item : list.items) widest = std::max(widest, TextColumns(item.text));
    return widest;
  }

  void Paint(Window& w, Canvas& canvas) override {
    HWND hwnd = w.hwnd;
    Layout(w, canvas.Cols(), canvas.Rows());
    Rgb bg = SysColour(SYSCLR_ENTRYFIELD);
    Rgb fg = w.enabled ? ForegroundOf(&w) : DisabledText();
    canvas.Fill(CellRect{0, 0, canvas.Cols(), canvas.Rows()}, bg, fg);
    int per = ItemRows(w);
    bool owned = w.style & LS_OWNERDRAW;
    for (int i = 0; i < list.visibleItems; ++i) {
      int row = list.top + i;
      if (row >= list.Count()) break;
      if (owned && DrawOwned(hwnd, canvas, row, i * per, per)) {
        // The owner's drawing may have destroyed the window and this object with it; nothing of
        // either may be touched before this check.
        if (Find(hwnd) == nullptr) return;
        continue;
      }
      if (Find(hwnd) == nullptr) return;
      DrawRow(w, canvas, row, i * per, fg, bg);
    }
    if (bar_) PaintBar(canvas, fg, bg);
    if (FocusWindow() == hwnd) {
      // Without a cursor row the selection stands in, and without that the first item. A row
      // scrolled out of view gets no screen cursor.
      int shown = (list.cursor >= 0 ? list.cursor : std::max(list.selected, 0)) - list.top;
      if (shown >= 0 && shown < list.visibleItems) canvas.SetCursor(0, shown * per);
    }
  }

  bool Key(Window& w, const KeyEvent& e) override {
    Layout(w);
    // Stays -1 when there is neither cursor nor selection, so that Down lands on row 0.
    int from = list.cursor >= 0 ? list.cursor : list.selected;
    // One item less than fits, so a page keeps one item of the last view: 10 shown, 9 moved.
    int page = std::max(1, list.visibleItems - 1);
    int to = from;
    switch (e.key) {
      case Key::Up:
        to = from < 0 ? 0 : from - 1;
        break;
      case Key::Down:
        to = from + 1;
        break;
      case Key::PageUp:
        to = from - page;
        break;
      case Key::PageDown:
        to = from < 0 ? page : from + page;
        break;
      case Key::Home:
        to = 0;
        break;
      case Key::End:
        to = list.Count() - 1;
        break;
      case Key::Enter:
        if (from >= 0) Dispatch(w.owner, WM_CONTROL, MPFROM2SHORT(w.id, LN_ENTER), MPFROMLONG(w.hwnd));
        return true;
      case Key::Left:
      case Key::Right:
        if (w.style & LS_HORZSCROLL) {
          hscroll_ += e.key == Key::Right ? kSideStep : -kSideStep;
          // Stops when the widest item's end is in view: 50 columns in a width of 30 give offsets
          // 0, 8, 16 and 20.
          hscroll_ = std::clamp(hscroll_, 0, std::max(0, Widest() - textCols_));
          Invalidate();
        }
        return true;
      case Key::Char:
        if (e.alt || e.ctrl) return false;
        to = FindByFirstCharacter(e.text, from);
        if (to < 0) return true;
        break;
      default:
        return false;
    }
    // Must come before the clamp, whose upper bound would be -1 for an empty list.
    if (list.Count() == 0) return true;
    MoveTo(w, std::clamp(to, 0, list.Count() - 1));
    return true;
  }

  bool Mouse(Window& w, const MouseEvent& e) override {
    Layout(w);
    HWND hwnd = w.hwnd;
    if (e.wheelUp || e.wheelDown) {
      list.top += e.wheelUp ? -kWheelRows : kWheelRows;
      list.ClampTop();
      Invalidate();
      return true;
    }
    if (!e.press && !e.doubleClick) return true;
    SetFocusTo(hwnd);
    Window* self = Find(hwnd);
    if (self == nullptr) return true;
    if (bar_ && e.col >= textCols_) {
      // A click on the bar pages by halves, arrows included: of 10 rows, 0 to 4 go up and 5 to 9
      // down. The selection stays.
      list.top += e.row < CellsOf(*self).rows / 2 ? -list.visibleItems : list.visibleItems;
      list.ClampTop();
      Invalidate();
      return true;
    }
    // With list.top 5 and items of 2 rows, a click in row 3 means item 5 + 1 = 6.
    int row = list.top + e.row / ItemRows(*self);
    if (row < 0 || row >= list.Count()) return true;
    MoveTo(*self, row);
    if (e.doubleClick && (self = Find(hwnd)) != nullptr)
      Dispatch(self->owner, WM_CONTROL, MPFROM2SHORT(self->id, LN_ENTER), MPFROMLONG(hwnd));
    return true;
  }

  bool TakesFocus(const Window&) const override { return true; }
  void Focus(Window&, bool) override { Invalidate(); }

  // The user moved to a row: it is selected and shown, and the owner hears of a new selection.
  void MoveTo(Window& w, int row) {
    bool changed = list.selected != row;
    list.cursor = list.selected = row;
    list.ShowRow(row);
    Invalidate();
    // Comes last because the owner may destroy the window while handling it. Moving to the row
    // already selected sends nothing.
    if (changed) Dispatch(w.owner, WM_CONTROL, MPFROM2SHORT(w.id, LN_SELECT), MPFROMLONG(w.hwnd));
  }

  ListState list;
  int textCols_ = 1;
  int hscroll_ = 0;

 private:
  int FindByFirstCharacter(const std::string& typed, int from) const {
    std::string wanted = text::FoldCase(typed);
    int count = list.Count();
    for (int i = 1; i <= count; ++i) {
      // Starts behind the current row and tries that row last: from 2 of 5 the order is 3, 4, 0,
      // 1, 2. Typing a letter again thus steps through its items.
      int row = ((from < 0 ? -1 : from) + i) % count;
      if (text::FoldCase(list.items[static_cast<std::size_t>(row)].text).starts_with(wanted)) return row;
    }
    return -1;
  }

  void DrawRow(Window& w, Canvas& canvas, int row, int at, Rgb fg, Rgb bg) {
    const ListItem& item = list.items[static_cast<std::size_t>(row)];
    bool selected = row == list.selected;
    Rgb rowBg = selected ? SysColour(SYSCLR_HILITEBACKGROUND) : bg;
    Rgb rowFg = selected ? SysColour(SYSCLR_HILITEFOREGROUND) : item.colour != 0 ? ColourOf(&w, item.colour, bg) : fg;
    Canvas text = canvas.Sub(CellRect{0, at, textCols_, 1}, canvas.HeightPx());
    text.Fill(CellRect{0, 0, textCols_, 1}, rowBg, rowFg);
    text.Put(-hscroll_, 0, item.text, rowFg, rowBg);
  }

  // WM_DRAWITEM to the owner with the row's rectangle in the list's pixels; false when the owner
  // left the drawing to the list.
  bool DrawOwned(HWND hwnd, Canvas& canvas, int row, int at, int per) {
    Window* w = Find(hwnd);
    // True keeps Paint from drawing the row itself; its own check then ends the painting.
    if (w == nullptr) return true;
    LONG height = canvas.HeightPx();
    // A canvas clipped to the item whose pixels are still the list's.
    Canvas itemCanvas = canvas.Sub(CellRect{0, at, textCols_, per}, height - RowsToPx(at));
    std::unique_ptr<PresentationSpace> space = SpaceOn(hwnd, itemCanvas);
    space->heightPx = height - RowsToPx(at);
    OWNERITEM item;
    item.hwnd = hwnd;
    item.hps = space.get();
    item.fsState = row == list.selected ? 1 : 0;
    // Bottom edge before top edge, counted up from the list's bottom: with 16-pixel rows and a
    // height of 160, a one-row item at row 2 spans 112 to 128.
    item.rclItem = {0, height - RowsToPx(at + per), ColsToPx(textCols_), height - RowsToPx(at)};
    item.idItem = row;
    return Dispatch(w->owner, WM_DRAWITEM, MPFROMSHORT(w->id), MPFROMP(&item)) != 0;
  }

  void PaintBar(Canvas& canvas, Rgb fg, Rgb bg) {
    int rows = canvas.Rows(), col = canvas.Cols() - 1;
    int track = std::max(1, rows - 2);
    int count = std::max(1, list.Count());
    int thumb = std::max(1, track * list.visibleItems / count);
    int scrollable = std::max(1, list.Count() - list.visibleItems);
    // With 12 rows the track is 10; 40 items with 10 shown give a thumb of 2, and list.top 30 puts
    // it at 8, the track's end.
    int thumbAt = (track - thumb) * list.top / scrollable;
    for (int r = 0; r < rows; ++r) {
      const char* glyph = "░";
      // Below three rows there is no room for arrows, and the whole bar is track.
      if (rows >= 3 && r == 0) glyph = "▲";
      else if (rows >= 3 && r == rows - 1) glyph = "▼";
      else if (int t = rows >= 3 ? r - 1 : r; t >= thumbAt && t < thumbAt + thumb) glyph = "█";
      canvas.Put(col, r, glyph, fg, bg);
    }
  }

  bool bar_ = false;
};

ListBox* ListOf(HWND hwnd) { return ControlOf<ListBox>(hwnd); }

}  // namespace

int ListItemRows(const Window& w) {
  if (!(w.style & LS_OWNERDRAW) || w.itemHeight <= 0) return 1;
  // Rounds up so that an item is not cut: in 16-pixel cells, a height of 20 takes 2 rows.
  return std::max<int>(1, (w.itemHeight + kCellCy - 1) / kCellCy);
}

std::unique_ptr<Control> MakeListBox(Window&) { return std::make_unique<ListBox>(); }

MRESULT ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = Find(hwnd);
  ListBox* list = ListOf(hwnd);
  if (w == nullptr || list == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  if (IsListMessage(msg)) {
    list->Layout(*w);
    return ListMessage(*w, list->list, msg, mp1, mp2, true);
  }
  return ControlDefault(hwnd, msg, mp1, mp2);
}

void MeasureListItems(Window* w) {
  if (w == nullptr || !(w->style & LS_OWNERDRAW) || ListOf(w->hwnd) == nullptr) return;
  HWND hwnd = w->hwnd;
  MRESULT r = Dispatch(w->owner, WM_MEASUREITEM, MPFROMSHORT(w->id), 0);
  int height = SHORT1FROMMR(r);
  // Asks for the window again after the owner's answer; a height of 0 keeps the old one.
  if (height > 0 && (w = Find(hwnd)) != nullptr) {
    w->itemHeight = height;
    Invalidate();
  }
}

bool ListVisibleRows(HWND hwnd, int* first, int* last) {
  *first = *last = -1;
  Window* w = Find(hwnd);
  ListBox* list = ListOf(hwnd);
  if (w == nullptr || list == nullptr) return false;
  list->Layout(*w);
  // An empty list still counts as success, with both rows left at -1; false means there is no such
  // list box.
  if (list->list.Count() == 0) return true;
  *first = list->list.top;
  *last = std::min(list->list.Count(), list->list.top + list->list.visibleItems) - 1;
  return true;
}

long ListRowColour(HWND hwnd, int row) {
  Window* w = Find(hwnd);
  ListBox* list = ListOf(hwnd);
  if (w == nullptr || list == nullptr || row < 0 || row >= list->list.Count()) return -1;
  LONG colour = list->list.items[static_cast<std::size_t>(row)].colour;
  // Colour 0 marks an item without a colour of its own, reported as -1 like a missing row.
  if (colour == 0) return -1;
  return static_cast<long>(ColourOf(w, colour, SysColour(SYSCLR_ENTRYFIELD)));
}

bool ListWidths(HWND hwnd, int* contents, int* viewport) {
  Window* w = Find(hwnd);
  ListBox* list = ListOf(hwnd);
  if (w == nullptr || list == nullptr) return false;
  // Sets textCols_, so the viewport leaves out the bar's column. Contents are never reported
  // narrower than the viewport, and equal it without LS_HORZSCROLL.
  list->Layout(*w);
  *viewport = ColsToPx(list->textCols_);
  *contents = (w->style & LS_HORZSCROLL) ? std::max(*viewport, ColsToPx(list->Widest())) : *viewport;
  return true;
}

}  // namespace pm
