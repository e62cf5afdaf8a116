// Every dialog template on the terminal, where a character cell is four by eight dialog units:
// each label, button and radio button shows its whole text in its own cells, a label stays on
// its field's row, no control lies over another, and a group box's border runs around its radio
// buttons, not through them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pm/layout_testing.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "pm/tty_testing.h"
#include "sample_texts.h"

namespace {

HWND Load(ULONG id) {
  HWND frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, id, nullptr);
  if (frame == NULLHANDLE) return frame;
  for (const SampleText& s : kSamples)
    if (s.dialog == id) WinSetDlgItemText(frame, s.id, s.text);
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
  PmProcessEvents();
  return frame;
}

// A control's cells, from its box in pixels (8 by 16 to a cell).
struct Cells {
  int col, row, cols, rows;
  int Right() const { return col + cols; }
  int Bottom() const { return row + rows; }
};
Cells CellsOf(const PmControlLayout& c) { return {c.box.x / 8, c.box.y / 16, c.box.width / 8, c.box.height / 16}; }
bool Overlap(const Cells& a, const Cells& b) {
  return a.col < b.Right() && b.col < a.Right() && a.row < b.Bottom() && b.row < a.Bottom();
}

bool IsGroupBox(const PmControlLayout& c) { return c.className == "#5" && (c.style & 0x7F) == SS_GROUPBOX; }
bool IsRadio(const PmControlLayout& c) { return c.className == "#3" && (c.style & 0x0F) == BS_AUTORADIOBUTTON; }
bool ShowsItsText(const PmControlLayout& c) {
  return !c.text.empty() && (c.className == "#3" || (c.className == "#5" && (c.style & 0x7F) == SS_TEXT));
}

std::string Describe(const PmControlLayout& c) {
  Cells at = CellsOf(c);
  return c.className + " " + std::to_string(c.id) + " \"" + c.text + "\" at column " + std::to_string(at.col) +
         ", row " + std::to_string(at.row) + ", " + std::to_string(at.cols) + "x" + std::to_string(at.rows);
}

TEST(TemplatesInCells, EveryTextShowsWholeAndNoControlLiesOverAnother) {
  for (ULONG id : kProgramTemplates) {
    SCOPED_TRACE("template " + std::to_string(id));
    HWND frame = Load(id);
    ASSERT_NE(frame, NULLHANDLE);
    PmBox client = PmFrameClient(frame);
    std::vector<PmControlLayout> controls = PmFrameLayout(frame);
    ASSERT_GT(controls.size(), 3u);
    for (const PmControlLayout& c : controls) {
      SCOPED_TRACE(Describe(c));
      Cells at = CellsOf(c);
      if (c.className == "3DLine") continue;  // runs from edge to edge
      EXPECT_TRUE(at.col >= 0 && at.row >= 0 && at.Right() * 8 <= client.width && at.Bottom() * 16 <= client.height)
          << "outside the frame";
      if (ShowsItsText(c) && !(id == 5 && c.id == kViewerHeaderId)) {
        std::vector<std::string> rows = PmWindowRows(c.hwnd);
        std::string shown = rows.empty() ? "" : rows[static_cast<std::size_t>((at.rows - 1) / 2)];
        EXPECT_NE(shown.find(c.text), std::string::npos) << "shows \"" << shown << "\"";
      }
      for (const PmControlLayout& other : controls) {
        if (&other == &c || other.className == "3DLine") continue;
        Cells there = CellsOf(other);
        if (IsGroupBox(other)) {
          // Its frame: the border rows and columns around what it holds.
          if (!Overlap(at, there)) continue;
          EXPECT_TRUE(IsRadio(c)) << "reaches into " << Describe(other);
          EXPECT_TRUE(at.row > there.row && at.Bottom() < there.Bottom() && at.col > there.col &&
                      at.Right() < there.Right())
              << "on the border of " << Describe(other);
        } else if (!IsGroupBox(c)) {
          EXPECT_FALSE(Overlap(at, there)) << "lies over " << Describe(other);
        }
      }
    }
    WinDestroyWindow(frame);
  }
}

// The first or last glyph of a row of text, "" for none.
std::string FirstGlyph(const std::string& row) {
  if (row.empty()) return "";
  std::size_t length = 1;
  while (length < row.size() && (static_cast<unsigned char>(row[length]) & 0xC0) == 0x80) ++length;
  return row.substr(0, length);
}
std::string LastGlyph(const std::string& row) {
  if (row.empty()) return "";
  std::size_t start = row.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(row[start]) & 0xC0) == 0x80) --start;
  return row.substr(start);
}

// Two controls side by side on a row do not run together: where one ends in a character or a
// border and the next starts with one, a blank lies between them (two buttons' brackets are
// blank enough).
TEST(TemplatesInCells, NeighboursOnARowStayACellApart) {
  for (ULONG id : kProgramTemplates) {
    SCOPED_TRACE("template " + std::to_string(id));
    HWND frame = Load(id);
    ASSERT_NE(frame, NULLHANDLE);
    std::vector<PmControlLayout> controls = PmFrameLayout(frame);
    for (const PmControlLayout& left : controls) {
      for (const PmControlLayout& right : controls) {
        if (&left == &right || left.className == "3DLine" || right.className == "3DLine") continue;
        Cells a = CellsOf(left), b = CellsOf(right);
        if (b.col != a.Right() || b.rows != 1 || b.row < a.row || b.row >= a.Bottom()) continue;
        SCOPED_TRACE(Describe(left) + " before " + Describe(right));
        std::vector<std::string> leftRows = PmWindowRows(left.hwnd), rightRows = PmWindowRows(right.hwnd);
        ASSERT_GT(leftRows.size(), static_cast<std::size_t>(b.row - a.row));
        ASSERT_FALSE(rightRows.empty());
        std::string last = LastGlyph(leftRows[static_cast<std::size_t>(b.row - a.row)]);
        std::string first = FirstGlyph(rightRows[0]);
        if (last == "]" && first == "[") continue;
        EXPECT_TRUE(last == " " || first == " ") << "\"" << last << first << "\"";
      }
    }
    WinDestroyWindow(frame);
  }
}

// A label and its entry field share a row, the labels in the order the template gives them.
TEST(TemplatesInCells, TheBrowsersLabelsStandOnTheirFieldsRows) {
  HWND frame = Load(4);
  ASSERT_NE(frame, NULLHANDLE);
  std::vector<PmControlLayout> controls = PmFrameLayout(frame);
  auto rowOf = [&](USHORT id, const std::string& label) {
    for (const PmControlLayout& c : controls)
      if ((id != 0 && c.id == id) || (id == 0 && c.text == label)) return CellsOf(c).row;
    return -1;
  };
  struct Pair {
    const char* label;
    USHORT field;
  };
  int previous = -1;
  for (Pair p : {Pair{"Sysop :", 401}, Pair{"System :", 402}, Pair{"Phone :", 403}, Pair{"Flags :", 404},
                 Pair{"Location :", 405}, Pair{"Password :", 406}, Pair{"Node :", 410}}) {
    SCOPED_TRACE(p.label);
    int row = rowOf(0, p.label);
    EXPECT_EQ(row, rowOf(p.field, ""));
    EXPECT_GT(row, previous);
    previous = row;
  }
  EXPECT_EQ(rowOf(0, "Cost :"), rowOf(414, ""));
  EXPECT_EQ(rowOf(0, "Modem type :"), rowOf(413, ""));
  WinDestroyWindow(frame);
}

}  // namespace
