// Dialogs: templates, nested modal loops, the default dialog procedure and keyboard handling.
#include <gtest/gtest.h>

#include <vector>

#include "pm/pm.h"
#include "pm/testing.h"

namespace {

// Two dialogs with the same controls are run one inside the other: a posted kOpenInner makes
// OuterProc load the inner dialog and run its modal loop from within the outer one's. Window
// procedures cannot reach the fixture, so the script they follow and what they record are kept in
// variables of this namespace. SetUp clears the records, RunNested sets the script and the outer
// handle, and the tests then check the records and the windows. The other tests load a single
// dialog.
const DlgItemTemplate kItems[] = {
    {WC_LISTBOX, "", WS_VISIBLE | LS_OWNERDRAW, 4, 30, 100, 40, 11},
    {WC_BUTTON, "~Go", WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT, 4, 4, 40, 12, 12},
    {WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 50, 4, 60, 10, 13},
};
const DlgTemplate kOuter{901, 901,      "Outer", WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU, 10, 10, 120,
                         80,  "8.Helv", kItems,  3};
const DlgTemplate kInner{902, 902, "Inner", WS_VISIBLE, FCF_TITLEBAR, 20, 20, 120, 80, "8.Helv", kItems, 3};

constexpr ULONG kOpenInner = WM_USER;
constexpr ULONG kCloseInner = WM_USER + 1;
constexpr ULONG kCloseOuter = WM_USER + 2;
constexpr ULONG kWatchdog = 77;

// The first script lets the inner dialog close itself and then closes the outer one; the second
// closes the outer one while the inner loop is still running.
enum class Script { CloseInnerThenOuter, CloseOuterWithInnerOpen };
Script script;
std::vector<ULONG> outerMessages;
std::vector<USHORT> innerCommands;
HWND outer = NULLHANDLE;
HWND inner = NULLHANDLE;
bool innerReturned = false;
bool watchdogFired = false;

MRESULT InnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      // Posted, not sent: it must wait until WinLoadDlg has returned and set inner, because
      // closing the outer dialog passes WM_CLOSE on to that handle.
      WinPostMsg(script == Script::CloseInnerThenOuter ? hwnd : outer,
                 script == Script::CloseInnerThenOuter ? kCloseInner : kCloseOuter, 0, 0);
      return FALSE;
    case WM_MEASUREITEM:
      return MRFROM2SHORT(14, 0);
    case WM_COMMAND:
      // Recorded and kept from the default procedure, which would dismiss the dialog.
      innerCommands.push_back(SHORT1FROMMP(mp1));
      return 0;
    case kCloseInner:
      WinSendMsg(hwnd, WM_CLOSE, 0, 0);
      return 0;
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT OuterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG || msg == WM_MEASUREITEM) outerMessages.push_back(msg);
  switch (msg) {
    case WM_MEASUREITEM:
      return MRFROM2SHORT(14, 0);
    case kOpenInner:
      inner = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, InnerProc, NULLHANDLE, 902, nullptr);
      // Returns only when the inner dialog is dismissed. Until then this loop also dispatches the
      // outer dialog's messages, which is how kCloseOuter gets through.
      WinProcessDlg(inner);
      innerReturned = true;
      // In the other script the outer dialog has already been told to close.
      if (script == Script::CloseInnerThenOuter) WinPostMsg(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case kCloseOuter:
      WinSendMsg(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      // The nested dialog goes first so that its loop can end. In the first script it is closed by
      // now.
      WinSendMsg(inner, WM_CLOSE, 0, 0);
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_TIMER:
      // Dismissing both dialogs ends both loops, so a hang becomes a failed expectation after 5
      // seconds.
      watchdogFired = true;
      WinDismissDlg(inner, 0);
      WinDismissDlg(hwnd, 0);
      return 0;
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

class Dialogs : public testing::Test {
 protected:
  void SetUp() override {
    PmRegisterDialogTemplate(&kOuter);
    PmRegisterDialogTemplate(&kInner);
    outerMessages.clear();
    innerCommands.clear();
    inner = NULLHANDLE;
    innerReturned = false;
    watchdogFired = false;
  }
  // Runs the outer dialog with the inner one nested in it, under a watchdog.
  void RunNested(Script s) {
    script = s;
    // The handle is stored before any loop runs, since InnerProc may post to it.
    outer = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, OuterProc, NULLHANDLE, 901, nullptr);
    ASSERT_NE(outer, NULLHANDLE);
    WinStartTimer(1, outer, kWatchdog, 5000);
    WinPostMsg(outer, kOpenInner, 0, 0);
    WinProcessDlg(outer);
  }
};

TEST_F(Dialogs, OwnerDrawnListIsMeasuredBeforeInitDialog) {
  HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, OuterProc, NULLHANDLE, 901, nullptr);
  ASSERT_NE(dialog, NULLHANDLE);
  // No loop has run here, so both messages came from within WinLoadDlg.
  EXPECT_EQ(outerMessages, (std::vector<ULONG>{WM_MEASUREITEM, WM_INITDLG}));
  WinDestroyWindow(dialog);
}

TEST_F(Dialogs, NestedLoopReturnsWhenItsDialogCloses) {
  RunNested(Script::CloseInnerThenOuter);
  EXPECT_FALSE(watchdogFired);
  EXPECT_TRUE(innerReturned);
  EXPECT_FALSE(WinIsWindow(1, inner));
  EXPECT_FALSE(WinIsWindow(1, outer));
}

TEST_F(Dialogs, ClosingTheOuterDialogEndsTheNestedOnes) {
  RunNested(Script::CloseOuterWithInnerOpen);
  EXPECT_FALSE(watchdogFired);
  EXPECT_TRUE(innerReturned);
}

TEST_F(Dialogs, EnterPressesTheDefaultButtonAndEscapeSendsCancel) {
  // InnerProc reads the script while loading. This one makes it post to itself rather than to
  // outer, which may be left over from an earlier test.
  script = Script::CloseInnerThenOuter;
  HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, InnerProc, NULLHANDLE, 902, nullptr);
  HWND entry = WinWindowFromID(dialog, 13);
  PmPressKey(entry, kKeyReturn);
  PmPressKey(entry, kKeyEscape);
  // Return in the entry field gives 12, the button with BS_DEFAULT.
  EXPECT_EQ(innerCommands, (std::vector<USHORT>{12, DID_CANCEL}));
  EXPECT_TRUE(WinIsWindowVisible(dialog));  // this procedure keeps commands from the default
  WinDestroyWindow(dialog);
}

TEST_F(Dialogs, CommandReachingTheDefaultDismissesWithItsId) {
  HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, 902, nullptr);
  // Waits in the queue until the loop below takes it; the id 12 then becomes the loop's result.
  WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(12), 0);
  EXPECT_EQ(WinProcessDlg(dialog), 12u);
}

}  // namespace
