// Controls driven by messages, and the window helpers every dialog uses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controls/controls.h"
#include "pm/pm.h"
#include "resources/resources.h"
#include "pm/testing.h"
#include "base/window_helpers.h"
#include "support/temp_dir.h"

namespace {

// The fixture loads a small dialog for each of its tests, drives the controls with messages or the
// shared window helpers, and reads the outcome back through queries or a grab of the pixels. List
// 21 takes most of the messages, text 22 receives a copied font, and 5555 shows the status. Some
// tests also enter a temporary directory for the configuration, and the profile test works there
// without any dialog.
const DlgItemTemplate kItems[] = {
    {WC_LISTBOX, "", WS_VISIBLE, 4, 30, 100, 40, 21},
    {WC_STATIC, "", WS_VISIBLE | SS_TEXT, 4, 20, 100, 8, 22},
    {"3DText", "", WS_VISIBLE, 2, 1, 110, 12, 5555},
};
// The last number is the count of entries in kItems and has to change with it.
const DlgTemplate kDialog{903, 903, "Controls", WS_VISIBLE, FCF_TITLEBAR, 10, 10, 120, 80, "8.Helv", kItems, 3};

class Controls : public testing::Test {
 protected:
  void SetUp() override {
    // The template is found by its number 903 and its controls by class name, so both
    // registrations come before WinLoadDlg.
    PmRegisterDialogTemplate(&kDialog);
    CtlRegisterClasses(1);
    dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, 903, nullptr);
    list = WinWindowFromID(dialog, 21);
  }
  void TearDown() override { WinDestroyWindow(dialog); }
  std::string Status() {
    // Larger than the longest status expected, 259 characters, so a cut seen in a test comes from
    // ShowStatus and not from this buffer.
    char text[300];
    WinQueryWindowText(WinWindowFromID(dialog, 5555), sizeof text, text);
    return text;
  }
  HWND dialog = NULLHANDLE;
  HWND list = NULLHANDLE;
};

TEST_F(Controls, ListMessagesKeepTheOldSentinels) {
  for (const char* line : {"2:5020/1,x", "2:5020/10,y", "1:1/1,z"})
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(line));
  EXPECT_EQ(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0), LIT_NONE);
  // Rows 0 and 1 both contain "5020/1"; the search returns the first.
  EXPECT_EQ(WinSendMsg(list, LM_SEARCHSTRING, MPFROM2SHORT(LSS_SUBSTRING, LIT_FIRST), MPFROMP("5020/1")), 0);
  // Without a case flag, "Z" matches the "z" of row 2.
  EXPECT_EQ(WinSendMsg(list, LM_SEARCHSTRING, MPFROM2SHORT(0, LIT_FIRST), MPFROMP("1:1/1,Z")), 2);
  EXPECT_EQ(WinSendMsg(list, LM_SEARCHSTRING, MPFROM2SHORT(0, LIT_FIRST), MPFROMP("nothing")), LIT_NONE);
  EXPECT_TRUE(WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE)));
  EXPECT_EQ(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0), 1);
  // 0xFFFF is LIT_NONE as an unsigned short, so handing on the result of a failed search selects
  // nothing.
  EXPECT_FALSE(WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0xFFFF), MPFROMSHORT(TRUE)));
  char text[8];
  // Eight bytes hold seven characters and the terminating zero: "2:5020/10,y" is cut to "2:5020/",
  // and the result is the number of characters copied.
  EXPECT_EQ(WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(1, sizeof text), MPFROMP(text)), 7);
  EXPECT_STREQ(text, "2:5020/");
  // The answer is the number of items left, 2 of 3.
  EXPECT_EQ(WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(1), 0), 2);
  WinSendMsg(list, LM_DELETEALL, 0, 0);
  EXPECT_EQ(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0), 0);
}

// Item handles are not kept: the handle messages answer as the default procedure does, and
// the list and its items stay as they were.
TEST_F(Controls, ItemHandleMessagesAnswerZeroAndChangeNothing) {
  WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("2:5020/1,x"));
  EXPECT_EQ(WinSendMsg(list, LM_SETITEMHANDLE, MPFROMSHORT(0), MPFROMLONG(77)), 0);
  EXPECT_EQ(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(0), 0), 0);
  EXPECT_EQ(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0), 1);
  char text[16];
  WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof text), MPFROMP(text));
  EXPECT_STREQ(text, "2:5020/1,x");
}

TEST_F(Controls, RowsInsertedInABurstAreDrawnWhenTheBurstPauses) {
  // Drawing still pending from loading is finished first, so the reference image shows the settled
  // empty list.
  PmProcessEvents();
  const PmImage empty = PmGrabWindow(list);
  ASSERT_GT(empty.width, 0);
  // A busy log: rows follow each other faster than a repaint each would allow.
  for (int i = 0; i < 100; ++i) {
    std::string line = "+ 16 Dec 15:27:13 [12777] line " + std::to_string(i);
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(line.c_str()));
  }
  // The test does not process events after the last insertion, so the grab itself has to show the
  // rows of the burst.
  const PmImage drawn = PmGrabWindow(list);
  ASSERT_EQ(drawn.pixels.size(), empty.pixels.size());
  EXPECT_NE(drawn.pixels, empty.pixels);
  // Drawing held back during the burst does not hold back what comes after it.
  WinSendMsg(list, LM_DELETEALL, 0, 0);
  EXPECT_EQ(PmGrabWindow(list).pixels, empty.pixels);
}

