// The nodelist browser on the real window-system layer: its dialog, lookups, keys, reuse and
// window position.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "browser_fixture.h"
#include "modal_script.h"
#include "base/positions.h"
#include "nodelist/nodelist_browser.h"
#include "pm/testing.h"

namespace browser_test {
namespace {

using Strings = std::vector<std::string>;

// The speed is a count of 300s: 32 gives 9600, 8 gives 2400 and 255 gives 76500. Names follow from
// the lowest bit up (1 HUB, 2 HOST, 4 RC, 8 GATEWAY, 16 CM), so 2 | 4 reads "HOST, RC". A speed of
// 0 is still printed, as "0".
TEST(FormatNodeFlagsTest, SpeedThenTheNamesOfTheBitsSet) {
  struct Row {
    int speed;
    int flags;
    const char* text;
  } rows[] = {
      {0, 0, "0"},
      {32, 1 | 16, "9600, HUB, CM"},
      {32, 2 | 4, "9600, HOST, RC"},
      {1, 8, "300, GATEWAY"},
      {8, 32 | 64 | 0x8000, "2400"},  // bits above 16 add nothing
      {255, 0xFFFF, "76500, HUB, HOST, RC, GATEWAY, CM"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    fido::NodeInfo entry;
    // The casts narrow the table's ints to 8 and 16 bits, so the row with 255 and 0xFFFF is the
    // largest input there is.
    entry.speed = static_cast<std::uint8_t>(row.speed);
    entry.flags = static_cast<std::uint16_t>(row.flags);
    // The row with all five names and a five-digit speed is the longest text here: 33 characters,
    // 34 bytes with the terminator.
    char buffer[kNodeFlagsTextSize];
    FormatNodeFlags(entry, buffer);
    EXPECT_STREQ(buffer, row.text);
  }
}

TEST_F(BrowserTest, TemplateHoldsEveryControlWithItsStyle) {
  // Loaded straight from template 4 with the default dialog procedure, so the styles and states
  // checked below come from the template and not from the browser's own procedure.
  HWND browser = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, 4, nullptr);
  ASSERT_NE(browser, NULLHANDLE);
  char title[80];
  WinQueryWindowText(browser, sizeof title, title);
  EXPECT_STREQ(title, "ORVEX: Nodelist browser");
  // The window's id, 300, is a different number from the template's, 4.
  EXPECT_EQ(WinQueryWindowUShort(browser, QWS_ID), 300);
  struct Row {
    ULONG id;
    const char* windowClass;
  } rows[] = {
      {kAddressList, WC_LISTBOX}, {kSysop, WC_ENTRYFIELD}, {kSystem, WC_ENTRYFIELD},
      {kPhone, WC_ENTRYFIELD},    {kFlags, WC_ENTRYFIELD}, {kLocation, WC_ENTRYFIELD},
      {kPassword, WC_ENTRYFIELD}, {kCost, WC_ENTRYFIELD},  {kModemType, WC_ENTRYFIELD},
      {kFind, WC_BUTTON},         {kUpdate, WC_BUTTON},    {kCancel, WC_BUTTON},
      {kOk, WC_BUTTON},           {301, WC_STATIC},        {kNodeField, WC_ENTRYFIELD},
      {kStatusLine, "3DText"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_STREQ(PmWindowClass(WinWindowFromID(browser, row.id)), row.windowClass);
  }
  // The same bit is checked on the Sysop field as a counter-example: only the pair shows that the
  // password is masked while an ordinary field stays readable.
  EXPECT_TRUE(WinQueryWindowStyle(WinWindowFromID(browser, kPassword)) & ES_UNREADABLE);
  EXPECT_FALSE(WinQueryWindowStyle(WinWindowFromID(browser, kSysop)) & ES_UNREADABLE);
  // BS_DEFAULT marks the button that Enter presses in a dialog; the tests that press Enter in a
  // field to start a lookup depend on it.
  EXPECT_TRUE(WinQueryWindowStyle(WinWindowFromID(browser, kFind)) & BS_DEFAULT);
  EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(browser, kUpdate)));
  // TearDown destroys only the window held in NodelistBrowserWindow, so a dialog loaded directly
  // has to be destroyed here.
  WinDestroyWindow(browser);
}

TEST_F(BrowserTest, OpeningWithoutANodeLooksNothingUp) {
  HWND browser = NULLHANDLE;
  ModalScript script;
  script.Modal([] { OpenNodelistBrowser(nullptr); }).Then([&] {
    // The handle is copied while the dialog is open because the global is NULLHANDLE again after
    // the close; the copy lets the last check prove that the window itself is gone, not just the
    // global cleared.
    browser = NodelistBrowserWindow;
    // A failed ASSERT leaves only this step, so the click on Cancel is skipped; the script's
    // watchdog then dismisses the browser and Run returns false.
    ASSERT_NE(browser, NULLHANDLE);
    EXPECT_TRUE(WinIsWindowVisible(browser));
    for (ULONG id : {kNodeField, kSysop, kFlags, kCost, kStatusLine}) EXPECT_EQ(Text(id), "") << id;
    EXPECT_EQ(AddressListItems(), Strings{});
    PmClick(Control(kCancel));
  });
  ASSERT_TRUE(script.Run());
  EXPECT_TRUE(tones_.empty());
  EXPECT_EQ(NodelistBrowserWindow, NULLHANDLE);
  EXPECT_FALSE(WinIsWindow(1, browser));
}

TEST_F(BrowserTest, FoundEntriesFillEveryField) {
  // The listed address keeps the form it was asked in: a missing zone is filled in ("5020/200"
  // becomes "2:5020/200"), but the domain appears only where it was typed. Cost and password come
  // from the extras file: the phone 7-812-1000000 matches the prefix "7-812-" and costs 120, while
  // 7-482-2002002 matches no Cost line and gives 0.
  struct Row {
    const char* typed;
    const char* listed;
    const char* sysop;
    const char* system;
    const char* phone;
    const char* flags;
    const char* location;
    const char* password;
    const char* cost;
    const char* modemType;
  } rows[] = {
      {"2:5020/100", "2:5020/100", "Ivan Petrov", "Hub BBS", "7-495-1001001", "33600, HUB, CM", "Moscow", "Secret",
       "65535", "4"},  // V34 comes before V32B in the modem table
      {"5020/200", "2:5020/200", "Anna Smirnova", "Quiet Station", "7-482-2002002", "2400", "Tver", "", "0", "0"},
      {"2:5020/0", "2:5020/0", "Net Host", "Moscow Net", "7-495-1000000", "9600, HOST", "Moscow", "", "65535", "4"},
      {"2:50/0@fidonet", "2:50/0@fidonet", "Region Coordinator", "Region Fifty", "7-812-1000000", "9600, RC, CM",
       "Russia", "", "120", "8"},
      {"2:2/0", "2:2/0", "Zone Coordinator", "Zone Two Gate", "-Unpublished-", "300, GATEWAY", "Europe", "", "0", "0"},
  };
  ModalScript script;
  script.Modal([&] { OpenNodelistBrowser(rows[0].typed); }).Then([&] {
    // The first row was already looked up on opening and is repeated here through the Node field.
    // The order matters too: 2:5020/200 has no password and no cost, so coming right after
    // 2:5020/100 it shows that "Secret" and 65535 are replaced and not left standing.
    for (const Row& row : rows) {
      SCOPED_TRACE(row.typed);
      WinSetWindowText(Control(kNodeField), row.typed);
      // Planted so that the empty status line expected below proves the lookup cleared it, not
      // that it was empty all along.
      WinSetWindowText(Control(kStatusLine), "left from before");
      PmPressKey(Control(kNodeField), kKeyReturn);
      EXPECT_EQ(AddressListItems(), Strings{row.listed});
      EXPECT_EQ(Text(kSysop), row.sysop);
      EXPECT_EQ(Text(kSystem), row.system);
      EXPECT_EQ(Text(kPhone), row.phone);
      EXPECT_EQ(Text(kFlags), row.flags);
      EXPECT_EQ(Text(kLocation), row.location);
      EXPECT_EQ(Text(kPassword), row.password);
      EXPECT_EQ(Text(kCost), row.cost);
      EXPECT_EQ(Text(kModemType), row.modemType);
      EXPECT_EQ(Text(kStatusLine), "");
    }
    // Find leaves the keyboard focus in the Node field, wherever Enter was pressed.
    WinSetFocus(HWND_DESKTOP, Control(kSysop));
    PmPressKey(Control(kSysop), kKeyReturn);
    // The focus is waited for, not read once, so the check also holds when it moves only after
    // further messages are handled.
    EXPECT_TRUE(PmPumpUntil([] { return WinQueryFocus(HWND_DESKTOP) == Control(kNodeField); }));
    PmClick(Control(kCancel));
  });
  ASSERT_TRUE(script.Run());
  EXPECT_TRUE(tones_.empty());
}

TEST_F(BrowserTest, FailedLookupsSayWhySoundAndKeepTheFields) {
  // A well-formed address that is absent gives "Not found", even a point of a listed node
  // (2:5020/100.1). A malformed one is quoted back as typed, so the trailing space of "2:5020/100
  // " shows as two spaces before the dash. Empty input gives neither a text nor a tone.
  struct Row {
    const char* typed;
    const char* status;  // nullptr: the status line is left alone
    bool tone;
  } rows[] = {
      {"2:5020/7", "Not found", true},
      {"3:633/267", "Not found", true},
      {"2:5020/100.1", "Not found", true},
      {"2:5020", "2:5020 - is not valid address", true},
      {"2:5020/100 ", "2:5020/100  - is not valid address", true},
      {"2:5020/100x", "2:5020/100x - is not valid address", true},  // one word, starts as an address
      {"Nobody Here", "Not found", true},                           // a name: searched, nothing found
      {"", nullptr, false},
  };
  ModalScript script;
  // Opening on a node that exists fills the fields first; each failed row must then leave these
  // values, Ivan Petrov and his flags, untouched.
  script.Modal([] { OpenNodelistBrowser("2:5020/100"); }).Then([&] {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.typed);
      // Cleared for each row, since the comparison below wants exactly one tone of 500 Hz for 100
      // ms, or none, from this lookup alone.
      tones_.clear();
      WinSetWindowText(Control(kStatusLine), "left from before");
      WinSetWindowText(Control(kNodeField), row.typed);
      PmPressKey(Control(kNodeField), kKeyReturn);
      EXPECT_EQ(Text(kStatusLine), row.status ? row.status : "left from before");
      EXPECT_EQ(tones_, row.tone ? std::vector<Tone>{kFailureTone} : std::vector<Tone>{});
      EXPECT_EQ(Text(kSysop), "Ivan Petrov");
      EXPECT_EQ(Text(kFlags), "33600, HUB, CM");
      EXPECT_EQ(AddressListItems(), Strings{"2:5020/100"});
    }
    PmClick(Control(kCancel));
  });
  ASSERT_TRUE(script.Run());
}

