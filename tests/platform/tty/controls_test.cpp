// The built-in controls on a terminal, as the user sees them: the text each draws on the screen
// after keys typed into it, and what its owner hears.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pm/file_dialog.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "pm/tty_testing.h"

namespace {

// Qt's key codes, which the test seams take.
constexpr int kKeyTab = 0x01000001;
constexpr int kKeyHome = 0x01000010;
constexpr int kKeyEnd = 0x01000011;
constexpr int kKeyLeft = 0x01000012;
constexpr int kKeyUp = 0x01000013;
constexpr int kKeyDown = 0x01000015;
constexpr int kKeyPageUp = 0x01000016;
constexpr int kKeyPageDown = 0x01000017;
constexpr int kKeyBackspace = 0x01000003;
constexpr int kKeyInsert = 0x01000006;
constexpr int kKeySpace = 0x20;

// These ids come back as plain numbers in the expected owner messages: "control 13 1" is kList and
// "command 18" is kOk. Renumbering one means editing those strings too.
constexpr USHORT kEntry = 11;
constexpr USHORT kBox = 12;
constexpr USHORT kList = 13;
constexpr USHORT kOwned = 14;
constexpr USHORT kRadio1 = 15;
constexpr USHORT kRadio2 = 16;
constexpr USHORT kRadio3 = 17;
constexpr USHORT kOk = 18;
constexpr USHORT kCancel = 19;
constexpr USHORT kLabel = 20;
// The label at the end of the template leaves this out, so it is no stop for Tab.
constexpr ULONG kTab = WS_VISIBLE | WS_TABSTOP;

// Dialog units: four across and eight up to a cell, so a cell is 4 x 8 units here.
const DlgItemTemplate kItems[] = {
    {WC_ENTRYFIELD, "", kTab | ES_MARGIN | ES_AUTOSCROLL, 4, 144, 80, 8, kEntry},
    {WC_COMBOBOX, "", kTab | CBS_DROPDOWN, 4, 88, 80, 48, kBox},
    {WC_LISTBOX, "", kTab, 100, 64, 80, 80, kList},
    {WC_LISTBOX, "", kTab | LS_OWNERDRAW, 4, 40, 80, 32, kOwned},
    {WC_BUTTON, "~Immed.", kTab | BS_AUTORADIOBUTTON, 100, 48, 40, 8, kRadio1},
    {WC_BUTTON, "~Crash", kTab | BS_AUTORADIOBUTTON, 100, 40, 40, 8, kRadio2},
    {WC_BUTTON, "~Hold", kTab | BS_AUTORADIOBUTTON, 100, 32, 40, 8, kRadio3},
    {WC_BUTTON, "~Ok", kTab | BS_PUSHBUTTON | BS_DEFAULT, 100, 8, 40, 12, kOk},
    {WC_BUTTON, "~Cancel", kTab | BS_PUSHBUTTON, 144, 8, 48, 12, kCancel},
    {WC_STATIC, "~Sysop :", WS_VISIBLE | SS_TEXT | DT_LEFT | DT_MNEMONIC, 4, 24, 80, 8, kLabel},
};
// At 4 x 8 units a cell, 200 x 160 units make 50 columns by 20 rows. Heights count from the
// bottom, as in Presentation Manager, so the entry field at y 144 stands above the buttons at y 8.
const DlgTemplate kDialog{951,     951,    "Controls on a terminal",        WS_VISIBLE, FCF_TITLEBAR, 8, 40, 200, 160,
                          nullptr, kItems, sizeof kItems / sizeof kItems[0]};

// What the dialog's owner heard: "command 18", "control 16 1".
std::vector<std::string> heard;

// Records what controls tell their owner, as text that tests compare whole. Commands end here and
// do not go on to WinDefDlgProc, which in Presentation Manager dismisses the dialog; tests press
// Ok and Cancel several times within one dialog.
MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  char line[64];
  switch (msg) {
    case WM_COMMAND:
      std::snprintf(line, sizeof line, "command %u", SHORT1FROMMP(mp1));
      heard.emplace_back(line);
      return 0;
    case WM_CONTROL:
      // The low half of mp1 is the control's id, the high half its notification code. A list row
      // chosen with Enter in control 13 thus gives "control 13 5".
      std::snprintf(line, sizeof line, "control %u %u", SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      heard.emplace_back(line);
      return 0;
    case WM_MEASUREITEM:
      // A row is 16 pixels high, one screen cell, so each owner-drawn item fills exactly one row
      // of text.
      return MRFROM2SHORT(16, 0);
    case WM_DRAWITEM: {
      // The owner's own rows: its mark before the item's text.
      auto* item = PVOIDFROMMP<OWNERITEM>(mp2);
      char text[64] = {};
      // The second half of mp1 is the buffer's capacity, which bounds the copy; the zeroed buffer
      // reads as an empty string if nothing is written.
      WinSendMsg(item->hwnd, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(item->idItem), sizeof text),
                 MPFROMP(text));
      std::string shown = std::string("owner:") + text;
      // DT_ERASERECT paints the background of the whole row, so a shorter text leaves nothing of a
      // longer one that was there before.
      WinDrawText(item->hps, -1, shown.c_str(), &item->rclItem, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_ERASERECT);
      // TRUE tells the list that the owner has drawn the row, so the list does not draw the plain
      // item text itself.
      return TRUE;
    }
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

// Gives every test a newly loaded dialog and an empty record of messages. The helpers read back
// either a control's own text (Text) or what reached the terminal (Row, Screen); the two differ
// when a text is scrolled or cut.
class TtyControls : public testing::Test {
 protected:
  void SetUp() override {
    // WinLoadDlg finds the template by its id, so it has to be registered first.
    PmRegisterDialogTemplate(&kDialog);
    dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, DialogProc, NULLHANDLE, kDialog.id, nullptr);
    ASSERT_NE(dialog, NULLHANDLE);
    // The record is global and outlives a test. Clearing it after the load also drops whatever the
    // controls sent while they were being created.
    heard.clear();
  }
  // The windows that tests create with the dialog as parent go with it, which is why no test
  // destroys its own.
  void TearDown() override { WinDestroyWindow(dialog); }

  HWND Control(USHORT id) const { return WinWindowFromID(dialog, id); }
  static std::string Text(HWND hwnd) {
    char text[512] = {};
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
  }
  // The screen row a control of one row shows.
  static std::string Row(HWND hwnd, std::size_t row = 0) {
    // Painting happens through queued messages, so they are run first; otherwise the rows could be
    // those from before the last change.
    PmProcessEvents();
    std::vector<std::string> rows = PmWindowRows(hwnd);
    // A missing row gives a readable text in place of an access past the end, so the failed
    // comparison names the row.
    return row < rows.size() ? rows[row] : "(no row " + std::to_string(row) + ")";
  }
  // Looks for the text within single rows of the whole terminal, so a text wrapped over two rows
  // is not found. Unlike Row, it does not run pending events first.
  static bool Screen(const std::string& text) {
    for (const std::string& row : PmScreenText())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }

  HWND dialog = NULLHANDLE;
};

// Compares the field's bytes with its view. The field is 80 units wide, which makes 20 columns,
// and the typed text is longer, so the field has to scroll to keep the cursor in view.
TEST_F(TtyControls, EntryFieldShowsCyrillicAndWideTextAndItsStartOnceTheFocusLeaves) {
  HWND entry = Control(kEntry);
  const std::string typed = "Привет 文件 мир и ещё немного текста 報告";
  PmTypeText(entry, typed);
  EXPECT_EQ(Text(entry), typed) << "the same bytes come back";
  // Twenty columns: the end of the text is in view with the cursor after it.
  std::string focused = Row(entry);
  EXPECT_NE(focused.find("текста 報告"), std::string::npos) << focused;
  EXPECT_EQ(focused.find("Привет"), std::string::npos) << focused;
  // Losing the focus brings the start of the text back into view, whatever the cursor position
  // was.
  WinSetFocus(HWND_DESKTOP, Control(kList));
  // The first twenty columns: the two CJK characters take two each.
  EXPECT_EQ(Row(entry), "Привет 文件 мир и ещ");
  // Editing keys: Home, then the first character goes.
  PmPressKey(entry, kKeyHome);
  PmPressKey(entry, 0x01000007);  // Delete
  // Ten bytes are the five remaining letters, two bytes each in UTF-8.
  EXPECT_EQ(Text(entry).substr(0, 10), "ривет");
  PmPressKey(entry, kKeyEnd);
  PmPressKey(entry, kKeyBackspace);
  // The expected text lacks its first letter, two bytes, and its last character, three bytes.
  // Deleting single bytes would leave broken UTF-8 at either end.
  EXPECT_EQ(Text(entry), typed.substr(2, typed.size() - 2 - 3));
}

// Covers where the cursor stands after WinSetWindowText, after the Left key and after a click.
TEST_F(TtyControls, AnEntryFieldSetByTheProgramShowsItsStartAndTypingGoesOnAtTheEnd) {
  HWND entry = Control(kEntry);
  WinSetWindowText(entry, "2:5020/1.0@fidonet poll crash");
  WinSetFocus(HWND_DESKTOP, entry);
  EXPECT_EQ(Row(entry).substr(0, 10), "2:5020/1.0");
  PmTypeText(entry, "!");
  EXPECT_EQ(Text(entry), "2:5020/1.0@fidonet poll crash!");
  PmPressKey(entry, kKeyLeft);
  // From behind "!" the first Left goes before "!" and the second before "h", which is where the
  // next letter is inserted.
  PmPressKey(entry, kKeyLeft);
  PmTypeText(entry, "ж");
  EXPECT_EQ(Text(entry), "2:5020/1.0@fidonet poll crasжh!");
  // A click puts the cursor before the character it lands on: column 9 of the twenty.
  WinSetWindowText(entry, "Ёлка 文件 report");
  WinSetFocus(HWND_DESKTOP, Control(kList));
  // "Ёлка" and its space take columns 0 to 4 and the two wide characters 5 to 8, so column 9 is
  // the second space and the bar goes in before it. Counting characters instead of columns would
  // put it inside "report".
  PmClick(entry);
  PmTypeText(entry, "|");
  EXPECT_EQ(Text(entry), "Ёлка 文件| report");
}

// A hundred items in ten rows: each key leaves the selection and the rows in view where the
// desktop's list leaves them.
TEST_F(TtyControls, AListScrollsByKeysAndShowsTheRightRows) {
  HWND list = Control(kList);
  for (int i = 0; i < 100; ++i) {
    // Three digits give every item a text of the same eight columns, so the first eight columns of
    // a row identify it.
    char item[32];
    std::snprintf(item, sizeof item, "item %03d", i);
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(item));
  }
  struct Step {
    const char* probe;
    int key;
    int selected;
    int first;  // the first row in view
  };
  // The steps run on one list, each from the state the one before left, so their order matters.
  // Ten rows are in view and a page is nine: Page Down from item 1 selects 10, and the list
  // scrolls just far enough to show it, leaving rows 1 to 10. Page Up from 99 selects 90, already
  // the top row, so nothing scrolls.
  const Step steps[] = {
      {"Down from no selection takes the first", kKeyDown, 0, 0},
      {"Down", kKeyDown, 1, 0},
      {"Page Down moves a page less one row", kKeyPageDown, 10, 1},
      {"End", kKeyEnd, 99, 90},
      {"Page Up", kKeyPageUp, 90, 90},
      {"Up past the top row scrolls by one", kKeyUp, 89, 89},
      {"Home", kKeyHome, 0, 0},
      {"Up at the top stays", kKeyUp, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.probe);
    PmPressKey(list, step.key);
    // LIT_FIRST asks for the first selected item, which is the only one in a list with single
    // selection.
    EXPECT_EQ(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), 0), step.selected);
    int first = -1, last = -1;
    // Both indexes are inclusive, hence nine between first and last for ten rows.
    ASSERT_TRUE(PmListVisibleRows(list, &first, &last));
    EXPECT_EQ(first, step.first);
    EXPECT_EQ(last, step.first + 9);
    char top[32], bottom[32];
    std::snprintf(top, sizeof top, "item %03d", step.first);
    std::snprintf(bottom, sizeof bottom, "item %03d", step.first + 9);
    // The rows on the screen are checked as well as the list's own numbers, so a list that moves
    // its state but does not repaint fails here.
    EXPECT_EQ(Row(list, 0).substr(0, 8), top);
    EXPECT_EQ(Row(list, 9).substr(0, 8), bottom);
  }
  // Each move told the owner of the new selection; Enter tells it the choice.
  EXPECT_EQ(heard.front(), "control 13 1");
  // Drops the messages of the moves so that the comparison below holds what Enter alone sends.
  heard.clear();
  PmPressKey(list, kKeyReturn);
  EXPECT_EQ(heard, (std::vector<std::string>{"control 13 5"}));
}

