// The terminal back end's core, tested on what a user meets: the text on the pseudo-terminal's
// screen, keys as the terminal gives them, messages from other threads, timers, the terminal
// changing size, and the terminal put back when a session ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "pm/layout_testing.h"
#include "pm/menu_testing.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "pm/tty_testing.h"
#include "support/shell_output.h"

namespace {

// Display columns of UTF-8 text, as the terminal counts them.
int Columns(const std::string& text) {
  std::mbstate_t state{};
  const char* at = text.c_str();
  std::size_t n = std::mbsrtowcs(nullptr, &at, 0, &state);
  if (n == static_cast<std::size_t>(-1)) return -1;
  std::wstring wide(n, L'\0');
  at = text.c_str();
  state = {};
  std::mbsrtowcs(wide.data(), &at, n, &state);
  return wcswidth(wide.c_str(), wide.size());
}

// Where a text stands on the screen: row and display column, or -1, -1.
std::pair<int, int> Locate(const std::string& text) {
  std::vector<std::string> rows = PmScreenText();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    auto at = rows[r].find(text);
    if (at != std::string::npos) return {static_cast<int>(r), Columns(rows[r].substr(0, at))};
  }
  return {-1, -1};
}

std::string Row(int row) {
  std::vector<std::string> rows = PmScreenText();
  return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : "";
}

struct Recorder {
  std::vector<ULONG> commands;
  std::vector<ULONG> timers;
  int paints = 0;
};
Recorder rec;

MRESULT RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_COMMAND:
      rec.commands.push_back(SHORT1FROMMP(mp1));
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_TIMER:
      rec.timers.push_back(LONGFROMMP(mp1));
      return 0;
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

// A dialog of a label, two entry fields and two buttons, 4 x-units and 8 y-units to the cell.
const DlgItemTemplate kItems[] = {
    {WC_STATIC, "~Name:", WS_VISIBLE | SS_TEXT, 8, 40, 40, 8, 10},
    {WC_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP | ES_MARGIN, 52, 40, 80, 8, 11},
    {WC_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP | ES_MARGIN, 52, 24, 80, 8, 12},
    {WC_BUTTON, "~OK", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 8, 8, 40, 8, DID_OK},
    {WC_BUTTON, "~Apply", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 56, 8, 40, 8, 20},
};
// x 16 y 8 units: cell column 4 (plus the border's), 1 row up from the desktop's bottom.
const DlgTemplate kForm{7001, 7001, "Form", 0, FCF_TITLEBAR | FCF_SYSMENU, 16, 8, 160, 64, nullptr, kItems, 5};
const DlgTemplate kCyrillic{7002, 7002, "Почта узла", 0, FCF_TITLEBAR, 16, 200, 120, 32, nullptr, kItems, 1};
const DlgTemplate kWide{7003, 7003, "日本語 ok", 0, FCF_TITLEBAR, 16, 120, 120, 32, nullptr, kItems, 1};
const DlgTemplate kOther{7004, 7004, "Other", 0, FCF_TITLEBAR, 8, 16, 160, 64, nullptr, kItems, 1};

class TtyCore : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const DlgTemplate* t : {&kForm, &kCyrillic, &kWide, &kOther}) PmRegisterDialogTemplate(t);
  }
  void SetUp() override { rec = Recorder{}; }
  void TearDown() override {
    for (HWND h : opened) WinDestroyWindow(h);
    PmProcessEvents();
  }
  HWND Load(ULONG id) {
    HWND h = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingProc, NULLHANDLE, id, nullptr);
    opened.push_back(h);
    WinShowWindow(h, TRUE);
    PmProcessEvents();
    return h;
  }
  std::vector<HWND> opened;
};

