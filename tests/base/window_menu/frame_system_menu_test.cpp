// The system menu the layer gives every frame with FCF_SYSMENU: its standard items, the menu
// messages, how a user reaches it, and what its commands do by default.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "menu_reader.h"
#include "pm/menu_testing.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "support/back_end.h"
#include "support/window_probes.h"

namespace {

constexpr ULONG kFrameDialog = 9101;
constexpr ULONG kPlainDialog = 9102;
constexpr ULONG kSizableDialog = 9103;
constexpr USHORT kEntryId = 11;
// The style of a standard item with text. MIS_SYSCOMMAND makes the choice arrive as WM_SYSCOMMAND;
// an item with MIS_TEXT alone arrives as WM_COMMAND.
constexpr USHORT kSysFlags = MIS_TEXT | MIS_SYSCOMMAND;

// Shared by all three templates. The entry field takes the focus and the keys, so its text shows
// whether a key got through to the dialog.
const DlgItemTemplate kItems[] = {
    {WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 20, 20, 80, 10, kEntryId},
    {WC_STATIC, "", WS_VISIBLE, 0, 0, 120, 8, 5555},
};
const DlgTemplate kFrame{
    kFrameDialog, kFrameDialog, "Menu test", WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON, 40, 40, 120,
    60,           "8.Helv",     kItems,      2};
// Unlike kFrame it has a size border, which the sizing test needs, and no minimise button.
const DlgTemplate kSizable{kSizableDialog, kSizableDialog, "Sizable", WS_VISIBLE | FS_SIZEBORDER,
                           FCF_TITLEBAR | FCF_SYSMENU,        40,      40, 120, 60, "8.Helv", kItems, 2};
// Has no FCF_SYSMENU: the counter-example, a frame that must get no system menu.
const DlgTemplate kPlain{kPlainDialog, kPlainDialog, "No menu", WS_VISIBLE, FCF_TITLEBAR, 40,
                         40,           120,          60,        "8.Helv",   kItems,       2};

struct Received {
  ULONG msg;
  USHORT id;
  USHORT source;
};
// Global because a window procedure has no access to the fixture. SetUp empties it, so each test
// starts without the messages of the one before.
std::vector<Received> received;

// Records the messages a menu choice can cause. WM_COMMAND ends here, while WM_SYSCOMMAND and
// WM_CLOSE go on to the default procedure, whose effects (minimising, moving, dismissing) the
// tests check.
MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_COMMAND:
      received.push_back({msg, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2)});
      return 0;
    case WM_SYSCOMMAND:
    case WM_CLOSE:
      received.push_back({msg, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2)});
      break;
    default:
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Looks through everything recorded since the last clear, wherever it stands in the order.
// WM_CLOSE is looked up with id 0.
bool Got(ULONG msg, USHORT id) {
  for (const Received& r : received)
    if (r.msg == msg && r.id == id) return true;
  return false;
}

// Compared as a whole, so order, styles and texts all count. The order also fixes positions: Move
// is at 1, and the eight entries make 8 the position of an appended item.
const std::vector<MenuLine> kStandardItems = {
    {kSysFlags, SC_RESTORE, "~Restore"},     {kSysFlags, SC_MOVE, "~Move"},
    {kSysFlags, SC_SIZE, "~Size"},           {kSysFlags, SC_MINIMIZE, "Mi~nimize"},
    {kSysFlags, SC_MAXIMIZE, "Ma~ximize"},   {kSysFlags, SC_CLOSE, "~Close"},
    {MIS_SEPARATOR | MIS_SYSCOMMAND, 0, ""}, {kSysFlags, SC_TASKMANAGER, "~Window list"},
};

// The separator contributes an empty string and keeps its place, as the list of an open menu shows
// it.
std::vector<std::string> Texts(const std::vector<MenuLine>& lines) {
  std::vector<std::string> texts;
  for (const MenuLine& line : lines) texts.push_back(line.text);
  return texts;
}