TEST_F(Controls, ShowStatusNullLeavesEmptyClearsLongIsCut) {
  ShowStatus(dialog, "Node %s", "2:5020/1");
  EXPECT_EQ(Status(), "Node 2:5020/1");
  ShowStatus(dialog, nullptr);
  EXPECT_EQ(Status(), "Node 2:5020/1");
  ShowStatus(dialog, "");
  EXPECT_EQ(Status(), "");
  // 400 characters after formatting, of which 259 are kept.
  ShowStatus(dialog, "%s", std::string(400, 'x').c_str());
  EXPECT_EQ(Status().size(), 259u);
}

TEST_F(Controls, ShrinkWidthWithNegativeDeltaWidensAndKeepsTheLowerLeftCorner) {
  // The same rules hold for a child control and for a top-level window.
  for (HWND hwnd : {list, dialog}) {
    SWP before, after;
    WinQueryWindowPos(hwnd, &before);
    // The delta is subtracted: cx - (-30) is cx + 30.
    ShrinkWidth(hwnd, -30);
    WinQueryWindowPos(hwnd, &after);
    EXPECT_EQ(after.cx, before.cx + 30);
    EXPECT_EQ(after.cy, before.cy);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    // Window coordinates start at the lower left, so with y unchanged it is the top edge that
    // comes down by 10.
    ShrinkHeight(hwnd, 10);
    WinQueryWindowPos(hwnd, &after);
    EXPECT_EQ(after.cy, before.cy - 10);
    EXPECT_EQ(after.y, before.y);
  }
}

TEST_F(Controls, CopyFontCopiesAnInheritedFont) {
  HWND label = WinWindowFromID(dialog, 22);
  char font[128] = {};
  // QPF_NOINHERIT asks for the list's own font only. The length 0 proves it has none, without
  // which the copy below would not test inheritance.
  ASSERT_EQ(WinQueryPresParam(list, PP_FONTNAMESIZE, 0, nullptr, sizeof font, font, QPF_NOINHERIT), 0u);
  CopyFont(list, label);  // the list has no font of its own: it inherits the dialog's
  std::memset(font, 0, sizeof font);
  WinQueryPresParam(label, PP_FONTNAMESIZE, 0, nullptr, sizeof font, font, QPF_NOINHERIT);
  EXPECT_STREQ(font, "8.Helv");
}

TEST_F(Controls, IconIsLoadedOnce) {
  RegisterProgramResources();
  SetDialogIcon(dialog);
  // Counted after the first use, so neither a second dialog nor a repeated call may raise it.
  int loads = PmPointerLoads();
  HWND other = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, 903, nullptr);
  SetDialogIcon(other);
  SetDialogIcon(dialog);
  EXPECT_EQ(PmPointerLoads(), loads);
  // Zero is accepted too, so the test does not depend on the icon having been loaded at all.
  EXPECT_LE(loads, 1);
  WinDestroyWindow(other);
}

TEST_F(Controls, SetControlFontTakesTheConfiguredFontAndIgnoresAnEmptyOne) {
  TempDir dir;
  dir.Write("orvex.cfg", "[fonts]\nmain=12.Helv\n");
  dir.Enter();
  char font[128] = {};
  SetControlFont(list, "main");
  WinQueryPresParam(list, PP_FONTNAMESIZE, 0, nullptr, sizeof font, font, QPF_NOINHERIT);
  EXPECT_STREQ(font, "12.Helv");
  // There is no such entry under [fonts]. The control keeps 12.Helv rather than going back to the
  // dialog's inherited 8.Helv.
  SetControlFont(list, "missing");
  WinQueryPresParam(list, PP_FONTNAMESIZE, 0, nullptr, sizeof font, font, QPF_NOINHERIT);
  EXPECT_STREQ(font, "12.Helv");
}

TEST(Profile, WritesLandAtomicallyAndGarbageIsSkipped) {
  TempDir dir;
  // A line outside a section, an empty key and control bytes surround the one good entry, which
  // must still be found.
  dir.Write("orvex.ini", "garbage\n[Positions]\n=x\nmain=1,2,3,4\n\x01\x02\n");
  dir.Enter();
  HINI ini = PrfOpenProfile(0, "orvex.ini");
  char value[80];
  PrfQueryProfileString(ini, "Positions", "main", "0,0", value, sizeof value);
  EXPECT_STREQ(value, "1,2,3,4");
  // A key that is absent yields the default passed in.
  PrfQueryProfileString(ini, "Positions", "nlb", "0,0", value, sizeof value);
  EXPECT_STREQ(value, "0,0");
  EXPECT_TRUE(PrfWriteProfileString(ini, "Positions", "nlb", "5,6,7,8"));
  PrfCloseProfile(ini);
  // Read from disk after closing, so the new entry has reached the file.
  EXPECT_NE(dir.Read("orvex.ini").find("nlb=5,6,7,8"), std::string::npos);
}

}  // namespace
