// Window positions kept in orvex.ini between runs: the value form, what is not saved, what a
// restore changes, and the main dialog coming back where it was closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pm/layout_testing.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "shell/orvex.h"
#include "base/positions.h"
#include "support/back_end.h"
#include "support/temp_dir.h"

namespace {

SWP PositionOf(HWND hwnd) {
  SWP swp;
  WinQueryWindowPos(hwnd, &swp);
  return swp;
}

std::string Stored(const char* key) {
  char value[80] = {};
  PrfQueryProfileString(PositionsProfile(), PositionsApplication(), key, "(none)", value, sizeof value);
  return value;
}

class Positions : public testing::Test {
 protected:
  void SetUp() override {
    dir.Write("orvex.cfg", "[log]\nquantity=0\n");
    dir.Enter();
    window = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "probe", WS_VISIBLE, 100, 100, 300, 200, NULLHANDLE, HWND_TOP, 1,
                             nullptr, nullptr);
  }
  void TearDown() override {
    WinDestroyWindow(window);
    ClosePositionsProfile();
  }
  // Where the user dragged it: also partly below the screen.
  void Place(LONG x, LONG y, LONG cx, LONG cy) {
    WinSetWindowPos(window, NULLHANDLE, 0, 0, cx, cy, SWP_SIZE);
    PmMoveFromOutside(window, x, y);
    SWP swp = PositionOf(window);
    ASSERT_EQ(swp.x, x);
    ASSERT_EQ(swp.y, y);
  }

  TempDir dir;
  HWND window = NULLHANDLE;
};

