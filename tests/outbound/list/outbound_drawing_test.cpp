// How the outbound list and its header come out on the screen, checked on rendered pixels:
// flavour letters in their colours, the selected line, and the dialog's width following the
// list font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "main_dialog_fixture.h"
#include "outbound/outbound_list.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "base/window_helpers.h"
#include "support/back_end.h"

namespace {

struct Metrics {
  LONG averageWidth;
  LONG height;
};

Metrics FontMetrics(HWND hwnd) {
  FONTMETRICS metrics;
  HPS hps = WinGetPS(hwnd);
  GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
  WinReleasePS(hps);
  return {metrics.lAveCharWidth, metrics.lMaxBaselineExt};
}

std::string FontOf(HWND hwnd) {
  char font[128] = {};
  WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof font, font, QPF_NOINHERIT);
  return font;
}

void SetFont(HWND hwnd, const std::string& font) {
  WinSetPresParam(hwnd, PP_FONTNAMESIZE, static_cast<ULONG>(font.size() + 1), font.c_str());
}

LONG Width(HWND hwnd) {
  SWP swp;
  WinQueryWindowPos(hwnd, &swp);
  return swp.cx;
}

// The list's lines as drawn: where the first line's cells begin and how high a line is.
class DrawnList {
 public:
  DrawnList(HWND list, const PmImage& image, int selectedRow) : image_(image) {
    Metrics metrics = FontMetrics(list);
    average_ = metrics.averageWidth;
    height_ = metrics.height;
    highlight_ = PmColourRgb(list, SYSCLR_HILITEBACKGROUND);
    // The selected line's highlight shows where the lines begin.
    for (int y = 0; y < image.height && top_ < 0; ++y)
      for (int x = 0; x < image.width && top_ < 0; ++x)
        if (image.Pixel(x, y) == highlight_) std::tie(left_, top_) = std::pair(x, y - selectedRow * height_);
  }

  bool Found() const { return top_ >= 0; }
  int Left() const { return left_; }
  // The colours of a cell: flavour cell k (0 to 4) of a row.
  std::set<ULONG> FlavourCell(int row, int k) const {
    int from = left_ + average_ * (47 + 2 * k);
    return Colours(from, from + 2 * average_, row);
  }
  // The colours of a row from x to the end of the image's line, less the list's border.
  std::set<ULONG> Colours(int from, int to, int row) const {
    std::set<ULONG> colours;
    for (int y = top_ + row * height_; y < top_ + (row + 1) * height_; ++y)
      for (int x = from; x < to; ++x) colours.insert(image_.Pixel(x, y));
    return colours;
  }
  // The first pixel line of a row, from the left of the lines to x.
  std::set<ULONG> TopLine(int row, int to) const {
    std::set<ULONG> colours;
    for (int x = left_; x < to; ++x) colours.insert(image_.Pixel(x, top_ + row * height_));
    return colours;
  }

 private:
  const PmImage& image_;
  LONG average_ = 0;
  LONG height_ = 0;
  ULONG highlight_ = 0;
  int left_ = -1;
  int top_ = -1;
};

// Whether a pixel shows ink of the colour drawn over the background with at least half
// coverage: text edges blend the two.
bool HasInk(const std::set<ULONG>& colours, ULONG ink, ULONG background) {
  auto channel = [](ULONG rgb, int shift) { return static_cast<double>((rgb >> shift) & 0xFF); };
  for (ULONG pixel : colours) {
    double along = 0, length = 0, off = 0;
    for (int shift : {0, 8, 16}) {
      double d = channel(ink, shift) - channel(background, shift);
      along += (channel(pixel, shift) - channel(background, shift)) * d;
      length += d * d;
    }
    if (length == 0) continue;
    double t = along / length;
    for (int shift : {0, 8, 16}) {
      double expected = channel(background, shift) + t * (channel(ink, shift) - channel(background, shift));
      off = std::max(off, std::abs(channel(pixel, shift) - expected));
    }
    if (t >= 0.5 && off <= 12) return true;
  }
  return false;
}

class OutboundDrawing : public MainDialogTest {};