// List messages beyond the desktop tests': sorted inserts, a selection that follows deletes, and a
// top row that never leaves the last page short.
TEST_F(TtyControls, SortedInsertsDeletesAndTheTopRow) {
  // The steps build on each other: each index expected below counts the inserts and deletes made
  // before it.
  HWND list = Control(kList);
  auto insert = [&](SHORT at, const char* text) {
    return WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(at)), MPFROMP(text));
  };
  EXPECT_EQ(WinSendMsg(list, LM_QUERYTOPINDEX, 0, 0), LIT_NONE) << "an empty list has no top row";
  EXPECT_EQ(insert(LIT_SORTASCENDING, "Ёлка"), 0);
  EXPECT_EQ(insert(LIT_SORTASCENDING, "apple"), 0);
  EXPECT_EQ(insert(LIT_SORTASCENDING, "Banana"), 1) << "case is ignored";
  // With Ё and ё equal, the second letters decide: ж comes before л, so this goes between "Banana"
  // and "Ёлка".
  EXPECT_EQ(insert(LIT_SORTASCENDING, "ёж"), 2) << "Ё folds as ё";
  EXPECT_EQ(insert(LIT_END, "zebra"), 4);
  // An explicit index is taken as it is, without sorting, which puts this between "apple" and
  // "Banana".
  EXPECT_EQ(insert(1, "between"), 1);
  const std::vector<std::string> order = {"apple ", "between ", "Banana ", "ёж ", "Ёлка ", "zebra "};
  // rfind with position 0 tests for a prefix. The blank that ends each expected text makes sure
  // the item stops there and is not merely the start of a longer one.
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(Row(list, i).rfind(order[i], 0), 0u) << Row(list, i);
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(3), MPFROMSHORT(TRUE));
  // The selection was on item 3, "ёж"; with item 0 gone the same item has index 2, and that is the
  // one deleted next.
  WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(0), 0);
  EXPECT_EQ(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), 0), 2)
      << "the selection moves up with its item";
  WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(2), 0);
  EXPECT_EQ(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), 0), LIT_NONE)
      << "nothing is selected in place of a deleted selected item";
  // Four items are left after the deletes, so these make 24, numbered 0 to 23. A top row of 22
  // would leave eight rows empty and is brought back to 24 - 10 = 14.
  for (int i = 0; i < 20; ++i) insert(LIT_END, "more");
  EXPECT_TRUE(WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(22), 0));
  EXPECT_EQ(WinSendMsg(list, LM_QUERYTOPINDEX, 0, 0), 14) << "ten rows in view: 14 to 23";
  // Index 24 is one past the last item: it is refused, not brought back into range as 22 was.
  EXPECT_FALSE(WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(24), 0));
}