// Typed Cyrillic comes back as the same UTF-8 bytes; a list in CP866 shows its texts in UTF-8,
// and a name of 33 letters fits its 40-byte field whole.
TEST_F(BrowserTest, CyrillicTextsAreShownAsTyped) {
  ModalScript script;
  script.Modal([] { OpenNodelistBrowser(nullptr); }).Then([&] {
    PmTypeText(Control(kNodeField), "Иван Петров");
    EXPECT_EQ(Text(kNodeField), "Иван Петров");
    PmPressKey(Control(kNodeField), kKeyReturn);
    // Text with letters and no address form is searched as a name; the list holds Ivan Petrov in
    // Latin letters only, so the Cyrillic spelling finds nothing.
    EXPECT_EQ(Text(kStatusLine), "Not found");
    WinSetWindowText(Control(kNodeField), "");
    PmTypeText(Control(kNodeField), "2:5020/300");
    PmPressKey(Control(kNodeField), kKeyReturn);
    // This name is 33 bytes in CP866 but 64 in UTF-8 (31 letters of two bytes and two spaces), so
    // a cut to 40 bytes after the conversion would lose its end.
    EXPECT_EQ(Text(kSysop), "Владимир Константинович Ростовцев");
    EXPECT_EQ(Text(kSystem), "Станция Тверь");
    EXPECT_EQ(Text(kLocation), "Тверь");
    EXPECT_EQ(Text(kStatusLine), "");
    // The Node field takes what the lookup reads, 79 bytes, and no half letter.
    WinSetWindowText(Control(kNodeField), std::string(78, '1').c_str());
    // With 78 bytes in the field, the two-byte "ж" would make 80 and is dropped whole; the
    // one-byte "z" then makes 79 and still fits.
    PmTypeText(Control(kNodeField), "жz");
    EXPECT_EQ(Text(kNodeField), std::string(78, '1') + "z");
    PmClick(Control(kCancel));
  });
  ASSERT_TRUE(script.Run());
}