TEST_F(OutboundDrawing, FlavourLettersComeOutInTheirColours) {
  Start();
  SetLines({"2:5020/1,1,1K,0,1m,P0,M1,X2,A3,R4", "2:5020/2,12,99K,busy,47h,P5,M ,X3,A ,R ",
            "1:2/3,1,10,1,1m,P ,M4,X ,A5,R "});
  WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  PmImage image = PmGrabWindow(List());
  DrawnList drawn(List(), image, 1);
  ASSERT_TRUE(drawn.Found());

  auto rgb = [&](LONG colour) { return PmColourRgb(List(), colour); };
  const ULONG background = rgb(SYSCLR_ENTRYFIELD);
  const ULONG selectedBackground = rgb(SYSCLR_HILITEBACKGROUND);
  struct Row {
    const char* probes;
    int row;
    int cell;
    std::optional<ULONG> letter;  // none: nothing but the background shows
    ULONG background;
  } rows[] = {
      {"0: the background colour", 0, 0, std::nullopt, background},
      {"1: red", 0, 1, rgb(CLR_RED), background},
      {"2: pink", 0, 2, rgb(CLR_PINK), background},
      {"3: blue", 0, 3, rgb(CLR_BLUE), background},
      {"4: black", 0, 4, rgb(CLR_BLACK), background},
      {"5 on a selected line: red", 1, 0, rgb(CLR_RED), selectedBackground},
      {"space on a selected line: its foreground", 1, 1, rgb(SYSCLR_HILITEFOREGROUND), selectedBackground},
      {"3 on a selected line: blue", 1, 2, rgb(CLR_BLUE), selectedBackground},
      {"space: the line's foreground", 2, 0, rgb(CLR_NEUTRAL), background},
      {"4 after a space", 2, 1, rgb(CLR_BLACK), background},
      {"5: red", 2, 3, rgb(CLR_RED), background},
  };
  const std::set<ULONG> flavourColours = {rgb(CLR_RED), rgb(CLR_PINK), rgb(CLR_BLUE)};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    std::set<ULONG> colours = drawn.FlavourCell(row.row, row.cell);
    EXPECT_TRUE(colours.count(row.background));
    if (!row.letter) {
      EXPECT_EQ(colours, std::set<ULONG>{row.background});
      continue;
    }
    EXPECT_TRUE(HasInk(colours, *row.letter, row.background)) << std::hex << *row.letter;
    for (ULONG other : flavourColours) {
      if (other != *row.letter) {
        EXPECT_FALSE(HasInk(colours, other, row.background)) << std::hex << other;
      }
    }
  }
}

TEST_F(OutboundDrawing, ASelectedLineIsHighlightedAcrossItsFullWidth) {
  Start();
  SetLines({"2:5020/1,1,1K,0,1m,P ,M ,X2,A ,R ", "2:5020/2,1,1K,0,1m,P ,M ,X2,A ,R "});
  WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  PmImage image = PmGrabWindow(List());
  DrawnList drawn(List(), image, 0);
  ASSERT_TRUE(drawn.Found());
  const ULONG highlight = PmColourRgb(List(), SYSCLR_HILITEBACKGROUND);
  const ULONG background = PmColourRgb(List(), SYSCLR_ENTRYFIELD);
  // Right of the last cell up to the list's border, and above the text, all in the highlight.
  int inner = image.width - drawn.Left();
  EXPECT_EQ(drawn.TopLine(0, inner), std::set<ULONG>{highlight});
  int lastCell = drawn.Left() + static_cast<int>(FontMetrics(List()).averageWidth) * kOutboundLineWidth;
  ASSERT_LT(lastCell, inner);
  EXPECT_EQ(drawn.Colours(lastCell, inner, 0), std::set<ULONG>{highlight});
  // The unselected line has no highlight anywhere.
  EXPECT_FALSE(drawn.Colours(drawn.Left(), inner, 1).count(highlight));
  EXPECT_EQ(drawn.TopLine(1, inner), std::set<ULONG>{background});
}

TEST_F(OutboundDrawing, TheHeaderShowsTheColumnsAboveTheirCells) {
  Start();
  HWND header = Control(kHeaderId);
  PmImage image = PmGrabWindow(header);
  ASSERT_GT(image.width, 0);
  const ULONG dialogBackground = PmColourRgb(header, SYSCLR_DIALOGBACKGROUND);
  const LONG average = FontMetrics(List()).averageWidth;
  auto inked = [&](int from, int to) {
    for (int y = 0; y < image.height; ++y)
      for (int x = from; x < std::min(to, image.width); ++x)
        if (image.Pixel(x, y) != dialogBackground) return true;
    return false;
  };
  // "Address" from the left; the space between Age and the flavour letters stays empty.
  EXPECT_TRUE(inked(0, average * 4));
  EXPECT_FALSE(inked(average * 24 - average / 2, average * 24 + average / 2));
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(inked(average * (47 + 2 * k), average * (49 + 2 * k)));
  }
  EXPECT_FALSE(inked(average * kOutboundLineWidth + 1, image.width));
}