class FrameSystemMenu : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    PmRegisterDialogTemplate(&kFrame);
    PmRegisterDialogTemplate(&kPlain);
    PmRegisterDialogTemplate(&kSizable);
  }
  void SetUp() override {
    received.clear();
    frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, FrameProc, NULLHANDLE, kFrameDialog, nullptr);
    ASSERT_NE(frame, NULLHANDLE);
    pullDown = SystemPullDown(frame);
    ASSERT_NE(pullDown, NULLHANDLE);
    // As for a user, the window at hand is the active one.
    WinSetFocus(HWND_DESKTOP, frame);
    ASSERT_TRUE(PmPumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == frame; }));
  }
  // The menu is closed while its frame still exists, and events are pumped last so that what the
  // destruction leaves queued does not run into the next test.
  void TearDown() override {
    PmCloseOpenMenu();
    WinDestroyWindow(frame);
    PmProcessEvents();
  }
  // Answers what the menu answers: the position where the item landed, which can differ from the
  // one asked for.
  MRESULT Insert(SHORT position, USHORT style, USHORT id, const char* text) {
    MENUITEM item{position, style, 0, id, NULLHANDLE, 0};
    return WinSendMsg(pullDown, MM_INSERTITEM, MPFROMP(&item), MPFROMP(text));
  }
  // Opens the menu with the mouse at the frame's top left and chooses the item.
  void Choose(const std::string& text) {
    PmClickSystemMenu(frame);
    ASSERT_FALSE(PmOpenMenuItems().empty()) << "the click at the top left opened no menu";
    ASSERT_TRUE(PmChooseMenuItem(text)) << text;
  }
  HWND frame = NULLHANDLE;
  HWND pullDown = NULLHANDLE;
};

TEST_F(FrameSystemMenu, ANewFrameHoldsTheStandardItemsUnderItsSystemMenuItem) {
  HWND sysMenu = WinWindowFromID(frame, FID_SYSMENU);
  EXPECT_STREQ(PmWindowClass(sysMenu), WC_MENU);
  // Two levels: the FID_SYSMENU window holds the single item SC_SYSMENU, and the commands are in
  // the submenu of that item, which is pullDown.
  ASSERT_EQ(WinSendMsg(sysMenu, MM_QUERYITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sysMenu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(0), 0)), SC_SYSMENU);
  MENUITEM top;
  ASSERT_TRUE(WinSendMsg(sysMenu, MM_QUERYITEM, MPFROM2SHORT(SC_SYSMENU, FALSE), MPFROMP(&top)));
  EXPECT_TRUE(top.afStyle & MIS_SUBMENU);
  EXPECT_EQ(top.hwndSubMenu, pullDown);
  EXPECT_EQ(ReadMenu(pullDown), kStandardItems);

  HWND plain = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, FrameProc, NULLHANDLE, kPlainDialog, nullptr);
  EXPECT_EQ(WinWindowFromID(plain, FID_SYSMENU), NULLHANDLE);
  WinDestroyWindow(plain);
}

TEST_F(FrameSystemMenu, InsertsAtTheGivenPositionOrAtTheEnd) {
  struct Row {
    const char* probe;
    SHORT position;
    SHORT expected;
  };
  // With eight standard items, both MIT_END and position 100 must answer 8, while 0 and 3 are
  // taken as given.
  const SHORT count = static_cast<SHORT>(kStandardItems.size());
  for (const Row& row :
       {Row{"first", 0, 0}, Row{"middle", 3, 3}, Row{"end", MIT_END, count}, Row{"past the end", 100, count}}) {
    SCOPED_TRACE(row.probe);
    EXPECT_EQ(Insert(row.position, MIS_TEXT, 500, "~Added"), row.expected);
    EXPECT_EQ(WinSendMsg(pullDown, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(500, FALSE), 0), row.expected);
    EXPECT_EQ(WinSendMsg(pullDown, MM_QUERYITEMCOUNT, 0, 0), count + 1);
    // Deleting answers the remaining count, 8 again after 9, and gives the next row the same menu
    // to start from.
    EXPECT_EQ(WinSendMsg(pullDown, MM_DELETEITEM, MPFROM2SHORT(500, FALSE), 0), count);
  }
  EXPECT_EQ(ReadMenu(pullDown), kStandardItems);
}

