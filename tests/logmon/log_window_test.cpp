// Log windows as the main dialog opens them: quantity, title, position key, the size rule on
// the real layer, the minimum size, and closing.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "log_fixture.h"
#include "core/settings.h"
#include "logmon/log_window.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "shell/orvex.h"
#include "base/positions.h"

namespace {

using LogWindowsTest = LogWindowTest;

SWP Pos(HWND hwnd) {
  SWP swp;
  WinQueryWindowPos(hwnd, &swp);
  return swp;
}

// Sizes and places of every control of a log window.
std::map<ULONG, SWP> Controls(HWND window) {
  std::map<ULONG, SWP> controls;
  // The list in braces needs one element type, hence ULONG{5555} for the bare number beside the
  // named ids.
  for (ULONG id : {kLogListId, kConnectionButtonId, kFindButtonId, kForwardButtonId, kBackwardButtonId, kSeparatorId,
                   ULONG{5555}, kSearchBoxId})
    controls[id] = Pos(WinWindowFromID(window, id));
  return controls;
}

// The first map holds the expected values. Only its ids are looked up, and at() throws if the
// second map lacks one; both maps come from Controls, so their ids agree.
void ExpectSameControls(const std::map<ULONG, SWP>& a, const std::map<ULONG, SWP>& b) {
  for (const auto& [id, swp] : a) {
    SCOPED_TRACE(id);
    EXPECT_EQ(b.at(id).x, swp.x);
    EXPECT_EQ(b.at(id).y, swp.y);
    EXPECT_EQ(b.at(id).cx, swp.cx);
    EXPECT_EQ(b.at(id).cy, swp.cy);
  }
}

TEST_F(LogWindowsTest, QuantityComesFromTheConfiguration) {
  struct Row {
    const char* probe;
    const char* config;
    int quantity;
    bool notice;
  };
  // Rows that leave out the last member get notice = false: no notice is expected unless the
  // quantity was cut.
  const std::vector<Row> rows = {
      {"no key: one window", "[log]\n", 1},
      {"no file section", "", 1},
      {"three", "[Log]\nquantity=3\n", 3},
      {"nineteen", "[log]\nQuantity=19\n", 19},
      {"twenty: cut to nineteen", "[log]\nquantity=20\n", 19, true},
      {"many: cut to nineteen", "[log]\nquantity=400\n", 19, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    WriteConfig(row.config);
    // Without this the second row onwards would be answered with the quantity cached for the row
    // before it.
    settings::ForgetLogSettings();
    EXPECT_EQ(LogQuantity(), row.quantity);
    EXPECT_EQ(std::string(LogQuantityNotice()).empty(), !row.notice) << LogQuantityNotice();
    // Served from the cache afterwards.
    WriteConfig("[log]\nquantity=7\n");
    // No row expects 7, so a fresh read of the file just written would show up here.
    EXPECT_EQ(LogQuantity(), row.quantity);
  }
}

// Zero doubles as "not read yet": the second call sees the new file although ForgetLogSettings is
// not called in between.
TEST_F(LogWindowsTest, AQuantityOfZeroIsReadAgainAtEachCall) {
  WriteConfig("[log]\nquantity=0\n");
  EXPECT_EQ(LogQuantity(), 0);
  WriteConfig("[log]\nquantity=2\n");
  EXPECT_EQ(LogQuantity(), 2);
}

TEST_F(LogWindowsTest, TheTableHoldsLogNumbersOneToNineteen) {
  for (int n : {0, 20, 21, -1}) {
    // The handle is a dummy, but not NULLHANDLE, so a number outside 1 to 19 that was stored after
    // all would be noticed on the next line.
    SetLogWindow(n, 0x1234);
    EXPECT_EQ(GetLogWindow(n), NULLHANDLE) << n;
    EXPECT_EQ(LoadLogWindow(n), NULLHANDLE) << n;
  }
  HWND window = Open(19);
  EXPECT_EQ(GetLogWindow(19), window);
  EXPECT_EQ(WindowText(window), "ORVEX: Pipe19");
}

TEST_F(LogWindowsTest, LogThreeHasItsTitleAndItsPositionKey) {
  WriteConfig("[log]\nquantity=3\n");
  HWND window = Open(3);
  EXPECT_EQ(WindowText(window), "ORVEX: Pipe3");
  EXPECT_EQ(GetLogWindow(3), window);
  EXPECT_EQ(WinQueryWindowULong(window, QWL_USER), 3u);
  EXPECT_EQ(WinSendMsg(WinWindowFromID(window, kBackwardButtonId), BM_QUERYCHECK, 0, 0), 1);
  // The configuration sets a quantity but no pipe3 key, so the window opens all the same and
  // reports the gap in its status line.
  EXPECT_EQ(WindowText(Status(window)), "Can't find pipe3 value in orvex.cfg.");

  // Both sizes lie above the minimum of a log window, so the values saved at closing are exactly
  // these: x, y, width, height.
  WinSetWindowPos(window, NULLHANDLE, 120, 140, 420, 260, SWP_MOVE | SWP_SIZE);
  Close(window);
  EXPECT_EQ(GetLogWindow(3), NULLHANDLE);
  EXPECT_FALSE(WinIsWindow(1, window));
  ClosePositionsProfile();
  char saved[80] = {};
  PrfQueryProfileString(PositionsProfile(), PositionsApplication(), "log3", "", saved, sizeof saved);
  EXPECT_STREQ(saved, "120,140,420,260");

  // The next window of log 3 takes that size and place back, and opens minimised.
  HWND again = LoadLogWindow(3);
  // Loaded directly, because Open would restore the window and the minimised state checked below
  // would be gone.
  opened.push_back(again);
  SWP pos = Pos(again);
  EXPECT_TRUE(pos.fl & SWP_MINIMIZE);
  // Even while minimised the window reports the place and size it will have when restored.
  EXPECT_EQ(pos.x, 120);
  EXPECT_EQ(pos.y, 140);
  EXPECT_EQ(pos.cx, 420);
  EXPECT_EQ(pos.cy, 260);
}

TEST_F(LogWindowsTest, ControlsFollowTheWindowsSize) {
  HWND window = Open(1);
  WinSetWindowPos(window, NULLHANDLE, 0, 0, 400, 300, SWP_SIZE);
  std::map<ULONG, SWP> before = Controls(window);
  SWP frame = Pos(window);

  // From 400 by 300 to 440 by 320: the list and the three full-width controls gain 40 in width,
  // and only the list gains the 20 in height.
  WinSetWindowPos(window, NULLHANDLE, 0, 0, frame.cx + 40, frame.cy + 20, SWP_SIZE);
  std::map<ULONG, SWP> after = Controls(window);
  for (ULONG id : {kLogListId, kSeparatorId, ULONG{5555}, kSearchBoxId}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(after[id].cx, before[id].cx + 40);
    EXPECT_EQ(after[id].x, before[id].x);
    // Presentation Manager counts y from the bottom edge, so a list that grows upwards keeps its
    // y.
    EXPECT_EQ(after[id].y, before[id].y);
  }
  EXPECT_EQ(after[kLogListId].cy, before[kLogListId].cy + 20);
  for (ULONG id : {kSeparatorId, ULONG{5555}, kSearchBoxId}) EXPECT_EQ(after[id].cy, before[id].cy) << id;
  for (ULONG id : {kConnectionButtonId, kFindButtonId, kForwardButtonId, kBackwardButtonId}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(after[id].x, before[id].x);
    EXPECT_EQ(after[id].y, before[id].y);
    EXPECT_EQ(after[id].cx, before[id].cx);
    EXPECT_EQ(after[id].cy, before[id].cy);
  }

  // Back to the first size: everything as it was.
  WinSetWindowPos(window, NULLHANDLE, 0, 0, frame.cx, frame.cy, SWP_SIZE);
  // Growing and shrinking by the same amount must cancel out; a rounding or bookkeeping error
  // would remain as a shift.
  ExpectSameControls(before, Controls(window));
}

TEST_F(LogWindowsTest, MinimisingAndRestoringMoveNoControl) {
  HWND window = Open(1);
  WinSetWindowPos(window, NULLHANDLE, 0, 0, 400, 300, SWP_SIZE);
  std::map<ULONG, SWP> before = Controls(window);
  // With SWP_MINIMIZE alone the zeros are not a position or size. Were the controls resized to
  // match the minimised window, the comparison after restoring would fail.
  WinSetWindowPos(window, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
  PmProcessEvents();
  EXPECT_TRUE(Pos(window).fl & SWP_MINIMIZE);
  WinSetWindowPos(window, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE);
  PmProcessEvents();
  EXPECT_FALSE(Pos(window).fl & SWP_MINIMIZE);
  ExpectSameControls(before, Controls(window));
  // A resize afterwards still moves the controls by its own amount only.
  WinSetWindowPos(window, NULLHANDLE, 0, 0, 440, 300, SWP_SIZE);
  // 440 - 400 = 40: the difference is taken from the size before minimising, so neither state
  // change may count as a resize.
  EXPECT_EQ(Controls(window)[kLogListId].cx, before[kLogListId].cx + 40);
}

TEST_F(LogWindowsTest, TheWindowIsNeverSmallerThan313By208) {
  HWND window = Open(1);
  WinSetWindowPos(window, NULLHANDLE, 0, 0, 500, 400, SWP_SIZE);
  std::map<ULONG, SWP> large = Controls(window);

  WinSetWindowPos(window, NULLHANDLE, 0, 0, 100, 50, SWP_SIZE);
  EXPECT_EQ(Pos(window).cx, kLogMinWidth);
  EXPECT_EQ(Pos(window).cy, kLogMinHeight);
  // The list shrinks by what the window really lost: with the 313 of the test's name that is 500 -
  // 313 = 187, not the 400 asked for.
  EXPECT_EQ(Controls(window)[kLogListId].cx, large[kLogListId].cx - (500 - kLogMinWidth));

  // The user drags the border: the window manager is held to the same minimum.
  WinSetWindowPos(window, NULLHANDLE, 0, 0, 500, 400, SWP_SIZE);
  // Here the new size comes from the window system instead of a WinSetWindowPos call, and lies
  // below the minimum in both directions.
  PmResizeFromOutside(window, 200, 100);
  PmProcessEvents();
  EXPECT_EQ(Pos(window).cx, kLogMinWidth);
  EXPECT_EQ(Pos(window).cy, kLogMinHeight);
  EXPECT_EQ(Controls(window)[kLogListId].cx, large[kLogListId].cx - (500 - kLogMinWidth));
  EXPECT_EQ(Controls(window)[kLogListId].cy, large[kLogListId].cy - (400 - kLogMinHeight));

  PmResizeFromOutside(window, 500, 400);
  PmProcessEvents();
  // Returning to 500 by 400 restores every control only if the earlier step was reckoned from the
  // limited size, not from 200 by 100.
  ExpectSameControls(large, Controls(window));
}

TEST_F(LogWindowsTest, TheMainDialogOpensEveryLogAndClosesThemWithItself) {
  WriteConfig("[log]\nquantity=3\npipe2=" + (dir / "missing.log").string() + "\n");
  std::vector<std::string> titles;
  PmSetMessageSpy([&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    // Controls receive this message for their own texts too; the class check keeps only the titles
    // of frame windows.
    if (msg != WM_SETWINDOWPARAMS || std::string(PmWindowClass(hwnd)) != WC_FRAME) return;
    const auto* params = PVOIDFROMMP<const WNDPARAMS>(mp1);
    // The text is copied with its given length, since the pointer need not outlive the message.
    titles.emplace_back(params->pszText, params->cchText);
  });
  Main application(0, nullptr);
  HWND main = MainDialogWindow;
  // Queued behind the three log windows' commands: by then all three run their loops.
  WinPostMsg(main, WM_COMMAND, MPFROMSHORT(kCmdExit), 0);
  application.Run();
  // The spy holds a reference to titles, so it is removed before that vector goes out of scope.
  PmSetMessageSpy(nullptr);

  // Exactly one each: a second title would mean that a log was opened twice, and a Pipe4 that the
  // quantity of 3 was ignored.
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "ORVEX: Pipe1"), 1);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "ORVEX: Pipe2"), 1);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "ORVEX: Pipe3"), 1);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "ORVEX: Pipe4"), 0);
  // Only the exit command was sent, so the log windows were closed along with the main dialog and
  // their table entries cleared.
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(GetLogWindow(n), NULLHANDLE) << n;
  EXPECT_FALSE(WinIsWindow(1, main));
}

}  // namespace