TEST_F(BrowserTest, EscapeDoesNothingAndEnterInAnyFieldFinds) {
  HWND browser = NULLHANDLE;
  ModalScript script;
  script.Modal([] { OpenNodelistBrowser(nullptr); })
      .Then([&] {
        browser = NodelistBrowserWindow;
        // The keys are pressed in one step and the result is checked in the next, so messages that
        // Escape may have posted are handled before the browser is expected to be still open.
        PmPressKey(Control(kNodeField), kKeyEscape);
        PmPressKey(Control(kSysop), kKeyEscape);
      })
      .Then([&] {
        EXPECT_EQ(NodelistBrowserWindow, browser);
        EXPECT_TRUE(WinIsWindowVisible(browser));
        PmTypeText(Control(kNodeField), "2:5020/200");
        PmPressKey(Control(kNodeField), kKeyReturn);
        EXPECT_EQ(Text(kSysop), "Anna Smirnova");
        WinSetWindowText(Control(kNodeField), "2:5020/100");
        // Enter is pressed in the Location field, yet the lookup takes its address from the Node
        // field.
        PmPressKey(Control(kLocation), kKeyReturn);
        EXPECT_EQ(Text(kSysop), "Ivan Petrov");
        PmClick(Control(kCancel));
      });
  ASSERT_TRUE(script.Run());
  EXPECT_TRUE(tones_.empty());
}