TEST_F(FrameSystemMenu, ASeparatorKeepsNoText) {
  // Appended after eight items, it lands at position 8; the text passed along must read back
  // empty.
  EXPECT_EQ(Insert(MIT_END, MIS_SEPARATOR, 501, "ignored"), static_cast<MRESULT>(kStandardItems.size()));
  EXPECT_EQ(ReadMenu(pullDown).back(), (MenuLine{MIS_SEPARATOR, 501, ""}));
}

TEST_F(FrameSystemMenu, FindsItemsOfSubmenusOnlyWhenAskedTo) {
  HWND sysMenu = WinWindowFromID(frame, FID_SYSMENU);
  MENUITEM item;
  // The second value of the pair asks for a search of submenus. Without it only SC_SYSMENU itself
  // can be found here.
  EXPECT_FALSE(WinSendMsg(sysMenu, MM_QUERYITEM, MPFROM2SHORT(SC_MOVE, FALSE), MPFROMP(&item)));
  ASSERT_TRUE(WinSendMsg(sysMenu, MM_QUERYITEM, MPFROM2SHORT(SC_MOVE, TRUE), MPFROMP(&item)));
  // The position is the one within the pull-down that holds Move, not within the menu that was
  // asked.
  EXPECT_EQ(item.iPosition, 1);
  EXPECT_EQ(item.id, SC_MOVE);
  EXPECT_EQ(static_cast<SHORT>(WinSendMsg(sysMenu, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(SC_MOVE, FALSE), 0)), MIT_NONE);

  // Not found without the submenus: nothing goes.
  EXPECT_EQ(WinSendMsg(sysMenu, MM_DELETEITEM, MPFROM2SHORT(SC_MOVE, FALSE), 0), 1);
  // The answer 1 above is the count of the menu asked, which holds only SC_SYSMENU; the pull-down
  // must still have all its items.
  EXPECT_EQ(ReadMenu(pullDown).size(), kStandardItems.size());
  // With them: the pull-down loses Move and answers its remaining count.
  EXPECT_EQ(WinSendMsg(sysMenu, MM_DELETEITEM, MPFROM2SHORT(SC_MOVE, TRUE), 0),
            static_cast<MRESULT>(kStandardItems.size() - 1));
  EXPECT_EQ(WinSendMsg(pullDown, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(SC_MOVE, FALSE), 0), MIT_NONE);
}

TEST_F(FrameSystemMenu, PositionsOutsideTheMenuAnswerMitError) {
  const SHORT count = static_cast<SHORT>(kStandardItems.size());
  // Valid positions run from 0 to 7, so this tries -1, 8 and 13: just before, just after and well
  // past the items.
  for (SHORT position : {SHORT(-1), count, SHORT(count + 5)}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(static_cast<SHORT>(WinSendMsg(pullDown, MM_ITEMIDFROMPOSITION, MPFROMSHORT(position), 0)), MIT_ERROR);
  }
  MENUITEM item;
  // An unknown id fails even when submenus are searched.
  EXPECT_FALSE(WinSendMsg(pullDown, MM_QUERYITEM, MPFROM2SHORT(4711, TRUE), MPFROMP(&item)));
}

TEST_F(FrameSystemMenu, AClickAtTheTopLeftShowsTheMenuAndAnItemPostsWmCommandToTheFrame) {
  // Inserted without MIS_SYSCOMMAND, so the choice must come as WM_COMMAND and not as
  // WM_SYSCOMMAND.
  Insert(MIT_END, MIS_TEXT, 4711, "~Hello");
  PmClickSystemMenu(frame);
  std::vector<std::string> expected = Texts(kStandardItems);
  expected.push_back("~Hello");
  EXPECT_EQ(PmOpenMenuItems(), expected);

  ASSERT_TRUE(PmChooseMenuItem("~Hello"));
  // The command is posted, not sent, so it reaches FrameProc only once events are pumped.
  ASSERT_TRUE(PmPumpUntil([] { return Got(WM_COMMAND, 4711); }));
  EXPECT_EQ(received.back().source, CMDSRC_MENU);
  EXPECT_FALSE(Got(WM_SYSCOMMAND, 4711));
  EXPECT_TRUE(PmOpenMenuItems().empty());
}

