// The node viewer's rows and header as they come out on the screen: cells by the list font's
// average width, the What text in its flavour's colour, the highlight of the selected row, and
// the dialog following the font's width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "outbound/node_viewer.h"
#include "outbound/node_viewer_rows.h"
#include "outbound/outbound_list.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "support/back_end.h"
#include "viewer_fixture.h"

namespace {

TEST(BaseName, IsWhatFollowsTheLastSeparator) {
  struct Case {
    std::string_view path, base;
  };
  const Case cases[] = {
      {"/var/spool/ftn/files/nodelist.zip", "nodelist.zip"},
      {"nodelist.zip", "nodelist.zip"},                   // no separator: the whole path
      {"C:\\FIDO\\FILES\\NODEDIFF.A12", "NODEDIFF.A12"},  // the old systems' separator
      {"/srv/ftn\\odd name.txt", "odd name.txt"},         // whichever comes last
      {"/srv/ftn/", ""},
      {"", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(BaseName(row.path), row.base);
  }
}

TEST(FlavourColour, FollowsTheOutboundListsTable) {
  struct Case {
    char digit;
    LONG colour;
  };
  const Case cases[] = {{'0', CLR_BACKGROUND}, {'1', CLR_RED},      {'2', CLR_PINK},      {'3', CLR_BLUE},
                        {'4', CLR_BLACK},      {'5', CLR_RED},      {'6', CLR_DARKGREEN}, {'x', CLR_DARKGREEN},
                        {' ', CLR_DARKGREEN},  {'/', CLR_DARKGREEN}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.digit);
    EXPECT_EQ(FlavourColours(row.digit, CLR_DARKGREEN), row.colour);
  }
}

TEST(NextRowField, TakesRunsOfCommasAsOneSeparator) {
  std::string_view text = ",a,,b,,,c";
  std::vector<std::string_view> fields;
  for (std::string_view field = NextRowField(text); !field.empty(); field = NextRowField(text)) fields.push_back(field);
  EXPECT_EQ(fields, (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_EQ(NextRowField(text), "");
}

class ViewerRows : public ViewerTest {
 protected:
  std::string ExtraConfig() const override { return "[fonts]\nnview=14.Helv\n"; }
  void SetUp() override {
    ViewerTest::SetUp();
    // One file of each flavour; binkd's call order makes the rows 5, 2, 1, 3, 4.
    for (const char* flow : {"ilo", "clo", "dlo", "flo", "hlo"})
      OutWrite(std::string("139c0002.") + flow, DataFile(flow, "0123456789") + "\n");
  }
};

struct Rgb {
  int r, g, b;
};
Rgb ToRgb(ULONG pixel) { return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)}; }
// A pixel drawn in colour rgb (the core of a glyph's stroke, not its anti-aliased edge).
bool Near(ULONG pixel, ULONG rgb) {
  Rgb p = ToRgb(pixel), c = ToRgb(rgb);
  return std::abs(p.r - c.r) < 40 && std::abs(p.g - c.g) < 40 && std::abs(p.b - c.b) < 40;
}

// Geometry of the rows in a grab of list 508: the viewport's offset inside the list's frame
// is found as the first row of pixels of the selected row's highlight.
struct RowGeometry {
  int left = 0;    // x of the viewport's left edge in the grab
  int top = 0;     // y of the first row's top edge in the grab
  int height = 0;  // row height
};

int RowHeight() {
  FONTMETRICS metrics;
  HPS hps = WinGetPS(ViewerTest::Control(kViewerFileList));
  GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
  WinReleasePS(hps);
  return metrics.lMaxBaselineExt;
}

// Pixels of colour rgb inside rows [row] of the grab, between x0 and x1.
int CountInRow(const PmImage& image, const RowGeometry& rows, int row, int x0, int x1, ULONG rgb) {
  int count = 0;
  for (int y = rows.top + row * rows.height; y < rows.top + (row + 1) * rows.height && y < image.height; ++y)
    for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) count += Near(image.Pixel(x, y), rgb);
  return count;
}