TEST_F(TtyCore, FrameDrawsTitleBorderAndControlsInTheirCells) {
  HWND form = Load(7001);
  std::vector<std::string> rows = PmWindowRows(form);
  // 160 x 64 units: 40 x 8 cells, with a title row, two border columns and a bottom row.
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(Columns(rows[0]), 42);
  EXPECT_EQ(rows[0].rfind("[≡]", 0), 0u) << rows[0];
  EXPECT_NE(rows[0].find("Form"), std::string::npos);
  EXPECT_EQ(rows.back().rfind("└", 0), 0u);
  EXPECT_NE(rows.back().find("┘"), std::string::npos);
  for (std::size_t r = 1; r + 1 < rows.size(); ++r) EXPECT_EQ(rows[r].rfind("│", 0), 0u) << r;
  // The label at x 8 units, y 40 of 64: 2 cells in, 3 rows down in the frame's content.
  // The frame's 8 rows end a row (y 8 units) above the desktop's last row; 40 rows in all, the
  // last the key bar's.
  int contentTop = 40 - 1 - 1 - 8;
  auto label = Locate("Name:");
  EXPECT_EQ(label.first, contentTop + 2);  // y 40 of 64 units, 8 high: the third row
  EXPECT_EQ(label.second, 4 + 2);          // the frame's content at column 4 (x 16 units), 2 cells in
  auto ok = Locate("OK");
  EXPECT_EQ(ok.first, contentTop + 6);
  EXPECT_NE(Row(contentTop - 1).find("[≡]"), std::string::npos) << "the title row is above the content";
  EXPECT_EQ(Columns(Row(contentTop - 1).substr(0, Row(contentTop - 1).find("[≡]"))), 3);
}

TEST_F(TtyCore, CyrillicAndWideTitlesStandInTheirColumns) {
  HWND cyrillic = Load(7002);
  HWND wide = Load(7003);
  auto c = Locate("Почта узла");
  ASSERT_GE(c.first, 0);
  std::string row = Row(c.first);
  // The title bar is 32 cells wide (two borders around 30): the title is centred in it after
  // the system-menu room, and the rows keep their width in columns.
  EXPECT_EQ(Columns(row), 120);
  auto w = Locate("日本語 ok");
  ASSERT_GE(w.first, 0);
  std::string wideRow = Row(w.first);
  EXPECT_EQ(Columns(wideRow), 120) << wideRow;
  // "ok" stands 7 columns after the first wide character: each takes two.
  auto ok = Locate("日本語 ok");
  std::string tail = wideRow.substr(wideRow.find("日本語"));
  EXPECT_EQ(Columns(tail.substr(0, tail.find("ok"))), 7);
  (void)ok;
  // Both frames begin at column 4, their titles lie inside their title rows.
  SWP pos;
  WinQueryWindowPos(wide, &pos);
  EXPECT_EQ(pos.x, 32);
  EXPECT_GT(w.second, 4);
  EXPECT_LT(w.second + Columns("日本語 ok"), 4 + 32);
  (void)cyrillic;
}

TEST_F(TtyCore, LaterFrameIsOnTopAndFocusRaisesTheOther) {
  HWND form = Load(7001);
  HWND other = Load(7004);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), other);
  // Other (2 cells in, a row higher) covers Form's title and its label (row 32, column 6).
  EXPECT_NE(Locate("Other").first, -1);
  EXPECT_EQ(Locate("Form").first, -1);
  EXPECT_EQ(Row(32).find("Name:"), std::string::npos) << "the label lies under Other";
  WinSetFocus(HWND_DESKTOP, form);
  PmProcessEvents();
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), form);
  EXPECT_NE(Locate("Form").first, -1);
  EXPECT_EQ(Columns(Row(32).substr(0, Row(32).find("Name:"))), 6);
  // The focus went to the first control that takes it.
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(form, 11));
}

TEST_F(TtyCore, TabWalksTheControlsAndWraps) {
  HWND form = Load(7001);
  HWND first = WinWindowFromID(form, 11);
  ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), first);
  std::vector<ULONG> order;
  for (int i = 0; i < 4; ++i) {
    PmPressKey(WinQueryFocus(HWND_DESKTOP), 0x01000001);
    order.push_back(WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID));
  }
  EXPECT_EQ(order, (std::vector<ULONG>{12, DID_OK, 20, 11}));
  PmPressKey(WinQueryFocus(HWND_DESKTOP), 0x01000001, kKeyShift);
  EXPECT_EQ(WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID), 20);
}

TEST_F(TtyCore, MnemonicOfLabelFocusesTheFieldAfterIt) {
  HWND form = Load(7001);
  PmPressKey(WinWindowFromID(form, 12), 'N', kKeyAlt);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(form, 11));
  PmPressKey(WinWindowFromID(form, 11), 'A', kKeyAlt);
  EXPECT_EQ(rec.commands, std::vector<ULONG>{20});
}