TEST_F(FrameSystemMenu, AltSpaceAndAltMinusShowTheMenuWhereverTheFocusIs) {
  HWND entry = WinWindowFromID(frame, kEntryId);
  for (int key : {kKeySpace, kKeyMinus}) {
    SCOPED_TRACE(key);
    // The key goes to the entry field, not to the frame: the menu must open although a control has
    // the focus.
    PmPressKey(entry, key, kKeyAlt);
    EXPECT_EQ(PmOpenMenuItems(), Texts(kStandardItems));
    PmCloseOpenMenu();
    EXPECT_TRUE(PmOpenMenuItems().empty());
  }
  // Neither the blank nor the minus sign may be typed into the field as well.
  EXPECT_EQ(WindowText(entry), "");
}

TEST_F(FrameSystemMenu, OpenedFromTheKeyboardEnterChoosesTheFirstItem) {
  PmPressKey(WinWindowFromID(frame, kEntryId), kKeySpace, kKeyAlt);
  PmPressMenuKey(kKeyReturn);
  ASSERT_TRUE(PmPumpUntil([] { return Got(WM_SYSCOMMAND, SC_RESTORE); }));
  // Exactly one message: Enter chose Restore and did nothing else, such as pressing a button of
  // the dialog.
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(FrameSystemMenu, StandardItemsSendSysCommandsWhoseDefaultDoesWhatTheySay) {
  Choose("Mi~nimize");
  ASSERT_TRUE(PmPumpUntil([] { return Got(WM_SYSCOMMAND, SC_MINIMIZE); }));
  EXPECT_EQ(received.back().source, CMDSRC_MENU);
  EXPECT_TRUE(IsMinimised(frame));

  // Sent directly, so its effect can be checked on the next line without pumping.
  WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  EXPECT_FALSE(IsMinimised(frame));
  EXPECT_TRUE(WinIsWindowVisible(frame));

  Choose("~Close");
  // Choosing Close gives two records: SC_CLOSE first, then the WM_CLOSE that the default handling
  // of it raises.
  ASSERT_TRUE(PmPumpUntil([] { return Got(WM_CLOSE, 0); }));
  EXPECT_TRUE(Got(WM_SYSCOMMAND, SC_CLOSE));
  EXPECT_FALSE(WinIsWindowVisible(frame));  // the default dialog procedure dismissed it
}

// A key's step: 8 pixels on the desktop, a cell (8 by 16 pixels) on a terminal.
LONG StepCx() { return 8; }
LONG StepCy() { return TestsRunOnTerminal() ? 16 : 8; }

TEST_F(FrameSystemMenu, MoveGoesByTheArrowKeysWhereNoWindowManagerMovesTheWindow) {
  struct Row {
    const char* probe;
    std::vector<int> keys;
    LONG dx, dy;
  };
  // Positions count from the bottom, so Up gives a positive dy: two Rights and one Up make 16 and
  // 8 pixels on the desktop, 16 and 16 on a terminal. Escape puts the frame back, hence 0 and 0.
  const Row rows[] = {
      {"right, right, up, Enter", {kKeyRight, kKeyRight, kKeyUp, kKeyReturn}, 2 * StepCx(), StepCy()},
      {"left, down, Escape", {kKeyLeft, kKeyDown, kKeyEscape}, 0, 0},
  };
  HWND entry = WinWindowFromID(frame, kEntryId);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    SWP before, after;
    WinQueryWindowPos(frame, &before);
    Choose("~Move");
    ASSERT_TRUE(PmPumpUntil([] { return Got(WM_SYSCOMMAND, SC_MOVE); }));
    // Drops the SC_MOVE just seen, so that the check after the keys sees only what they caused and
    // the next row waits for an SC_MOVE of its own.
    received.clear();
    for (int key : row.keys) PmPressKey(entry, key);
    WinQueryWindowPos(frame, &after);
    EXPECT_EQ(after.x - before.x, row.dx);
    EXPECT_EQ(after.y - before.y, row.dy);
    EXPECT_EQ(after.cx, before.cx);
    // The keys moved the window; none reached the dialog.
    EXPECT_TRUE(received.empty());
    // An ordinary key must reach the field again, which shows that Enter or Escape ended the move.
    // Without Shift it types a small letter.
    PmPressKey(entry, 'X');
    EXPECT_EQ(WindowText(entry), "x") << "the move did not end";
    // Emptied because the next row expects exactly one letter again.
    WinSetWindowText(entry, "");
  }
}