TEST_F(ViewerRows, TheWhatTextIsDrawnInItsFlavoursColourAndTheSelectionAcrossTheRow) {
  InViewer("2:5020/2", [&] {
    HWND list = Control(kViewerFileList);
    ASSERT_EQ(Rows().size(), 5u);
    // Rows no outbound gives, drawn all the same: no flavour, and a character that is none.
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("/x/none,1,0none,-"));
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("/x/odd,1,?odd,-"));
    // Linux paths are long: the fields after one still get their cells.
    std::string longRow = "/srv/" + std::string(200, 'd') + "/long.txt,1,3send,leave";
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(longRow.c_str()));
    // Tall enough for every row; the dialog keeps the template's height. A terminal's dialog
    // has no room above the list, so there the list grows down over the controls below it.
    SWP swp;
    WinQueryWindowPos(list, &swp);
    LONG tall = 9 * RowHeight() + 8;
    if (TestsRunOnTerminal())
      WinSetWindowPos(list, NULLHANDLE, swp.x, swp.y + swp.cy - tall, swp.cx, tall, SWP_MOVE | SWP_SIZE);
    else WinSetWindowPos(list, NULLHANDLE, 0, 0, swp.cx, tall, SWP_SIZE);
    Select(1);
    PmProcessEvents();
    PmImage image = PmGrabWindow(list);
    ASSERT_GT(image.width, 0);

    ULONG highlight = PmColourRgb(list, SYSCLR_HILITEBACKGROUND);
    ULONG base = PmColourRgb(list, SYSCLR_ENTRYFIELD);
    RowGeometry rows;
    rows.height = RowHeight();
    // The highlight's first line is row 1's top edge; its first column the viewport's left edge.
    bool found = false;
    for (int y = 0; y < image.height && !found; ++y)
      for (int x = 0; x < image.width / 2 && !found; ++x)
        if (image.Pixel(x, y) == highlight) {
          rows.left = x;
          rows.top = y - rows.height;
          found = true;
        }
    ASSERT_TRUE(found) << "no highlighted row";
    int cw = ViewerCharWidth;
    int whatLeft = rows.left + (16 + 7) * cw, whatRight = whatLeft + 10 * cw;

    struct Case {
      int row;
      ULONG colour;
      const char* what;
    };
    const Case cases[] = {
        {0, 0xFF0000, "5 immediate: red"},
        {2, 0xFF0000, "1 direct: red"},
        {3, 0x0000FF, "3 normal: blue"},
        {4, 0x000000, "4 hold: black"},
        {6, 0x000000, "not a digit: the row's text colour"},
        {7, 0x0000FF, "3 normal after a long path: blue"},
    };
    for (const Case& row : cases) {
      SCOPED_TRACE(row.what);
      EXPECT_GT(CountInRow(image, rows, row.row, whatLeft, whatRight, row.colour), 0);
    }
    // Crash is pink, also on the highlight.
    EXPECT_GT(CountInRow(image, rows, 1, whatLeft, whatRight, 0xFF00FF), 0);
    // Only the What cell is coloured.
    EXPECT_EQ(CountInRow(image, rows, 3, rows.left, whatLeft, 0x0000FF), 0);
    EXPECT_EQ(CountInRow(image, rows, 3, whatRight, image.width, 0x0000FF), 0);
    // Flavour "0" draws in the background: the What cell of that row stays empty.
    EXPECT_EQ(CountInRow(image, rows, 5, whatLeft, whatRight, 0x000000), 0);
    EXPECT_GT(CountInRow(image, rows, 5, rows.left, whatLeft, 0x000000), 0);  // its name is there

    // The selected row is highlighted from its left to its right edge, the others are not.
    int mid = rows.top + rows.height + rows.height / 2;
    for (int x : {rows.left, rows.left + 1, image.width / 2, image.width - rows.left - 1}) {
      SCOPED_TRACE(x);
      EXPECT_EQ(image.Pixel(x, rows.top + rows.height), highlight);
      EXPECT_EQ(image.Pixel(x, rows.top + 2 * rows.height - 1), highlight);
      EXPECT_EQ(image.Pixel(x, rows.top + 3 * rows.height - 1), base);
    }
    EXPECT_EQ(image.Pixel(image.width - rows.left - 1, mid), highlight);
  });
}

// On a terminal: the header's texts stand in the columns of the rows' fields, the left-aligned
// ones from the column's first cell and Size centred as the sizes are.
void ExpectHeaderTextsInTheRowsColumns(HWND header, HWND list) {
  SWP headerPos, listPos;
  WinQueryWindowPos(header, &headerPos);
  WinQueryWindowPos(list, &listPos);
  EXPECT_EQ(headerPos.x, listPos.x) << "the header starts over the rows";
  std::vector<std::string> titles = TerminalRowsOf(header), rows = TerminalRowsOf(list);
  ASSERT_EQ(titles.size(), 1u);
  ASSERT_GE(rows.size(), 4u);
  const std::string& row = rows[3];  // the normal file: flo, 10 bytes, send, leave
  struct Column {
    int start, width;
    const char *title, *field;
    bool centred;
  };
  const Column columns[] = {
      {0, 16, "Filename", "flo", false},
      {16, 7, "Size", "10", true},
      {23, 10, "What", "send", false},
      {33, 11, "After", "leave", false},
  };
  for (const Column& column : columns) {
    SCOPED_TRACE(column.title);
    for (const auto& [line, text] : {std::pair{titles[0], column.title}, std::pair{row, column.field}}) {
      ASSERT_GT(line.size(), static_cast<std::size_t>(column.start)) << line;
      std::string cell = line.substr(column.start, column.width);  // the last one may be cut
      std::size_t at = cell.find(text);
      ASSERT_NE(at, std::string::npos) << "[" << cell << "]";
      EXPECT_EQ(cell.find_first_not_of(' '), at) << "[" << cell << "]";
      std::size_t after = cell.size() - at - std::string_view(text).size();
      EXPECT_EQ(cell.find_first_not_of(' ', at + std::string_view(text).size()), std::string::npos);
      if (column.centred) EXPECT_LE(std::max(at, after) - std::min(at, after), 1u) << "[" << cell << "]";
      else EXPECT_EQ(at, 0u) << "[" << cell << "]";
    }
  }
}

