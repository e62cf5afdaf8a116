// A dialog template in whole cells. A cell is four x-units by eight y-units, and a template lays
// its one-line controls 8 to 12 units high at steps of 9 units: rounding each edge to the
// nearest cell on its own puts two lines on one row, a label on another row than its field, or
// the last radio button under its group box's border. So the template is read as lines and
// boxes, not edges:
//  - one-line controls (12 units high or less) that share a unit of height form a line, and a
//    line takes the one row its middle falls in; a group box's contents form lines of their own;
//  - a line that follows a one-line control of the same column and group at a step of at most
//    ten units takes the next row, so that a column of radio buttons stays a column of rows;
//  - a taller control keeps its edges rounded to the nearest cell;
//  - a control that lies below another in the template and beside it in columns starts on a
//    row below it (it and its line move down, and so does the dialog);
//  - a group box frames what it holds with a row and a column to spare;
//  - a text gets the columns it needs where its side is free (a right-aligned label grows to
//    the left, the others to the right), and the dialog widens for what reaches past it;
//  - where a control's text or border ends in its last cell and the next control of its row
//    starts with text in its first, the two would read as one ("( ) Fwd(*) Bwd", a group box's
//    border on a label): the one on the right moves a cell right, taking the cell from its own
//    blank columns or else moving what it then runs into.
#include <algorithm>
#include <numeric>
#include <string>

#include "tty_core.h"