// Sizing keeps the top left corner: Right widens, Down makes the frame taller, Escape gives the
// old size back.
TEST_F(FrameSystemMenu, SizeGoesByTheArrowKeysKeepingTheTopLeftCorner) {
  // The frame from SetUp has no size border, so a sizable one takes its place in the same member,
  // where Choose and TearDown find it. pullDown still belongs to the first frame, so Insert is of
  // no use here.
  WinDestroyWindow(frame);
  frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, FrameProc, NULLHANDLE, kSizableDialog, nullptr);
  ASSERT_NE(frame, NULLHANDLE);
  WinSetFocus(HWND_DESKTOP, frame);
  ASSERT_TRUE(PmPumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == frame; }));
  struct Row {
    const char* probe;
    std::vector<int> keys;
    LONG dcx, dcy;
  };
  // Down makes the frame taller, so the first row adds 16 to the width and one vertical step to
  // the height; Escape undoes all the steps of the second.
  const Row rows[] = {
      {"right, right, down, Enter", {kKeyRight, kKeyRight, kKeyDown, kKeyReturn}, 2 * StepCx(), StepCy()},
      {"left, up, up, Escape", {kKeyLeft, kKeyUp, kKeyUp, kKeyEscape}, 0, 0},
  };
  HWND entry = WinWindowFromID(frame, kEntryId);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    SWP before, after;
    WinQueryWindowPos(frame, &before);
    Choose("~Size");
    ASSERT_TRUE(PmPumpUntil([] { return Got(WM_SYSCOMMAND, SC_SIZE); }));
    for (int key : row.keys) PmPressKey(entry, key);
    WinQueryWindowPos(frame, &after);
    EXPECT_EQ(after.cx - before.cx, row.dcx);
    EXPECT_EQ(after.cy - before.cy, row.dcy);
    EXPECT_EQ(after.x, before.x);
    // y is the bottom edge and y + cy the top. When cy grows by 8, y must fall by 8 for the top to
    // stay.
    EXPECT_EQ(after.y + after.cy, before.y + before.cy) << "the top edge moved";
    PmPressKey(entry, 'X');
    EXPECT_EQ(WindowText(entry), "x") << "the sizing did not end";
    WinSetWindowText(entry, "");
  }
}

TEST_F(FrameSystemMenu, TheWindowListItemListsTheSwitchList) {
  SWCNTRL entry;
  entry.hwnd = frame;
  // Differs from the frame's own title, "Menu test", so finding it shows that the list comes from
  // the switch entries.
  std::snprintf(entry.szSwtitle, sizeof entry.szSwtitle, "%s", "Menu test entry");
  WinAddSwitchEntry(&entry);
  // Sent rather than chosen: on the offscreen platform the closing system menu takes the
  // activation along, and a popup opened right after it would close with it.
  WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_TASKMANAGER), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  std::vector<std::string> items = PmOpenMenuItems();
  // Only its presence is checked, so other entries in the switch list do no harm.
  EXPECT_NE(std::find(items.begin(), items.end(), "Menu test entry"), items.end());
}

}  // namespace