// Enter presses the default button, Escape cancels; each ends the modal loop with its result.
TEST_F(TtyCore, EnterAndEscapeEndTheDialog) {
  struct Case {
    int key;
    ULONG result;
  };
  for (Case c : {Case{kKeyReturn, DID_OK}, Case{kKeyEscape, DID_CANCEL}}) {
    HWND form = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingProc, NULLHANDLE, 7001, nullptr);
    static int key;
    static HWND target;
    key = c.key;
    target = WinWindowFromID(form, 12);
    // The key arrives from inside the modal loop.
    WinStartTimer(0, form, 1, 1);
    PFNWP previous = WinSubclassWindow(form, [](HWND h, ULONG m, MPARAM a, MPARAM b) -> MRESULT {
      if (m == WM_TIMER) {
        WinStopTimer(0, h, 1);
        PmPressKey(target, key);
        return 0;
      }
      return RecordingProc(h, m, a, b);
    });
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(WinProcessDlg(form), c.result) << c.key;
    EXPECT_FALSE(WinIsWindow(0, form));
  }
}

HWND innerDialog = NULLHANDLE;
std::vector<std::string> events;

MRESULT InnerProc(HWND h, ULONG m, MPARAM a, MPARAM b) {
  if (m == WM_INITDLG) WinPostMsg(h, WM_USER + 5, 0, 0);
  if (m == WM_USER + 5) {
    events.push_back("inner shown:" + std::to_string(WinQueryActiveWindow(HWND_DESKTOP) == h));
    PmPressKey(WinWindowFromID(h, 11), kKeyEscape);
    return 0;
  }
  return WinDefDlgProc(h, m, a, b);
}

MRESULT OuterProc(HWND h, ULONG m, MPARAM a, MPARAM b) {
  if (m == WM_INITDLG) WinPostMsg(h, WM_USER + 4, 0, 0);
  if (m == WM_USER + 4) {
    innerDialog = WinLoadDlg(HWND_DESKTOP, h, InnerProc, NULLHANDLE, 7004, nullptr);
    ULONG r = WinProcessDlg(innerDialog);
    events.push_back("inner ended:" + std::to_string(r));
    events.push_back("outer active:" + std::to_string(WinQueryActiveWindow(HWND_DESKTOP) == h));
    PmPressKey(WinWindowFromID(h, 11), kKeyReturn);
    return 0;
  }
  return WinDefDlgProc(h, m, a, b);
}

TEST_F(TtyCore, ModalDialogNestedInAnother) {
  events.clear();
  HWND outer = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, OuterProc, NULLHANDLE, 7001, nullptr);
  ULONG r = WinProcessDlg(outer);
  events.push_back("outer ended:" + std::to_string(r));
  EXPECT_EQ(events, (std::vector<std::string>{"inner shown:1", "inner ended:2", "outer active:1", "outer ended:1"}));
  EXPECT_FALSE(WinIsWindow(0, innerDialog));
}

std::thread::id procThread;
MRESULT ThreadProc(HWND h, ULONG m, MPARAM a, MPARAM b) {
  if (m >= WM_USER && m < WM_USER + 100) {
    procThread = std::this_thread::get_id();
    events.push_back(std::to_string(m - WM_USER) + ":" + std::to_string(a));
    return a * 2;
  }
  return WinDefWindowProc(h, m, a, b);
}

TEST_F(TtyCore, SendAndPostFromAnotherThreadRunOnTheWindowThread) {
  events.clear();
  WinRegisterClass(0, "TtyThreadTest", ThreadProc, 0, 0);
  HWND w =
      WinCreateWindow(HWND_DESKTOP, "TtyThreadTest", "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
  opened.push_back(w);
  std::atomic<MRESULT> sent{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    WinPostMsg(w, WM_USER + 1, 1, 0);
    WinPostMsg(w, WM_USER + 1, 2, 0);
    // A send waits for the window thread and returns its answer.
    sent = WinSendMsg(w, WM_USER + 2, 21, 0);
    WinPostMsg(w, WM_USER + 1, 3, 0);
    done = true;
  });
  EXPECT_TRUE(PmPumpUntil([&] { return done.load() && events.size() >= 4; }));
  worker.join();
  EXPECT_EQ(sent.load(), 42);
  EXPECT_EQ(procThread, std::this_thread::get_id());
  // Posted messages keep their order; the send may overtake posts still queued.
  std::vector<std::string> posts;
  for (const auto& e : events)
    if (e.rfind("1:", 0) == 0) posts.push_back(e);
  EXPECT_EQ(posts, (std::vector<std::string>{"1:1", "1:2", "1:3"}));
}