// Shows that the rows go through DialogProc: the "owner:" mark exists nowhere in the items, so it
// can reach the screen only through WM_DRAWITEM.
TEST_F(TtyControls, OwnerDrawnRowsShowWhatTheOwnerDraws) {
  HWND list = Control(kOwned);
  for (const char* item : {"2:5020/1", "2:5020/2 Ёлка", "2:5020/3 文件"})
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(item));
  EXPECT_EQ(Row(list, 0).substr(0, std::string("owner:2:5020/1").size()), "owner:2:5020/1");
  EXPECT_NE(Row(list, 1).find("owner:2:5020/2 Ёлка"), std::string::npos);
  EXPECT_NE(Row(list, 2).find("owner:2:5020/3 文件"), std::string::npos);
  // A double click selects the row and then chooses it, so the owner hears code 1 before code 5.
  PmDoubleClickItem(list, 1);
  EXPECT_EQ(heard, (std::vector<std::string>{"control 14 1", "control 14 5"}));
}

TEST_F(TtyControls, AComboBoxDropsItsHistoryDownAndTakesAnItem) {
  HWND box = Control(kBox);
  // Each line is inserted at index 0 and pushes the earlier one down, so the list reads "poll
  // crash" first and "send crash" second.
  for (const char* line : {"send crash 2:5020/2", "poll crash 2:5020/1"})
    WinSendMsg(box, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP(line));
  PmTypeText(box, "get");
  EXPECT_EQ(Text(box), "get");
  EXPECT_FALSE(Screen("send crash 2:5020/2"));
  PmPressKey(box, kKeyDown);
  // The history opens under the box, over the controls below it.
  std::vector<std::string> screen = PmScreenText();
  std::size_t first = 0;
  while (first < screen.size() && screen[first].find("poll crash 2:5020/1") == std::string::npos) ++first;
  // If the text is not found, first runs to the size of the screen. Asking for first + 1 within
  // range covers that case and also the row read next.
  ASSERT_LT(first + 1, screen.size()) << "no history on the screen";
  EXPECT_NE(screen[first + 1].find("send crash 2:5020/2"), std::string::npos);
  EXPECT_EQ(Text(box), "get") << "opening the list keeps the text";
  // The list opened with its first line current, so one more Down reaches index 1, which Enter
  // puts into the field.
  PmPressKey(box, kKeyDown);
  PmPressKey(box, kKeyReturn);
  EXPECT_EQ(Text(box), "send crash 2:5020/2");
  EXPECT_FALSE(Screen("poll crash 2:5020/1")) << "the list closed";
  // The cursor stands after the text, in view.
  EXPECT_NE(Row(box).find("crash 2:5020/2"), std::string::npos) << Row(box);
  // Ok is the default button, so an Enter passed on to the dialog would have recorded "command
  // 18". Being empty, the record also shows that the box sent no WM_CONTROL on the way.
  EXPECT_TRUE(heard.empty()) << "Enter in the list pressed no button";
}