TEST_F(BrowserTest, OpeningAgainReusesTheOpenBrowser) {
  std::vector<HWND> dialogsLoaded;
  // Each dialog gets WM_INITDLG once when it loads, so the recorded handles count the dialogs
  // created; a second browser would show up as an extra entry.
  PmSetMessageSpy([&](HWND hwnd, ULONG msg, MPARAM, MPARAM) {
    if (msg == WM_INITDLG) dialogsLoaded.push_back(hwnd);
  });
  HWND browser = NULLHANDLE;
  HWND other = NULLHANDLE;
  bool reopenReturned = false;
  ModalScript script;
  script.Modal([] { OpenNodelistBrowser(nullptr); })
      .Then([&] {
        browser = NodelistBrowserWindow;
        OpenNodelistBrowser("2:5020/100");  // returns at once: the loop is the first call's
        reopenReturned = true;
        EXPECT_EQ(NodelistBrowserWindow, browser);
        EXPECT_EQ(Text(kNodeField), "2:5020/100");
        EXPECT_EQ(Text(kSysop), "Ivan Petrov");
        // A second dialog takes the activation away, so that the next step can show that reopening
        // brings the browser back to the front. It uses the default procedure and leaves
        // NodelistBrowserWindow alone.
        other = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, 4, nullptr);
        WinShowWindow(other, TRUE);
        WinSetFocus(HWND_DESKTOP, other);
        EXPECT_TRUE(PmPumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == other; }));
      })
      .Then([&] {
        OpenNodelistBrowser(nullptr);  // empties the Node field; Find then does nothing
        EXPECT_EQ(Text(kNodeField), "");
        // The old entry is still shown, which tells that a null node empties the field without a
        // lookup.
        EXPECT_EQ(Text(kSysop), "Ivan Petrov");
        EXPECT_TRUE(PmPumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == browser; }));
        WinDestroyWindow(other);
        OpenNodelistBrowser("2:5020/7");
        EXPECT_EQ(Text(kStatusLine), "Not found");
        PmClick(Control(kCancel));
      });
  ASSERT_TRUE(script.Run());
  PmSetMessageSpy(nullptr);
  EXPECT_TRUE(reopenReturned);
  EXPECT_EQ(dialogsLoaded, (std::vector<HWND>{browser, other}));  // one browser, and the other window
  EXPECT_EQ(tones_, std::vector<Tone>{kFailureTone});
}

TEST_F(BrowserTest, PositionComesBackWithoutTheSizeAndIsSavedOnClose) {
  // Written before the browser opens: SetUp closed the profile, and the next use of a position
  // reads this file. The line holds x, y, width and height, and 999 is a size the dialog must not
  // take.
  dir_.Write("orvex.ini", std::string("[") + PositionsApplication() + "]\nnlb=210,160,999,999\n");
  SWP opened{};
  ModalScript script;
  script.Modal([] { OpenNodelistBrowser(nullptr); }).Then([&] {
    opened = Position(NodelistBrowserWindow);
    // Only SWP_MOVE is given, so the zero width and height are ignored and the size stays as
    // opened.
    WinSetWindowPos(NodelistBrowserWindow, NULLHANDLE, 250, 120, 0, 0, SWP_MOVE);
    PmCloseFromTitleBar(NodelistBrowserWindow);
  });
  ASSERT_TRUE(script.Run());
  EXPECT_EQ(opened.x, 210);
  EXPECT_EQ(opened.y, 160);
  EXPECT_NE(opened.cx, 999);
  EXPECT_NE(opened.cy, 999);
  // The new position is stored with the real size of the window, so the 999s of the old line are
  // replaced.
  EXPECT_EQ(SavedPosition(), "250,120," + std::to_string(opened.cx) + "," + std::to_string(opened.cy));
}

TEST_F(BrowserTest, BrowserBeyondTheLeftEdgeKeepsTheStoredPosition) {
  dir_.Write("orvex.ini", std::string("[") + PositionsApplication() + "]\nnlb=210,160,400,300\n");
  ModalScript script;
  script.Modal([] { OpenNodelistBrowser(nullptr); }).Then([&] {
    WinSetWindowPos(NodelistBrowserWindow, NULLHANDLE, -40, 120, 0, 0, SWP_MOVE);
    // The check accepts any x up to 0 and does not insist on -40, since the window system reports
    // where the window really is.
    EXPECT_LE(Position(NodelistBrowserWindow).x, 0);
    PmClick(Control(kOk));
  });
  ASSERT_TRUE(script.Run());
  // The whole old line must survive, its 400,300 included; a save on closing would have written
  // the new position and the dialog's own size.
  EXPECT_EQ(SavedPosition(), "210,160,400,300");
}

}  // namespace
}  // namespace browser_test