namespace pm {
namespace {

int FloorDiv(int v, int d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }
// Nearest cell edge; a half goes to the lower edge for a left edge and the higher for a right
// one, so that a control two units inside another (a header over its list) starts with it.
int LeftCell(int du) { return FloorDiv(du + 1, 4); }
int RightCell(int du) { return FloorDiv(du + 2, 4); }
int NearestRow(int du) { return FloorDiv(du + 4, 8); }
// The furthest apart two one-line controls of a column lie (top to top) and still take adjacent
// rows.
constexpr int kStackedStep = 10;

struct Item {
  // In units, y from the template's top.
  int leftDu = 0, rightDu = 0, topDu = 0, bottomDu = 0;
  CellRect cells;
  bool oneLine = false;
  bool groupBox = false;
  bool drawsPastEdges = false;  // a separator line
  int line = -1;                // index of its line's first item
  int container = -1;           // the innermost group box that holds it
  int needCols = 0;             // the columns its text needs, 0 for none
  int grow = 0;                 // -1 to the left, 0 both ways, 1 to the right
  enum class Kind { kOther, kPush, kCheckable, kText, kEntry } kind = Kind::kOther;
  std::string text;  // as shown, without its mnemonic mark
};

bool Is(const DlgItemTemplate& t, const char* windowClass) {
  return t.windowClass != nullptr && std::string(t.windowClass) == windowClass;
}

bool IsCheckable(const DlgItemTemplate& t) {
  ULONG kind = t.style & 0x0F;
  return Is(t, WC_BUTTON) &&
         (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON);
}

int NeededColumns(const DlgItemTemplate& t) {
  if (t.text == nullptr || *t.text == '\0') return 0;
  int text = TextColumns(WithoutMnemonic(t.text));
  if (Is(t, WC_BUTTON)) return text + (IsCheckable(t) ? 3 : 2);  // "( )" before it, or "[" and "]" around it
  if (Is(t, WC_STATIC) && (t.style & 0x7F) == SS_TEXT) return text;
  return 0;
}

int TextCols(const Item& it) { return TextColumns(it.text); }

// Where a static text starts in its cells, as the control aligns it.
int TextStart(const Item& it) {
  int free = std::max(0, it.cells.cols - TextCols(it));
  return it.grow < 0 ? free : it.grow == 0 ? free / 2 : 0;
}

// Whether the control draws something in its last column: a group box's border, or a text that
// reaches it (a radio button's "( ) " and text, a label whose last character is no blank).
bool InkInLastCell(const Item& it) {
  if (it.groupBox) return true;
  if (it.kind == Item::Kind::kCheckable) return !it.text.empty() && 4 + TextCols(it) >= it.cells.cols;
  if (it.kind != Item::Kind::kText || it.text.empty() || it.text.back() == ' ') return false;
  return TextStart(it) + TextCols(it) >= it.cells.cols;
}

// Whether the control draws something in its first column: a button's bracket or mark, a text
// that starts there, an entry field's text.
bool InkInFirstCell(const Item& it) {
  switch (it.kind) {
    case Item::Kind::kPush:
    case Item::Kind::kEntry:
      return true;
    case Item::Kind::kCheckable:
      return !it.text.empty();
    case Item::Kind::kText:
      return !it.text.empty() && it.text.front() != ' ' && TextStart(it) == 0;
    default:
      return false;
  }
}

// The fewest columns a control keeps when it gives up blank ones on its left.
int KeptCols(const Item& it) {
  if (it.kind == Item::Kind::kCheckable) return 4 + TextCols(it);  // with the blank after the mark
  return std::max(1, it.needCols);
}

bool Beside(const CellRect& a, const CellRect& b) { return a.col < b.Right() && b.col < a.Right(); }
bool SameRows(const CellRect& a, const CellRect& b) { return a.row < b.Bottom() && b.row < a.Bottom(); }
bool InsideDu(const Item& inner, const Item& outer) {
  return inner.leftDu >= outer.leftDu && inner.rightDu <= outer.rightDu && inner.topDu >= outer.topDu &&
         inner.bottomDu <= outer.bottomDu;
}

// Moves a control's left edge right by n cells: from its own blank columns where it has them,
// else the whole control, and what it then runs into on its row after it.
void PushRight(std::vector<Item>& items, std::size_t i, int n, int depth) {
  Item& it = items[i];
  int spare = it.cells.cols - KeptCols(it);
  if (spare >= n) {
    it.cells.col += n;
    it.cells.cols -= n;
    return;
  }
  int oldRight = it.cells.Right();
  it.cells.col += n;
  if (depth > static_cast<int>(items.size())) return;
  for (std::size_t j = 0; j < items.size(); ++j) {
    const Item& next = items[j];
    if (j == i || next.groupBox || next.drawsPastEdges || !SameRows(next.cells, it.cells)) continue;
    if (next.cells.col < oldRight || next.cells.col >= it.cells.Right()) continue;
    PushRight(items, j, it.cells.Right() - next.cells.col, depth + 1);
  }
}

// Keeps a blank cell between a control that ends in ink and one after it on its row that starts
// with ink; true when something moved.
bool KeepApart(std::vector<Item>& items) {
  bool moved = false;
  for (std::size_t a = 0; a < items.size(); ++a) {
    for (std::size_t b = 0; b < items.size(); ++b) {
      const Item& left = items[a];
      const Item& right = items[b];
      if (a == b || left.drawsPastEdges || right.drawsPastEdges || !SameRows(left.cells, right.cells)) continue;
      if (right.cells.col != left.cells.Right() || InsideDu(right, left) || InsideDu(left, right)) continue;
      if (!InkInLastCell(left) || !InkInFirstCell(right)) continue;
      PushRight(items, b, 1, 0);
      moved = true;
    }
  }
  return moved;
}

}  // namespace

DialogCells FitTemplateToCells(const DlgTemplate& t) {
  std::vector<Item> items(t.itemCount);
  for (std::size_t i = 0; i < t.itemCount; ++i) {
    const DlgItemTemplate& d = t.items[i];
    Item& it = items[i];
    it.leftDu = d.x;
    it.rightDu = d.x + d.cx;
    it.topDu = t.cy - (d.y + d.cy);
    it.bottomDu = t.cy - d.y;
    it.groupBox = Is(d, WC_STATIC) && (d.style & 0x7F) == SS_GROUPBOX;
    it.drawsPastEdges = Is(d, "3DLine");
    it.oneLine = d.cy <= 12 && !it.groupBox && !Is(d, WC_LISTBOX) && !Is(d, WC_COMBOBOX);
    it.needCols = NeededColumns(d);
    if (Is(d, WC_BUTTON)) {
      it.kind = IsCheckable(d) ? Item::Kind::kCheckable : Item::Kind::kPush;
    } else if (Is(d, WC_STATIC) && (d.style & 0x7F) == SS_TEXT) {
      it.kind = Item::Kind::kText;
    } else if (Is(d, WC_ENTRYFIELD) || Is(d, WC_COMBOBOX)) {
      it.kind = Item::Kind::kEntry;
    }
    if (d.text != nullptr) it.text = WithoutMnemonic(d.text);
    it.grow = (d.style & DT_RIGHT) ? -1 : (d.style & DT_CENTER) ? 0 : 1;
    if (Is(d, WC_BUTTON)) it.grow = 1;
    it.cells.col = LeftCell(it.leftDu);
    it.cells.cols = std::max(1, RightCell(it.rightDu) - it.cells.col);
  }

  for (std::size_t i = 0; i < items.size(); ++i) {
    for (std::size_t b = 0; b < items.size(); ++b) {
      if (b == i || !items[b].groupBox || !InsideDu(items[i], items[b])) continue;
      int c = items[i].container;
      if (c < 0 || InsideDu(items[b], items[static_cast<std::size_t>(c)])) items[i].container = static_cast<int>(b);
    }
  }

  // Lines: one-line controls that share a unit of height, transitively.
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return items[a].topDu < items[b].topDu; });
  for (std::size_t k = 0; k < order.size(); ++k) {
    Item& it = items[order[k]];
    if (!it.oneLine || it.line >= 0) continue;
    it.line = static_cast<int>(order[k]);
    int top = it.topDu, bottom = it.bottomDu;
    for (bool grew = true; grew;) {
      grew = false;
      for (Item& other : items) {
        if (!other.oneLine || other.line >= 0 || other.container != it.container || other.topDu >= bottom ||
            top >= other.bottomDu)
          continue;
        other.line = it.line;
        top = std::min(top, other.topDu);
        bottom = std::max(bottom, other.bottomDu);
        grew = true;
      }
    }
    int row = FloorDiv(top + bottom, 16);
    for (Item& member : items)
      if (member.line == it.line) member.cells = CellRect{member.cells.col, row, member.cells.cols, 1};
  }
  // A line right below a one-line control of its column follows on the next row.
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Item& it = items[order[k]];
    if (it.line != static_cast<int>(order[k])) continue;
    int row = it.cells.row;
    for (const Item& member : items) {
      if (member.line != it.line) continue;
      for (const Item& above : items) {
        if (!above.oneLine || above.drawsPastEdges || above.line == it.line || above.container != member.container)
          continue;
        if (above.bottomDu > member.topDu || member.topDu - above.topDu > kStackedStep) continue;
        if (above.leftDu >= member.rightDu || member.leftDu >= above.rightDu) continue;
        if (above.cells.row < row) row = std::min(row, above.cells.row + 1);
      }
    }
    for (Item& member : items)
      if (member.line == it.line) member.cells.row = row;
  }
  for (Item& it : items) {
    if (it.oneLine) continue;
    it.cells.row = NearestRow(it.topDu);
    it.cells.rows = std::max(1, NearestRow(it.bottomDu) - it.cells.row);
  }

  // Texts take the columns they need where nothing stands on that side.
  for (std::size_t i = 0; i < items.size(); ++i) {
    Item& it = items[i];
    int missing = it.needCols - it.cells.cols;
    if (missing <= 0) continue;
    int leftLimit = 0, rightLimit = 1 << 20;
    for (std::size_t j = 0; j < items.size(); ++j) {
      const Item& o = items[j];
      if (j == i || o.groupBox || o.drawsPastEdges || !SameRows(o.cells, it.cells)) continue;
      if (o.cells.Right() <= it.cells.col) leftLimit = std::max(leftLimit, o.cells.Right());
      if (o.cells.col >= it.cells.Right()) rightLimit = std::min(rightLimit, o.cells.col);
    }
    int leftRoom = it.cells.col - leftLimit, rightRoom = rightLimit - it.cells.Right();
    int toLeft = it.grow < 0 ? std::min(missing, leftRoom) : it.grow == 0 ? std::min(missing / 2, leftRoom) : 0;
    int toRight = std::min(missing - toLeft, rightRoom);
    toLeft += std::min(missing - toLeft - toRight, leftRoom - toLeft);
    it.cells.col -= toLeft;
    it.cells.cols += toLeft + toRight;
  }

  // A control below another and beside it starts below it; a group box frames its contents.
  // Each pass only moves things down or grows boxes, so it ends; then controls that touch are
  // kept apart, which only moves things right, and the passes run again on what moved.
  for (std::size_t round = 0; round <= items.size(); ++round) {
    for (std::size_t pass = 0; pass <= items.size() * 2; ++pass) {
      bool moved = false;
      for (Item& box : items) {
        if (!box.groupBox) continue;
        for (const Item& inner : items) {
          if (&inner == &box || !InsideDu(inner, box)) continue;
          if (inner.cells.Bottom() + 1 > box.cells.Bottom()) {
            box.cells.rows = inner.cells.Bottom() + 1 - box.cells.row;
            moved = true;
          }
          if (inner.cells.Right() + 1 > box.cells.Right()) {
            box.cells.cols = inner.cells.Right() + 1 - box.cells.col;
            moved = true;
          }
        }
      }
      for (std::size_t a = 0; a < items.size(); ++a) {
        for (std::size_t b = 0; b < items.size(); ++b) {
          const Item& above = items[a];
          Item& below = items[b];
          if (a == b || above.bottomDu > below.topDu) continue;
          if (!Beside(above.cells, below.cells) || InsideDu(below, above) || InsideDu(above, below)) continue;
          int shift = above.cells.Bottom() - below.cells.row;
          if (shift <= 0) continue;
          if (below.line >= 0) {
            for (Item& member : items)
              if (member.line == below.line) member.cells.row += shift;
          } else {
            below.cells.row += shift;
          }
          moved = true;
        }
      }
      if (!moved) break;
    }
    if (!KeepApart(items)) break;
  }

  DialogCells out;
  out.cols = std::max(1, RightCell(t.cx));
  out.rows = std::max(1, NearestRow(t.cy));
  for (const Item& it : items) {
    if (!it.drawsPastEdges) out.cols = std::max(out.cols, it.cells.Right());
    out.rows = std::max(out.rows, it.cells.Bottom());
    out.items.push_back(it.cells);
  }
  return out;
}

}  // namespace pm