// A template's radio button of 36 units (9 cells) for "Immed.": the marks of its group give up
// their blank so the whole text shows and the texts stay in one column.
TEST_F(TtyControls, ANarrowRadioButtonKeepsItsWholeText) {
  // The mark with its blank takes four columns and "Immed." six, ten in all. At nine columns the
  // blank has to go, 3 + 6, and at ten it comes back.
  HWND radio = Control(kRadio1);
  WinSendMsg(radio, BM_SETCHECK, MPFROMSHORT(1), 0);
  SWP swp;
  WinQueryWindowPos(radio, &swp);
  // Under SWP_SIZE the zeros for the position are ignored; the height is passed back as it was
  // read, so the width alone changes.
  WinSetWindowPos(radio, NULLHANDLE, 0, 0, 9 * 8, swp.cy, SWP_SIZE);
  PmProcessEvents();
  EXPECT_EQ(Row(radio), "(*)Immed.");
  EXPECT_EQ(Row(Control(kRadio2)).substr(0, 8), "( )Crash") << "its group, wide enough, follows";
  WinSetWindowPos(radio, NULLHANDLE, 0, 0, 10 * 8, swp.cy, SWP_SIZE);
  PmProcessEvents();
  EXPECT_EQ(Row(radio), "(*) Immed.");
  EXPECT_EQ(Row(Control(kRadio2)).substr(0, 9), "( ) Crash");
}

// Walks the three buttons in both directions, past both ends. The arrows move the focus and the
// check together, and checking one clears the one before.
TEST_F(TtyControls, ArrowsMoveThroughARadioGroupAndCheckAsTheyGo) {
  WinSendMsg(Control(kRadio1), BM_SETCHECK, MPFROMSHORT(1), 0);
  EXPECT_EQ(Row(Control(kRadio1)).substr(0, 10), "(*) Immed.");
  PmPressKey(Control(kRadio1), kKeyDown);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Control(kRadio2));
  EXPECT_EQ(WinSendMsg(Control(kRadio2), BM_QUERYCHECK, 0, 0), 1);
  EXPECT_EQ(WinSendMsg(Control(kRadio1), BM_QUERYCHECK, 0, 0), 0);
  EXPECT_EQ(Row(Control(kRadio1)).substr(0, 10), "( ) Immed.");
  EXPECT_EQ(Row(Control(kRadio2)).substr(0, 9), "(*) Crash");
  PmPressKey(Control(kRadio2), kKeyDown);
  PmPressKey(Control(kRadio3), kKeyDown);  // past the last: back to the first
  EXPECT_EQ(WinSendMsg(Control(kRadio1), BM_QUERYCHECK, 0, 0), 1);
  EXPECT_EQ(WinSendMsg(Control(kRadio3), BM_QUERYCHECK, 0, 0), 0);
  // Up from the first button wraps to the last, the mirror of the step before.
  PmPressKey(Control(kRadio1), kKeyUp);
  EXPECT_EQ(WinSendMsg(Control(kRadio3), BM_QUERYCHECK, 0, 0), 1);
  // Four entries for four key presses: the BM_SETCHECK sent by the program at the start is not
  // reported to the owner.
  EXPECT_EQ(heard, (std::vector<std::string>{"control 16 1", "control 17 1", "control 15 1", "control 17 1"}));
}

// The default button is recognisable by the angle brackets inside its frame. The label shows that
// a text with DT_MNEMONIC loses its tilde.
TEST_F(TtyControls, EnterPressesTheFocusedPushButtonOrElseTheDefaultOne) {
  EXPECT_NE(Row(Control(kOk)).find("[< Ok >]"), std::string::npos) << Row(Control(kOk));
  EXPECT_NE(Row(Control(kCancel)).find("[ Cancel ]"), std::string::npos) << Row(Control(kCancel));
  EXPECT_EQ(Row(Control(kLabel)).substr(0, 7), "Sysop :");
  // Enter on Cancel presses Cancel although Ok is the default; from the entry field, which is no
  // button, it goes to Ok. Space presses the button that has the focus.
  PmPressKey(Control(kCancel), kKeyReturn);
  PmPressKey(Control(kEntry), kKeyReturn);
  PmPressKey(Control(kOk), ' ');
  EXPECT_EQ(heard, (std::vector<std::string>{"command 19", "command 18", "command 18"}));
}