// Sizes of "N.Helv" whose average widths are one pixel apart.
std::optional<std::pair<std::string, std::string>> FontsOnePixelApart(HWND probe) {
  std::string original = FontOf(probe);
  std::optional<std::pair<std::string, std::string>> found;
  std::string previous;
  LONG previousWidth = 0;
  for (int size = 7; size <= 20 && !found; ++size) {
    std::string font = std::to_string(size) + ".Helv";
    SetFont(probe, font);
    LONG width = FontMetrics(probe).averageWidth;
    if (previousWidth != 0 && width == previousWidth + 1) found = std::pair(previous, font);
    previous = font;
    previousWidth = width;
  }
  SetFont(probe, original);
  return found;
}

TEST_F(OutboundDrawing, AFontOnePixelWiderOnAverageWidensTheDialogBy57Pixels) {
  if (TestsRunOnTerminal()) GTEST_SKIP() << "a terminal has one font: every glyph is one 8 by 16 cell";
  Start();
  auto fonts = FontsOnePixelApart(Control(kHeaderId));
  ASSERT_TRUE(fonts.has_value());
  SetFont(List(), fonts->first);
  const LONG narrow = FontMetrics(List()).averageWidth;

  const ULONG widened[] = {kOutboundListId, kHeaderId, kCommandBoxId, kStatusLineId};
  auto widths = [&] {
    std::vector<LONG> result{Width(Dialog())};
    for (ULONG id : widened) result.push_back(Width(Control(id)));
    for (ULONG id : {102u, 105u, 106u}) result.push_back(Width(Control(id)));
    return result;
  };
  std::vector<LONG> before = widths();
  SWP dialogBefore;
  WinQueryWindowPos(Dialog(), &dialogBefore);

  SetFont(List(), fonts->second);
  ASSERT_EQ(FontMetrics(List()).averageWidth, narrow + 1);
  std::vector<LONG> after = widths();
  SWP dialogAfter;
  WinQueryWindowPos(Dialog(), &dialogAfter);

  for (std::size_t i = 0; i <= std::size(widened); ++i) EXPECT_EQ(after[i], before[i] + 57) << i;
  for (std::size_t i = std::size(widened) + 1; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << "a button";
  EXPECT_EQ(dialogAfter.x, dialogBefore.x);
  EXPECT_EQ(dialogAfter.y, dialogBefore.y);
  // The header and the status line follow the list's font.
  EXPECT_EQ(FontOf(Control(kHeaderId)), fonts->second);
  EXPECT_EQ(FontOf(Control(kStatusLineId)), fonts->second);

  // And back: narrower by as much.
  SetFont(List(), fonts->first);
  EXPECT_EQ(widths(), before);
}

TEST_F(OutboundDrawing, AFontOfTheSameAverageWidthChangesNothing) {
  Start();
  // Another face of the same average width, if the machine has one; else the same font again.
  std::string current = FontOf(List());
  const LONG average = FontMetrics(List()).averageWidth;
  std::string same = current;
  for (const char* candidate : {"10.Helv Bold", "10.Tms Rmn", "11.Tms Rmn", "9.Helv Bold"}) {
    SetFont(Control(kCommandBoxId), candidate);
    if (FontMetrics(Control(kCommandBoxId)).averageWidth == average && FontOf(Control(kCommandBoxId)) != current) {
      same = candidate;
      break;
    }
  }
  std::string headerFont = FontOf(Control(kHeaderId));
  LONG dialogWidth = Width(Dialog());
  LONG headerWidth = Width(Control(kHeaderId));

  SetFont(List(), same);
  EXPECT_EQ(FontMetrics(List()).averageWidth, average);
  EXPECT_EQ(Width(Dialog()), dialogWidth);
  EXPECT_EQ(Width(Control(kHeaderId)), headerWidth);
  EXPECT_EQ(FontOf(Control(kHeaderId)), headerFont) << "no font is copied";
}

TEST_F(OutboundDrawing, TheListOpensWideEnoughForItsColumns) {
  Start();
  const LONG average = FontMetrics(List()).averageWidth;
  EXPECT_EQ(Width(Control(kHeaderId)), average * kOutboundLineWidth);
  EXPECT_GE(Width(List()), average * kOutboundLineWidth);
  // The separator above the status line still reaches the right edge.
  SWP separator, dialog;
  WinQueryWindowPos(Control(0xFFFF), &separator);
  WinQueryWindowPos(Dialog(), &dialog);
  EXPECT_GE(separator.x + separator.cx, dialog.cx);
}

}  // namespace
