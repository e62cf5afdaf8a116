// Frames land on the screen: a position on no screen (stored for one that is gone), with the
// title bar above the top or the status line below the bottom, or with too little of it left on
// the screen across, moves onto the screen; a frame whose title bar and status line show stays.
#include <gtest/gtest.h>

#include <string>

#include "pm/pm.h"
#include "pm/testing.h"

namespace {

SWP PlaceAt(HWND frame, LONG x, LONG y) {
  WinSetWindowPos(frame, NULLHANDLE, x, y, 300, 200, SWP_MOVE | SWP_SIZE);
  SWP swp{};
  WinQueryWindowPos(frame, &swp);
  return swp;
}

TEST(FramesOnScreen, LostFramesMoveOntoTheScreenOthersStay) {
  HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "probe", WS_VISIBLE, 50, 50, 300, 200, NULLHANDLE, HWND_TOP, 1,
                               nullptr, nullptr);
  ASSERT_NE(frame, NULLHANDLE);
  // Far above every screen: the frame comes down until its top is the screen's.
  SWP top = PlaceAt(frame, 100, 100000);
  LONG screenHeight = top.y + top.cy;
  ASSERT_GT(screenHeight, 200);
  EXPECT_EQ(top.x, 100);
  // Far right of every screen: the frame comes in until its right edge is the screen's.
  LONG screenWidth = PlaceAt(frame, 100000, 100).x + 300;
  ASSERT_GT(screenWidth, 400);

  constexpr LONG kAtTheRightEdge = 99999;
  struct Row {
    const char* probes;
    LONG x, y;  // asked for, bottom-up
    LONG wantX, wantY;
  } rows[] = {
      {"on the screen", 100, 100, 100, 100},
      {"a little below the bottom edge: moves up until its status line shows", 120, -20, 120, 0},
      {"half out at the left: its title bar and status line show", -150, 100, -150, 100},
      {"partly off the right edge: its title bar and status line show", screenWidth - 150, 100, screenWidth - 150, 100},
      {"a sliver left at the left edge", -250, 100, 0, 100},
      {"a sliver left at the right edge", screenWidth - 50, 100, screenWidth - 300, 100},
      {"on a screen right of this one that is gone", 3000, 100, kAtTheRightEdge, 100},
      {"far below, on no screen", 100, -5000, 100, 0},
      {"title bar a little above the top", 100, screenHeight - 190, 100, screenHeight - 200},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    SWP swp = PlaceAt(frame, row.x, row.y);
    if (row.wantX != kAtTheRightEdge) EXPECT_EQ(swp.x, row.wantX);
    else EXPECT_GE(swp.x, 0);  // whatever the screen's width
    EXPECT_LT(swp.x, 3000);
    EXPECT_EQ(swp.y, row.wantY);
    EXPECT_EQ(swp.cx, 300);
    EXPECT_EQ(swp.cy, 200);
  }
  WinDestroyWindow(frame);
}

}  // namespace