// The order is that of the template, where the combination box follows the entry field, and not
// the order on the screen.
TEST_F(TtyControls, TabWalksTheControlsThatTakeTheFocus) {
  WinSetFocus(HWND_DESKTOP, Control(kEntry));
  PmPressKey(Control(kEntry), kKeyTab);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Control(kBox));
}

// WinDrawText in cells: each case draws one text into a window of 12 columns and 3 rows.
struct DrawCase {
  const char* probe;
  const char* text;
  ULONG flags;
  // The whole window, row by row from the top, padded with blanks to twelve columns; a character
  // drawn outside its place fails the comparison.
  std::vector<std::string> rows;
};
// The window procedure has no argument for the case to draw, so the test passes it through here.
// Null means no case is set, and painting is left to the default procedure, as when the window has
// just been created.
const DrawCase* drawing = nullptr;

MRESULT DrawTextProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT || drawing == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  HPS hps = WinBeginPaint(hwnd, nullptr, nullptr);
  RECTL rect;
  WinQueryWindowRect(hwnd, &rect);
  // The cases draw without DT_ERASERECT, so this fill is what removes the text of the case before.
  WinFillRect(hps, &rect, CLR_WHITE);
  // A length of -1 means the text ends at its NUL.
  WinDrawText(hps, -1, drawing->text, &rect, CLR_BLACK, CLR_WHITE, drawing->flags);
  WinEndPaint(hps);
  return 0;
}

TEST_F(TtyControls, DrawnTextStandsWhereItsFlagsPutItAndIsCutToItsCells) {
  // For a centred text the spare columns are halved: "Files" leaves 12 - 5 = 7, four to the left
  // and three to the right. Wide characters count two, so "文件" leaves eight, four on each side,
  // and six of them fill the row.
  const DrawCase cases[] = {
      {"left and top", "Ok", DT_LEFT, {"Ok          ", "            ", "            "}},
      {"centred", "Ok", DT_CENTER | DT_VCENTER, {"            ", "     Ok     ", "            "}},
      {"an odd space left over goes left", "Files", DT_CENTER, {"    Files   ", "            ", "            "}},
      {"right and bottom", "Ok", DT_RIGHT | DT_BOTTOM, {"            ", "            ", "          Ok"}},
      {"the mnemonic mark is not shown", "~Файл", DT_MNEMONIC, {"Файл        ", "            ", "            "}},
      {"without the flag it is", "~Файл", 0, {"~Файл       ", "            ", "            "}},
      {"a long text is cut", "2:5020/1.0@fidonet", 0, {"2:5020/1.0@f", "            ", "            "}},
      {"a wide character that does not fit whole is left out",
       "文件文件文件文",
       DT_LEFT,
       {"文件文件文件", "            ", "            "}},
      {"wide characters count two columns when centred",
       "文件",
       DT_CENTER,
       {"    文件    ", "            ", "            "}},
  };
  WinRegisterClass(0, "TtyDrawText", DrawTextProc, 0, 0);
  // 12 columns by 3 rows in pixels, where the combination box's list would drop down.
  HWND canvas = WinCreateWindow(dialog, "TtyDrawText", "", WS_VISIBLE, 8, 192, 8 * 12, 16 * 3, dialog, HWND_TOP, 98,
                                nullptr, nullptr);
  ASSERT_NE(canvas, NULLHANDLE);
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.probe);
    drawing = &c;
    // Nothing on the window changed by itself, so it has to be invalidated to get a WM_PAINT. The
    // case must be set before the events are run, since the painting reads it then.
    WinInvalidateRect(canvas, nullptr, FALSE);
    PmProcessEvents();
    EXPECT_EQ(PmWindowRows(canvas), c.rows);
  }
  // The cases are local to this test, while the window lives until TearDown; a later paint must
  // not follow the pointer to them.
  drawing = nullptr;
}

// The program's separator: a groove of a dark and a light line, a pixel each, across the window.
MRESULT GrooveProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  HPS hps = WinBeginPaint(hwnd, nullptr, nullptr);
  RECTL rect;
  WinQueryWindowRect(hwnd, &rect);
  WinFillRect(hps, &rect, SYSCLR_DIALOGBACKGROUND);
  // The top edge of a rectangle is exclusive. In a window 16 pixels high yTop is 16, so the dark
  // line is pixel row 14 and the light one row 13.
  LONG middle = rect.yTop - 2;  // both lines in the top row of cells
  RECTL upper{rect.xLeft, middle, rect.xRight, middle + 1};
  RECTL lower{rect.xLeft, middle - 1, rect.xRight, middle};
  WinFillRect(hps, &upper, SYSCLR_BUTTONDARK);
  WinFillRect(hps, &lower, SYSCLR_BUTTONLIGHT);
  WinEndPaint(hps);
  return 0;
}