TEST_F(ViewerRows, TheHeaderIsPaintedInTheRowsCells) {
  InViewer("2:5020/2", [&] {
    HWND header = Control(kViewerFileHeader);
    PmImage image = PmGrabWindow(header);
    ASSERT_GT(image.width, 0);
    ULONG text = PmColourRgb(header, SYSCLR_OUTPUTTEXT);
    ULONG background = PmColourRgb(header, SYSCLR_DIALOGBACKGROUND);
    int cw = ViewerCharWidth;
    // Text in each of the four cells; the gap after "Size" (centred in 7 characters) is empty.
    auto inkBetween = [&](int x0, int x1) {
      int ink = 0;
      for (int y = 0; y < image.height; ++y)
        for (int x = x0; x < std::min(x1, image.width); ++x) ink += Near(image.Pixel(x, y), text);
      return ink;
    };
    EXPECT_GT(inkBetween(0, 8 * cw), 0);         // Filename
    EXPECT_GT(inkBetween(18 * cw, 21 * cw), 0);  // Size, centred
    EXPECT_EQ(inkBetween(16 * cw, 17 * cw), 0);  // left of the centred Size
    EXPECT_GT(inkBetween(23 * cw, 27 * cw), 0);  // What, the leading digit not shown
    EXPECT_EQ(image.Pixel(image.width - 1, image.height / 2), background);
    if (TestsRunOnTerminal()) {
      ExpectHeaderTextsInTheRowsColumns(header, Control(kViewerFileList));
      return;  // one font: nothing to follow
    }
    // The header and the status line took the list's font.
    char listFont[128] = {}, headerFont[128] = {}, statusFont[128] = {};
    WinQueryPresParam(Control(kViewerFileList), PP_FONTNAMESIZE, 0, nullptr, sizeof listFont, listFont, 0);
    WinQueryPresParam(header, PP_FONTNAMESIZE, 0, nullptr, sizeof headerFont, headerFont, 0);
    WinQueryPresParam(Control(5555), PP_FONTNAMESIZE, 0, nullptr, sizeof statusFont, statusFont, 0);
    EXPECT_STREQ(listFont, "14.Helv");
    EXPECT_STREQ(headerFont, "14.Helv");
    EXPECT_STREQ(statusFont, "14.Helv");
  });
}

// Widths of the dialog and of the controls that follow the font.
std::vector<LONG> FollowingWidths() {
  std::vector<LONG> widths;
  for (HWND hwnd : {ViewerTest::Viewer(), ViewerTest::Control(kViewerFileList), ViewerTest::Control(kViewerFileHeader),
                    ViewerTest::Control(kViewerAddress), ViewerTest::Control(5555)}) {
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    widths.push_back(swp.cx);
  }
  return widths;
}

LONG AverageWidth(HWND hwnd) {
  FONTMETRICS metrics;
  HPS hps = WinGetPS(hwnd);
  GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
  WinReleasePS(hps);
  return metrics.lAveCharWidth;
}

TEST_F(ViewerRows, TheDialogFollowsTheAverageWidthOfTheListFont) {
  if (TestsRunOnTerminal()) GTEST_SKIP() << "a terminal has one font: its average width never changes";
  InViewer("2:5020/2", [&] {
    HWND list = Control(kViewerFileList);
    std::vector<LONG> start = FollowingWidths();
    LONG startWidth = AverageWidth(list);
    ASSERT_EQ(ViewerCharWidth, startWidth);
    SWP buttonBefore;
    WinQueryWindowPos(Control(kViewerOk), &buttonBefore);
    bool onePixelWider = false;
    for (int points = 6; points <= 24; ++points) {
      std::string font = std::to_string(points) + ".Helv";
      SCOPED_TRACE(font);
      WinSetPresParam(list, PP_FONTNAMESIZE, static_cast<ULONG>(font.size() + 1), font.c_str());
      LONG growth = AverageWidth(list) - startWidth;
      onePixelWider |= growth == 1;
      std::vector<LONG> widths = FollowingWidths();
      for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_EQ(widths[i] - start[i], 44 * growth) << i;
    }
    EXPECT_TRUE(onePixelWider) << "no Helv size was one pixel wider on average";
    // Buttons keep their size and place.
    SWP buttonAfter;
    WinQueryWindowPos(Control(kViewerOk), &buttonAfter);
    EXPECT_EQ(buttonAfter.cx, buttonBefore.cx);
    EXPECT_EQ(buttonAfter.x, buttonBefore.x);
  });
}

}  // namespace