// The rows share one key and build on each other. Row two stores y = -20 as 4294967296 - 20 =
// 4294967276. Rows three and four have x = 0 and x = -5, so nothing is written and row two's value
// must still be there. The last row, with x = 1, shows that the first pixel inside the edge is
// enough to save again.
TEST_F(Positions, SavedAsFourUnsignedNumbersUnlessTheLeftEdgeIsOffTheScreen) {
  struct Row {
    const char* probes;
    LONG x, y, cx, cy;
    const char* stored;
  } rows[] = {
      {"on the screen", 120, 80, 300, 200, "120,80,300,200"},
      {"below the screen", 130, -20, 310, 210, "130,4294967276,310,210"},
      {"at the left edge: the older value stays", 0, 90, 300, 200, "130,4294967276,310,210"},
      {"beyond the left edge", -5, 90, 300, 200, "130,4294967276,310,210"},
      {"one pixel in", 1, 2, 300, 200, "1,2,300,200"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    Place(row.x, row.y, row.cx, row.cy);
    SavePosition(window, "log3");
    EXPECT_EQ(Stored("log3"), row.stored);
  }
  // The file keeps the value after the profile is closed.
  ClosePositionsProfile();
  // This read opens the profile anew, so the value comes from the file and not from what the
  // closed profile held.
  EXPECT_EQ(Stored("log3"), "1,2,300,200");
  EXPECT_TRUE(std::filesystem::exists(dir / "orvex.ini"));
}

// A desktop and a terminal session of one node share orvex.ini: neither moves the other's
// windows, since a terminal's places are cells of another screen.
TEST_F(Positions, EachBackEndKeepsItsOwnPlaces) {
  const char* own = TestsRunOnTerminal() ? "Positions.tty" : "Positions";
  const char* other = TestsRunOnTerminal() ? "Positions" : "Positions.tty";
  EXPECT_STREQ(PositionsApplication(), own);
  PrfWriteProfileString(PositionsProfile(), other, "log3", "500,400,600,300");
  Place(120, 80, 300, 200);
  SavePosition(window, "log3");
  ClosePositionsProfile();
  char value[80] = {};
  PrfQueryProfileString(PositionsProfile(), own, "log3", "", value, sizeof value);
  EXPECT_STREQ(value, "120,80,300,200");
  PrfQueryProfileString(PositionsProfile(), other, "log3", "", value, sizeof value);
  EXPECT_STREQ(value, "500,400,600,300");
  // The other back end's value is not taken for this one's.
  PrfWriteProfileString(PositionsProfile(), own, "log3", nullptr);
  Place(120, 80, 300, 200);
  RestorePosition(window, "log3", true);
  EXPECT_EQ(PositionOf(window).x, 120);
  EXPECT_EQ(PositionOf(window).cx, 300);
}

TEST_F(Positions, RestoreMovesAndSizesOnlyWhatItIsAskedTo) {
  struct Row {
    const char* probes;
    const char* stored;  // null: no value under the key
    bool withSize;
    LONG x, y, cx, cy;
  } rows[] = {
      {"no value", nullptr, true, 100, 100, 300, 200},
      {"the default form", "0,0", true, 100, 100, 300, 200},
      {"three numbers", "300,200,400", true, 100, 100, 300, 200},
      {"not numbers", "left,top,wide,high", true, 100, 100, 300, 200},
      {"position only", "300,200,400,250", false, 300, 200, 300, 200},
      {"position and size", "300,200,400,250", true, 300, 200, 400, 250},
      {"left of the screen", "4294967216,200,400,250", true, -80, 200, 400, 250},
      {"below the screen: up until its status line shows", "310,4294967276,400,250", true, 310, 0, 400, 250},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    Place(100, 100, 300, 200);
    if (row.stored != nullptr) PrfWriteProfileString(PositionsProfile(), PositionsApplication(), row.probes, row.stored);
    RestorePosition(window, row.probes, row.withSize);
    SWP swp = PositionOf(window);
    EXPECT_EQ(swp.x, row.x);
    EXPECT_EQ(swp.y, row.y);
    EXPECT_EQ(swp.cx, row.cx);
    EXPECT_EQ(swp.cy, row.cy);
  }
}

class MainDialogPosition : public testing::Test {
 protected:
  void SetUp() override {
    dir.Write("orvex.cfg", "[log]\nquantity=0\n");
    dir.Enter();
  }
  TempDir dir;
};

TEST_F(MainDialogPosition, FirstStartUsesTheTemplateAndACloseSavesThePlace) {
  ASSERT_FALSE(std::filesystem::exists(dir / "orvex.ini"));
  auto application = std::make_unique<Main>(0, nullptr);
  HWND dialog = MainDialogWindow;
  // Template 1 stands at (25, 33) in dialog units, quarters and eighths of the system font's
  // character cell (not of the dialog's own font).
  int cellWidth = 0, cellHeight = 0;
  PmDialogUnitCell(&cellWidth, &cellHeight);
  SWP first = PositionOf(dialog);
  EXPECT_EQ(first.x, 25 * cellWidth / 4);
  EXPECT_EQ(first.y, 33 * cellHeight / 8);

  WinSetWindowPos(dialog, NULLHANDLE, 200, 150, 0, 0, SWP_MOVE);
  WinPostMsg(dialog, WM_CLOSE, 0, 0);
  application->Run();
  application.reset();
  EXPECT_EQ(Stored("main"), "200,150," + std::to_string(first.cx) + "," + std::to_string(first.cy));
  ClosePositionsProfile();

  // The next start comes back there, whatever size was stored.
  PrfWriteProfileString(PositionsProfile(), PositionsApplication(), "main", "210,160,999,999");
  ClosePositionsProfile();
  application = std::make_unique<Main>(0, nullptr);
  dialog = MainDialogWindow;
  SWP again = PositionOf(dialog);
  EXPECT_EQ(again.x, 210);
  EXPECT_EQ(again.y, 160);
  EXPECT_EQ(again.cx, first.cx);
  EXPECT_EQ(again.cy, first.cy);
  WinPostMsg(dialog, WM_CLOSE, 0, 0);
  application->Run();
}

}  // namespace