// A cell can hold one line character, so two lines a pixel apart have to become one, and the dark
// colour wins. The text shows that there is one line, the grabbed pixels which colour it has.
TEST_F(TtyControls, AGrooveOfTwoThinLinesIsOneLineInTheDarkColour) {
  WinRegisterClass(0, "TtyGroove", GrooveProc, 0, 0);
  // A cell high, so that the grab holds the line's ink.
  HWND groove =
      WinCreateWindow(dialog, "TtyGroove", "", WS_VISIBLE, 8, 208, 8 * 12, 16, dialog, HWND_TOP, 92, nullptr, nullptr);
  EXPECT_EQ(PmWindowRows(groove), (std::vector<std::string>{"────────────"}));
  PmImage image = PmGrabWindow(groove);
  ASSERT_GT(image.width, 0);
  std::set<ULONG> colours(image.pixels.begin(), image.pixels.end());
  // The grabbed pixels carry FF in their top byte, so it is added to the plain RGB value before
  // the lookup.
  EXPECT_TRUE(colours.count(0xFF000000 | PmColourRgb(groove, SYSCLR_BUTTONDARK)));
  EXPECT_FALSE(colours.count(0xFF000000 | PmColourRgb(groove, SYSCLR_BUTTONLIGHT)));
}

// Covers a list whose items are wider than its window: scrolling by columns and a colour of its
// own for a row.
TEST_F(TtyControls, ALogListScrollsSidewaysAndKeepsItsRowColours) {
  // Where the combination box's list would drop down: 12 columns by 3 rows.
  HWND list = WinCreateWindow(dialog, WC_LISTBOX, "", WS_VISIBLE | LS_HORZSCROLL, 8, 192, 8 * 12, 16 * 3, dialog,
                              HWND_TOP, 97, nullptr, nullptr);
  // For this list the high half of mp1 carries the row's colour. The second item is inserted
  // without one and reports -1.
  WinSendMsg(list, LM_INSERTITEM, MPFROM2SHORT(static_cast<USHORT>(LIT_END), static_cast<USHORT>(CLR_RED)),
             MPFROMP("got signal #15 while receiving файл.pkt"));
  WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP("+ call"));
  EXPECT_EQ(PmListRowColour(list, 0), static_cast<long>(PmColourRgb(list, CLR_RED)));
  EXPECT_EQ(PmListRowColour(list, 1), -1);
  int contents = 0, viewport = 0;
  ASSERT_TRUE(PmListWidths(list, &contents, &viewport));
  EXPECT_EQ(viewport, 8 * 12);
  // The longer text is 39 characters but 43 bytes, as the four Cyrillic letters take two each; the
  // width follows the columns, 8 pixels apiece.
  EXPECT_EQ(contents, 8 * 39);
  EXPECT_EQ(Row(list, 0), "got signal #");
  // One press moves the view by eight columns, so the row starts at column 8, the "a" of "signal".
  // The other row scrolls with it, and its six columns are out of view altogether.
  PmPressKey(list, 0x01000014);  // Right
  EXPECT_EQ(Row(list, 0), "al #15 while");
  EXPECT_EQ(Row(list, 1), "            ");
  PmPressKey(list, kKeyLeft);
  EXPECT_EQ(Row(list, 0), "got signal #");
}

// The check box is created after the group box and lies inside its frame, so the rows read from
// the group box contain both.
TEST_F(TtyControls, CheckBoxesAndGroupBoxes) {
  HWND group = WinCreateWindow(dialog, WC_STATIC, "~Flavour", WS_VISIBLE | SS_GROUPBOX | DT_MNEMONIC, 8, 192, 8 * 12,
                               16 * 3, dialog, HWND_TOP, 96, nullptr, nullptr);
  HWND check = WinCreateWindow(dialog, WC_BUTTON, "~Hold", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 16, 208, 8 * 10,
                               16, dialog, HWND_TOP, 95, nullptr, nullptr);
  EXPECT_EQ(PmWindowRows(group), (std::vector<std::string>{"┌Flavour───┐", "│[ ] Hold  │", "└──────────┘"}));
  PmPressKey(check, ' ');
  EXPECT_EQ(WinSendMsg(check, BM_QUERYCHECK, 0, 0), 1);
  EXPECT_EQ(Row(check), "[x] Hold  ");
  PmPressKey(check, ' ');
  EXPECT_EQ(WinSendMsg(check, BM_QUERYCHECK, 0, 0), 0);
  // Checking and unchecking send the same message; an owner that needs the state has to ask with
  // BM_QUERYCHECK.
  EXPECT_EQ(heard, (std::vector<std::string>{"control 95 1", "control 95 1"}));
}

// As in the node viewer: the group box comes after its radio buttons and lies over them.
TEST_F(TtyControls, RadioButtonsShowAndTakeClicksThroughTheGroupBoxOverThem) {
  HWND crash = WinCreateWindow(dialog, WC_BUTTON, "C~rash", WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, 16, 208,
                               8 * 10, 16, dialog, HWND_TOP, 93, nullptr, nullptr);
  HWND hold = WinCreateWindow(dialog, WC_BUTTON, "~Hold", WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, 16, 192, 8 * 10,
                              16, dialog, HWND_TOP, 94, nullptr, nullptr);
  // Created last and put on top, the group box covers both buttons. Its inside must neither paint
  // over them nor take the mouse, or the rows and the click below would fail.
  HWND group = WinCreateWindow(dialog, WC_STATIC, "", WS_VISIBLE | SS_GROUPBOX, 8, 176, 8 * 12, 16 * 4, dialog,
                               HWND_TOP, 96, nullptr, nullptr);
  EXPECT_EQ(PmWindowRows(group),
            (std::vector<std::string>{"┌──────────┐", "│( ) Crash │", "│( ) Hold  │", "└──────────┘"}));
  PmClick(hold);
  EXPECT_EQ(WinSendMsg(hold, BM_QUERYCHECK, 0, 0), 1);
  EXPECT_EQ(WinSendMsg(crash, BM_QUERYCHECK, 0, 0), 0);
  EXPECT_EQ(Row(hold), "(*) Hold  ");
  EXPECT_EQ(heard, (std::vector<std::string>{"control 94 1"}));
}