TEST_F(TtyCore, TimersFireUntilStopped) {
  HWND form = Load(7001);
  WinStartTimer(0, form, 5, 10);
  WinStartTimer(0, form, 6, 15);
  ASSERT_TRUE(PmPumpUntil([] { return std::count(rec.timers.begin(), rec.timers.end(), 5u) >= 3; }));
  WinStopTimer(0, form, 5);
  auto fives = std::count(rec.timers.begin(), rec.timers.end(), 5u);
  auto sixes = std::count(rec.timers.begin(), rec.timers.end(), 6u);
  ASSERT_TRUE(PmPumpUntil([&] { return std::count(rec.timers.begin(), rec.timers.end(), 6u) >= sixes + 3; }));
  EXPECT_EQ(std::count(rec.timers.begin(), rec.timers.end(), 5u), fives);
  WinStopTimer(0, form, 6);
  // A destroyed window's timers end with it.
  WinStartTimer(0, form, 7, 1);
  WinDestroyWindow(form);
  PmProcessEvents();
}

void ResizePty(int cols, int rows) {
  struct winsize size {};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  ASSERT_EQ(ioctl(PmTtyMasterFd(), TIOCSWINSZ, &size), 0);
  // The pseudo-terminal is not this process's controlling terminal: the signal a terminal
  // emulator's resize brings is sent by hand.
  kill(getpid(), SIGWINCH);
}

TEST_F(TtyCore, TerminalResizeKeepsFramesReachable) {
  HWND other = Load(7004);
  // Far right and up: 60 units = 15 cells from the left; move it to the right edge.
  WinSetWindowPos(other, HWND_TOP, 8 * 70, 16 * 20, 0, 0, SWP_MOVE);
  PmProcessEvents();
  ResizePty(60, 15);
  ASSERT_TRUE(PmPumpUntil([] { return PmScreenText().size() == 15u; }));
  PmBox box = PmFrameOnDesktop(other);
  EXPECT_GE(box.y, 0);
  EXPECT_LE(box.x + 13 * 8, 60 * 8) << "at least 13 columns of the frame show";
  EXPECT_LE(box.y + box.height - 16, 15 * 16) << "its last line shows";
  EXPECT_NE(Locate("Other").first, -1);
  // The last row says why not everything may show.
  EXPECT_NE(PmScreenText().back().find("Terminal 60x15: ORVEX needs 80x24"), std::string::npos)
      << PmScreenText().back();
  ResizePty(120, 40);
  ASSERT_TRUE(PmPumpUntil([] { return PmScreenText().size() == 40u; }));
  EXPECT_EQ(Columns(PmScreenText()[0]), 120);
  EXPECT_NE(PmScreenText().back().find("F2 Window list"), std::string::npos) << PmScreenText().back();
}

void TypeOnTerminal(const std::string& bytes);