// The file dialog is modal: the steps of the user run from a message posted before it opens,
// which its own loop delivers.
std::function<void()> userSteps;

// Runs the prepared steps when the posted WM_USER arrives. By then the file dialog's loop is
// running, so the steps find the dialog open and the focus in it.
MRESULT DriverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_USER) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  userSteps();
  return 0;
}

// Adds a temporary directory with known files, and a window whose messages drive the dialog from
// inside. The names cover a match and a mismatch for *.log, a name that is not ASCII and a file
// one level down.
class TtyFileDialog : public TtyControls {
 protected:
  void SetUp() override {
    TtyControls::SetUp();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/orvex-tty-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    std::filesystem::create_directory(dir / "sub");
    for (const char* name : {"a.log", "b.txt", "файл.log", "sub/c.log"}) std::ofstream(dir / name) << "x\n";
    WinRegisterClass(0, "TtyTestDriver", DriverProc, 0, 0);
    // The window has no size and no WS_VISIBLE; it exists to receive the posted message.
    driver = WinCreateWindow(dialog, "TtyTestDriver", "", 0, 0, 0, 0, 0, dialog, HWND_TOP, 99, nullptr, nullptr);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    TtyControls::TearDown();
  }
  // Runs the dialog on dir/pattern with the user's steps; the record as it ended.
  FILEDLG Run(const std::string& pattern, std::function<void()> steps, ULONG flags = 0) {
    userSteps = std::move(steps);
    // Posting returns at once and leaves the message in the queue. Sending it would run the steps
    // here, before there is any dialog.
    WinPostMsg(driver, WM_USER, 0, 0);
    FILEDLG fileDlg;
    fileDlg.cbSize = sizeof fileDlg;
    fileDlg.fl = FDS_OPEN_DIALOG | FDS_CENTER | flags;
    fileDlg.pszTitle = "Send files";
    std::snprintf(fileDlg.szFullFile, sizeof fileDlg.szFullFile, "%s/%s", dir.c_str(), pattern.c_str());
    // Returns once the dialog has closed, so the steps must end by choosing a file or cancelling,
    // or the test hangs. For the same reason they may capture the test's locals by reference.
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, dialog, &fileDlg), NULLHANDLE);
    return fileDlg;
  }
  std::filesystem::path dir;
  HWND driver = NULLHANDLE;
};

TEST_F(TtyFileDialog, ShowsTheDirectoryThroughThePatternAndChoosesAFile) {
  std::vector<std::string> shown;
  bool titled = false;
  FILEDLG fileDlg = Run("*.log", [&] {
    // The dialog opens with the focus on its list, which is how the steps get hold of it without
    // knowing its id.
    HWND list = WinQueryFocus(HWND_DESKTOP);
    titled = Screen("Send files");
    // The rows are copied while the dialog is open, as it is gone when Run returns; the checks
    // then work on the copy.
    shown = PmWindowRows(list);
    PmPressKey(list, kKeyEnd);
    PmPressKey(list, kKeyReturn);
  });
  EXPECT_TRUE(titled) << "the caller's title";
  // Four rows are filled: both directories, which the pattern does not filter, and the two .log
  // files. The fifth is read to show that nothing follows them.
  ASSERT_GE(shown.size(), 5u);
  EXPECT_EQ(shown[0].substr(0, 3), "../");
  EXPECT_EQ(shown[1].substr(0, 4), "sub/");
  EXPECT_EQ(shown[2].substr(0, 5), "a.log");
  EXPECT_EQ(shown[3].substr(0, std::string("файл.log").size()), "файл.log");
  EXPECT_EQ(shown[4].find("b.txt"), std::string::npos) << "the pattern leaves it out";
  EXPECT_EQ(fileDlg.lReturn, DID_OK);
  EXPECT_EQ(std::string(fileDlg.szFullFile), (dir / "файл.log").string());
}

// One dialog stays open through three entries in the name field: a missing file, a directory, then
// a file in that directory.
TEST_F(TtyFileDialog, ATypedNameThatIsNotThereIsToldAndATypedDirectoryEntered) {
  bool told = false;
  FILEDLG fileDlg = Run("*.*", [&] {
    HWND list = WinQueryFocus(HWND_DESKTOP);
    PmPressKey(list, kKeyTab);
    HWND name = WinQueryFocus(HWND_DESKTOP);
    PmTypeText(name, "нет.log");
    PmPressKey(name, kKeyReturn);
    told = Screen("No such file: " + (dir / "нет.log").string());
    // A directory's name with Enter changes the directory instead of ending the dialog, so the
    // next name is looked up inside sub.
    WinSetWindowText(name, "sub");
    PmPressKey(name, kKeyReturn);
    WinSetWindowText(name, "c.log");
    PmPressKey(name, kKeyReturn);
  });
  EXPECT_TRUE(told);
  EXPECT_EQ(fileDlg.lReturn, DID_OK);
  EXPECT_EQ(std::string(fileDlg.szFullFile), (dir / "sub/c.log").string());
}

TEST_F(TtyFileDialog, EntersADirectoryAndEscapeCancels) {
  std::vector<std::string> shown;
  FILEDLG fileDlg = Run("*.*", [&] {
    HWND list = WinQueryFocus(HWND_DESKTOP);
    // Home goes to "../" and Down to "sub/", so Enter enters sub; its rows are read before Escape
    // closes the dialog.
    PmPressKey(list, kKeyHome);
    PmPressKey(list, kKeyDown);
    PmPressKey(list, kKeyReturn);
    shown = PmWindowRows(list);
    PmPressKey(list, kKeyEscape);
  });
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0].substr(0, 3), "../");
  EXPECT_EQ(shown[1].substr(0, 5), "c.log");
  EXPECT_EQ(fileDlg.lReturn, DID_CANCEL);
}

// The files a caller taking several gets: the marked ones in the list's order, whatever the
// cursor moved over after; the rows show the marks and the dialog its keys.
TEST_F(TtyFileDialog, MarkedFilesAreChosenInTheListsOrder) {
  // Marks are set from the bottom up, "файл.log" before "a.log", yet the result has "a.log" first.
  // b.txt is marked by one key and unmarked by the other, which shows that both toggle and leave
  // the cursor where it is.
  std::vector<std::string> shown;
  bool keysShown = false;
  FILEDLG fileDlg = Run(
      "*.*",
      [&] {
        HWND list = WinQueryFocus(HWND_DESKTOP);
        keysShown = Screen("Space/Ins: mark, Enter: open");
        PmPressKey(list, kKeyEnd);  // файл.log
        PmPressKey(list, kKeySpace);
        PmPressKey(list, kKeyUp);  // b.txt: marked and unmarked
        PmPressKey(list, kKeyInsert);
        PmPressKey(list, kKeySpace);
        PmPressKey(list, kKeyUp);  // a.log
        PmPressKey(list, kKeyInsert);
        PmPressKey(list, kKeyUp);  // the cursor leaves the marks on sub/
        shown = PmWindowRows(list);
        // Leaves the directory row first, since Enter on "sub/" would enter it instead of ending
        // the dialog.
        PmPressKey(list, kKeyDown);
        PmPressKey(list, kKeyReturn);
      },
      FDS_MULTIPLESEL);
  EXPECT_TRUE(keysShown) << "the keys for marks";
  const std::vector<std::string> rows = {"    ../", "    sub/", "[x] a.log", "[ ] b.txt", "[x] файл.log"};
  ASSERT_GE(shown.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(shown[i].substr(0, rows[i].size()), rows[i]);
    // After the expected text there may be nothing but blanks up to the edge of the list.
    EXPECT_EQ(shown[i].find_first_not_of(' ', rows[i].size()), std::string::npos) << shown[i];
  }
  EXPECT_EQ(fileDlg.lReturn, DID_OK);
  const std::vector<std::string> chosen = {(dir / "a.log").string(), (dir / "файл.log").string()};
  ASSERT_EQ(fileDlg.ulFQFCount, chosen.size());
  ASSERT_NE(fileDlg.papszFQFilename, nullptr);
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    SCOPED_TRACE("file " + std::to_string(i));
    EXPECT_EQ(std::string(fileDlg.papszFQFilename[i]), chosen[i]);
  }
  // The single name field is filled as well, with the first of the chosen files.
  EXPECT_EQ(std::string(fileDlg.szFullFile), chosen[0]);
  // The array of names belongs to the caller once the dialog has returned it.
  WinFreeFileDlgList(fileDlg.papszFQFilename);
}

// Entering a directory drops the marks; with none, Enter chooses the file under the cursor, and
// typing a letter still goes to a name behind the marks' column.
TEST_F(TtyFileDialog, MarksStayInTheirDirectoryAndNoneChoosesTheCursorsFile) {
  std::vector<std::string> shown;
  FILEDLG fileDlg = Run(
      "*.log",
      [&] {
        HWND list = WinQueryFocus(HWND_DESKTOP);
        // Typing a letter moves to the name that starts with it: "a" to a.log, which Space then
        // marks, and "s" to sub/.
        PmTypeText(list, "a");
        PmPressKey(list, kKeySpace);
        PmTypeText(list, "s");
        PmPressKey(list, kKeyReturn);
        shown = PmWindowRows(list);
        PmTypeText(list, "c");
        PmPressKey(list, kKeyReturn);
      },
      FDS_MULTIPLESEL);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0].substr(0, 7), "    ../");
  EXPECT_EQ(shown[1].substr(0, 9), "[ ] c.log");
  EXPECT_EQ(fileDlg.lReturn, DID_OK);
  // Had the mark on a.log survived the change of directory, that file would be returned. Even a
  // single file comes back in an array when several are allowed.
  ASSERT_EQ(fileDlg.ulFQFCount, 1u);
  ASSERT_NE(fileDlg.papszFQFilename, nullptr);
  EXPECT_EQ(std::string(fileDlg.papszFQFilename[0]), (dir / "sub/c.log").string());
  WinFreeFileDlgList(fileDlg.papszFQFilename);
}

// One file at a time, the dialog shows no keys for marks and Space marks nothing.
TEST_F(TtyFileDialog, ACallerTakingOneFileGetsNoMarks) {
  // Starts as true so that the check below fails if the steps never ran.
  bool keysShown = true;
  std::vector<std::string> shown;
  FILEDLG fileDlg = Run("*.log", [&] {
    HWND list = WinQueryFocus(HWND_DESKTOP);
    keysShown = Screen("Space/Ins");
    PmPressKey(list, kKeyEnd);
    PmPressKey(list, kKeySpace);
    shown = PmWindowRows(list);
    PmPressKey(list, kKeyReturn);
  });
  EXPECT_FALSE(keysShown);
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown[3].substr(0, std::string("файл.log").size()), "файл.log");
  EXPECT_EQ(fileDlg.ulFQFCount, 1u);
  // With one file allowed the name is in szFullFile and there is no array, so nothing has to be
  // freed here.
  EXPECT_EQ(fileDlg.papszFQFilename, nullptr);
  EXPECT_EQ(std::string(fileDlg.szFullFile), (dir / "файл.log").string());
}

}  // namespace