// Only what changed goes to the terminal: a character typed into a field costs a few bytes, and
// no pass clears the screen.
TEST_F(TtyCore, OneChangedCharacterSendsOnlyThatCell) {
  HWND form = Load(7001);
  HWND name = WinWindowFromID(form, 11);
  WinSetFocus(HWND_DESKTOP, name);
  PmProcessEvents();
  std::size_t before = 0;
  // What the opening sent has arrived once the drain has nothing more for a pass.
  ASSERT_TRUE(PmPumpUntil([&] {
    std::size_t now = PmTtyOutput().size();
    bool settled = now == before && now > 0;
    before = now;
    return settled;
  }));
  TypeOnTerminal("Q");
  ASSERT_TRUE(PmPumpUntil([&] { return PmTtyOutput().find('Q', before) != std::string::npos; }));
  PmProcessEvents();
  std::string sent = PmTtyOutput().substr(before);
  // The new character and the field's cursor block after it, with their colours: two cells.
  EXPECT_LT(sent.size(), 128u) << "bytes for one cell and the cursor: " << testing::PrintToString(sent);
  EXPECT_EQ(sent.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b[H\x1b[2J"), std::string::npos);
}

// The last row is the key bar's: it names the keys, and no frame covers it, at the start nor
// when the terminal shrinks to 80 x 24 with a frame at the desktop's bottom (its content's last
// line, a status line, shows right above the bar).
TEST_F(TtyCore, KeyBarOnTheLastRowStaysUncovered) {
  HWND form = Load(7001);
  WinSetWindowPos(form, HWND_TOP, 8 * 4, 0, 0, 0, SWP_MOVE);
  PmProcessEvents();
  for (auto [cols, rows] : {std::pair{120, 40}, std::pair{80, 24}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    ResizePty(cols, rows);
    ASSERT_TRUE(PmPumpUntil([&] { return PmScreenText().size() == static_cast<std::size_t>(rows); }));
    std::vector<std::string> screen = PmScreenText();
    EXPECT_NE(screen.back().find("F6 Next window"), std::string::npos) << screen.back();
    EXPECT_NE(screen.back().find("F2 Window list"), std::string::npos) << screen.back();
    EXPECT_EQ(screen.back().find("│"), std::string::npos) << screen.back();
    EXPECT_EQ(screen[static_cast<std::size_t>(rows) - 2].rfind("   │", 0), 0u)
        << screen[static_cast<std::size_t>(rows) - 2];
    EXPECT_NE(Locate("Form").first, -1);
  }
  ResizePty(120, 40);
  ASSERT_TRUE(PmPumpUntil([] { return PmScreenText().size() == 40u; }));
}

// F2 lists the program's windows (terminals and tmux leave it to the program, unlike F10 or
// Alt with digits); choosing one brings it forward with the focus.
TEST_F(TtyCore, F2OpensTheWindowListFromTheTerminal) {
  HWND form = Load(7001);
  HWND other = Load(7004);
  for (auto [hwnd, title] : {std::pair{form, "Form's task"}, std::pair{other, "Other's task"}}) {
    SWCNTRL entry;
    entry.hwnd = hwnd;
    std::snprintf(entry.szSwtitle, sizeof entry.szSwtitle, "%s", title);
    WinAddSwitchEntry(&entry);
  }
  ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), other);
  TypeOnTerminal("\x1bOQ");  // F2 as xterm and tmux send it
  ASSERT_TRUE(PmPumpUntil([] { return !PmOpenMenuItems().empty(); }));
  std::vector<std::string> items = PmOpenMenuItems();
  EXPECT_NE(std::find(items.begin(), items.end(), "Form's task"), items.end());
  EXPECT_NE(std::find(items.begin(), items.end(), "Other's task"), items.end());
  EXPECT_GE(Locate("Form's task").first, 0) << "the list is drawn";
  PmChooseMenuItem("Form's task");
  EXPECT_TRUE(PmPumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == form; }));
  EXPECT_TRUE(PmOpenMenuItems().empty());
}

TEST_F(TtyCore, SystemMenuOpensWithAltMinusAndClosesTheFrame) {
  HWND form = Load(7001);
  PmPressKey(WinWindowFromID(form, 11), kKeyMinus, kKeyAlt);
  std::vector<std::string> items = PmOpenMenuItems();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front(), "~Restore");
  EXPECT_NE(Locate("Close").first, -1) << "the menu is drawn over the screen";
  EXPECT_TRUE(PmChooseMenuItem("~Close"));
  EXPECT_TRUE(PmOpenMenuItems().empty());
  // Close posts WM_CLOSE, which the default dialog procedure answers by dismissing the dialog.
  EXPECT_TRUE(PmPumpUntil([&] { return !WinIsWindowVisible(form); }));
  EXPECT_EQ(Locate("Form").first, -1);
}

void TypeOnTerminal(const std::string& bytes) {
  ASSERT_EQ(write(PmTtyMasterFd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string FieldText(HWND field) {
  char text[256] = {};
  WinQueryWindowText(field, sizeof text, text);
  return text;
}

// Bytes as a terminal sends them: UTF-8 text, Tab, Escape and a key for Alt, a mouse click.
TEST_F(TtyCore, KeysAndClicksFromTheTerminal) {
  HWND form = Load(7001);
  HWND name = WinWindowFromID(form, 11);
  ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), name);
  TypeOnTerminal("Узел 日本");
  EXPECT_TRUE(PmPumpUntil([&] { return FieldText(name) == "Узел 日本"; })) << FieldText(name);
  TypeOnTerminal("\t");
  EXPECT_TRUE(PmPumpUntil([&] { return WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(form, 12); }));
  TypeOnTerminal("\x1b-");
  EXPECT_TRUE(PmPumpUntil([] { return !PmOpenMenuItems().empty(); }));
  TypeOnTerminal("\x1b");  // Escape alone closes the menu once the terminal's wait has passed
  EXPECT_TRUE(PmPumpUntil([] { return PmOpenMenuItems().empty(); }));
  EXPECT_TRUE(WinIsWindowVisible(form));
  // "Apply" (x 56 units: its button begins at column 4 + 14) on the frame's seventh row (36).
  auto apply = Locate("Apply");
  ASSERT_EQ(apply.first, 36);
  ASSERT_GE(apply.second, 18);
  // The click, 1-based on the wire (SGR mouse reports).
  std::string at = std::to_string(apply.second + 1) + ";" + std::to_string(apply.first + 1);
  TypeOnTerminal("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
  EXPECT_TRUE(PmPumpUntil([] { return !rec.commands.empty(); }));
  EXPECT_EQ(rec.commands, std::vector<ULONG>{20});
}

// A dialog run from inside another's command (as a viewer opened from a list's key): its system
// menu opens with Alt+minus and closes with Escape from the terminal, and Escape then cancels
// the dialog, as the default dialog procedure answers the cancel command.
struct NestedScript {
  int step = 0, ticks = 0;
  bool menuOpened = false, menuClosed = false;
  ULONG result = 0;
};
NestedScript nested;

MRESULT NestedProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) WinStartTimer(0, hwnd, 1, 30);
  if (msg != WM_TIMER) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  if (++nested.ticks > 100) WinDismissDlg(hwnd, DID_ERROR);  // the script is stuck
  if (nested.step == 0) {
    TypeOnTerminal("\x1b-");
    nested.step = 1;
  } else if (nested.step == 1 && !PmOpenMenuItems().empty()) {
    nested.menuOpened = true;
    TypeOnTerminal("\x1b");
    nested.step = 2;
  } else if (nested.step == 2 && PmOpenMenuItems().empty()) {
    nested.menuClosed = true;
    TypeOnTerminal("\x1b");
    nested.step = 3;
  }
  return 0;
}

MRESULT CommandRunsDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == 20) {
    nested.result = WinProcessDlg(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, NestedProc, NULLHANDLE, 7001, nullptr));
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(TtyCore, EscapeClosesTheMenuOfADialogRunInsideACommandThenCancelsIt) {
  nested = NestedScript{};
  HWND outer = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, CommandRunsDialogProc, NULLHANDLE, 7004, nullptr);
  opened.push_back(outer);
  WinShowWindow(outer, TRUE);
  WinPostMsg(outer, WM_COMMAND, MPFROMSHORT(20), 0);
  EXPECT_TRUE(PmPumpUntil([] { return nested.result != 0; }));
  EXPECT_TRUE(nested.menuOpened);
  EXPECT_TRUE(nested.menuClosed);
  EXPECT_EQ(nested.result, static_cast<ULONG>(DID_CANCEL));
  EXPECT_TRUE(WinIsWindowVisible(outer));
}

// The session child on a pseudo-terminal of 80 x 24 of its own (TERM xterm-256color): the
// terminal's side the test keeps, and the child. env: NAME=VALUE set (or NAME= unset) in the
// child. master is -1 when no pseudo-terminal could be had.
struct PtyChild {
  int master = -1;
  pid_t pid = -1;
};

PtyChild StartSessionChild(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  PtyChild started;
  int master = -1, slave = -1;
  struct winsize size {};
  size.ws_col = 80;
  size.ws_row = 24;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return started;
  pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    setenv("TERM", "xterm-256color", 1);
    for (const std::string& e : env) {
      std::size_t eq = e.find('=');
      if (eq + 1 == e.size()) unsetenv(e.substr(0, eq).c_str());
      else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(TTY_SESSION_CHILD)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TTY_SESSION_CHILD, argv.data());
    _exit(127);
  }
  close(slave);
  if (child < 0) {
    close(master);
    return started;
  }
  return PtyChild{master, child};
}

// Appends what the child wrote within ms to output; false when nothing came.
bool ReadSome(int master, std::string& output, int ms) {
  pollfd p{master, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return false;
  char buffer[4096];
  ssize_t n = read(master, buffer, sizeof buffer);
  if (n <= 0) return false;
  output.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// A program on a pseudo-terminal of its own gets SIGTERM, or its user types Ctrl+C: the terminal
// is put back (the alternate screen left, the modes restored) whether the program closes its
// window on the session's end or leaves the signal to the layer.
TEST(TtySession, TerminalRestoredOnSigterm) {
  struct Case {
    const char* mode;
    bool ctrlC;  // Ctrl+C typed on the terminal instead of SIGTERM
  };
  for (Case c : {Case{"close", false}, Case{"plain", false}, Case{"close", true}}) {
    const char* mode = c.mode;
    SCOPED_TRACE(c.ctrlC ? "Ctrl+C" : "SIGTERM");
    PtyChild started = StartSessionChild({mode});
    ASSERT_GE(started.master, 0);
    int master = started.master;
    pid_t child = started.pid;
    std::string output;
    auto readSome = [&](int ms) { return ReadSome(master, output, ms); };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output.find("Session") == std::string::npos && std::chrono::steady_clock::now() < deadline) readSome(100);
    ASSERT_NE(output.find("\x1b[?1049h"), std::string::npos) << mode << ": the alternate screen was entered";
    if (c.ctrlC) {
      ASSERT_EQ(write(master, "\x03", 1), 1);
    } else {
      kill(child, SIGTERM);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) readSome(50);
    while (readSome(50)) {}
    if (std::string(mode) == "close") {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "closed as its own close would: " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }
    std::size_t left = output.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos) << mode;
    EXPECT_GT(left, output.rfind("\x1b[?1049h")) << mode;
    struct termios modes {};
    ASSERT_EQ(tcgetattr(master, &modes), 0);
    EXPECT_TRUE(modes.c_lflag & ICANON) << mode;
    EXPECT_TRUE(modes.c_lflag & ECHO) << mode;
    close(master);
  }
}

// Runs the session child on a pseudo-terminal of its own until it ends; what it wrote, how it
// ended and the terminal's modes afterwards.
struct ChildRun {
  std::string output;
  int status = 0;
  bool ended = false;
  struct termios modes {};
};

ChildRun RunSessionChild(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  ChildRun run;
  PtyChild started = StartSessionChild(args, env);
  if (started.master < 0) return run;
  int master = started.master;
  pid_t child = started.pid;
  auto readSome = [&](int ms) { return ReadSome(master, run.output, ms); };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!run.ended && std::chrono::steady_clock::now() < deadline) {
    readSome(50);
    run.ended = waitpid(child, &run.status, WNOHANG) == child;
  }
  while (readSome(50)) {}
  if (!run.ended) {
    kill(child, SIGKILL);
    waitpid(child, &run.status, 0);
  }
  tcgetattr(master, &run.modes);
  close(master);
  return run;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A thread of the program crashes: the terminal is put back before the signal ends the process
// (its default course, so a core dump or the shell's report still follow).
TEST(TtySession, TerminalRestoredWhenAThreadCrashes) {
  struct Case {
    const char* kind;
    int signal;
  };
  for (Case c : {Case{"abort", SIGABRT}, Case{"segv", SIGSEGV}, Case{"terminate", SIGABRT}}) {
    SCOPED_TRACE(c.kind);
    // AddressSanitizer keeps SIGSEGV for itself: it reports the fault and exits with status 1.
    if (kAddressSanitizer && c.signal == SIGSEGV) continue;
    ChildRun run = RunSessionChild({"crash", c.kind});
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) << run.status;
    std::size_t entered = run.output.rfind("\x1b[?1049h");
    ASSERT_NE(entered, std::string::npos);
    ASSERT_NE(run.output.find("Session"), std::string::npos) << "the dialog showed before the crash";
    std::size_t left = run.output.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    EXPECT_GT(left, entered);
    EXPECT_TRUE(run.modes.c_lflag & ICANON);
    EXPECT_TRUE(run.modes.c_lflag & ECHO);
  }
}

// Over SSH a tone rings the terminal's bell, once per tone, even from another thread; on the
// machine itself no bell goes to the terminal.
TEST(TtySession, TonesRingTheTerminalBellOverSsh) {
  struct Case {
    const char* ssh;
    long bells;
  };
  for (Case c : {Case{"SSH_CONNECTION=192.0.2.1 50000 192.0.2.2 22", 2}, Case{"SSH_CONNECTION=", 0}}) {
    SCOPED_TRACE(c.ssh);
    ChildRun run = RunSessionChild({"bell"}, {c.ssh});
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\a'), c.bells);
  }
}

// What curses sent is what the back end composed: a terminal emulator (tmux) shows the same rows,
// Cyrillic and wide characters in the same columns.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// term: the child's TERM ("" for the one tmux gives, 256 colours); colours: what its title bar's
// background must be sent as.
struct TerminalCase {
  const char* term;
  const char* titleBackground;
};

TEST(TtyTerminal, TmuxShowsTheComposedScreen) {
  if (ShellOutput("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  int run = 0;
  for (TerminalCase c : {TerminalCase{"", "48;5;18"}, TerminalCase{"xterm", "44"}}) {
    SCOPED_TRACE(*c.term ? c.term : "tmux's own");
    char dir[] = "/tmp/orvex-tty-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string dump = std::string(dir) + "/screen.txt";
    // A server of its own for each case: kill-server returns before the old server has gone, and
    // a new session may reach the dying one.
    std::string socket = "orvex-tty-" + std::to_string(getpid()) + "-" + std::to_string(run++);
    std::string tmux = "tmux -L " + socket + " -f /dev/null ";
    std::string env = *c.term ? std::string("env TERM=") + c.term + " " : "";
    std::string started =
        ShellOutput(tmux + "new-session -d -x 100 -y 30 '" + env + TTY_SESSION_CHILD " show " + dump + "' 2>&1");
    if (!started.empty()) {
      // tmux says nothing when the session is made; anything else is why it was not.
      ADD_FAILURE() << "tmux did not start the session: " << started;
      ShellOutput(tmux + "kill-server 2>/dev/null");
      std::filesystem::remove_all(dir);
      continue;
    }
    std::vector<std::string> composed, shown;
    bool same = PmPumpUntil(
        [&] {
          std::ifstream in(dump);
          if (!in) return false;
          composed = Lines(std::string(std::istreambuf_iterator<char>(in), {}));
          shown = Lines(ShellOutput(tmux + "capture-pane -p -t 0 2>/dev/null"));
          return !composed.empty() && composed == shown;
        },
        10000);
    std::string coloured = ShellOutput(tmux + "capture-pane -p -e -t 0 2>/dev/null");
    ShellOutput(tmux + "kill-server 2>/dev/null");
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(same) << started;
    EXPECT_EQ(shown, composed);
    bool title = false, label = false;
    for (const std::string& row : shown) {
      title = title || row.find("Почта 日本語 узла") != std::string::npos;
      label = label || row.find("Узел 日本 2:5020/1") != std::string::npos;
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(label);
    // The active title bar's dark blue: an index of the 256 colours, or plain blue of the eight.
    std::size_t bar = coloured.find("Почта");
    ASSERT_NE(bar, std::string::npos);
    std::string before = coloured.substr(0, bar);
    std::size_t sgr = before.rfind(std::string("[") + c.titleBackground);
    if (sgr == std::string::npos) sgr = before.rfind(std::string(";") + c.titleBackground);
    EXPECT_NE(sgr, std::string::npos) << before.substr(before.size() > 200 ? before.size() - 200 : 0);
    if (!*c.term) continue;
    EXPECT_EQ(coloured.find("48;5;"), std::string::npos) << "eight colours only";
  }
}

}  // namespace
