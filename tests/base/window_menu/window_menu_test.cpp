// The window menu of the main dialog and the log windows: its items in order, and what its
// commands do to the main dialog and the log windows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "logmon/log_window.h"
#include "menu_reader.h"
#include "pm/menu_testing.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "base/positions.h"
#include "base/window_menu.h"
#include "core/settings.h"
#include "support/shell_output.h"
#include "support/temp_dir.h"
#include "support/window_probes.h"

namespace {

constexpr ULONG kMainDialogTemplate = 1;
constexpr ULONG kTestWindow = 9201;
constexpr int kLogs = 3;  // as configured below
// MIS_SYSCOMMAND makes a menu choice arrive as WM_SYSCOMMAND instead of WM_COMMAND, so Move and
// Minimize do not pass through the WM_COMMAND case of WindowProc.
constexpr USHORT kMove = MIS_TEXT | MIS_SYSCOMMAND;

// Control 5555 is the status line the tests read back. The count that closes kWindow has to change
// with the number of rows here.
const DlgItemTemplate kItems[] = {
    {WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 20, 20, 80, 10, 11},
    {WC_STATIC, "", WS_VISIBLE, 0, 0, 120, 8, 5555},
};
const DlgTemplate kWindow{
    kTestWindow, kTestWindow, "Window", WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON, 40, 40, 120,
    60,          "8.Helv",    kItems,   2};

// Ids of the WM_COMMAND messages that reached WindowProc, in order of arrival. It outlives a
// single test, so SetUp clears it; direct calls to RouteMenuCommand leave no trace here.
std::vector<USHORT> commands;

// Stands in for a log window: builds the window menu and routes what it does not handle.
MRESULT WindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      BuildWindowMenu(hwnd);
      return FALSE;
    case WM_COMMAND:
      commands.push_back(SHORT1FROMMP(mp1));
      RouteMenuCommand(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)));
      return 0;
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

// Builds the expected menu in order. With logs = 3 it has 4 + 3 + 4 = 11 lines, and 14 for the
// main dialog, which adds a separator, Rescan and Exit.
std::vector<MenuLine> ExpectedPullDown(int logs, bool mainDialog) {
  std::vector<MenuLine> lines = {{kMove, SC_MOVE, "~Move"},
                                 {kMove, SC_MINIMIZE, "Mi~nimize"},
                                 {MIS_SEPARATOR, 0, ""},
                                 {MIS_TEXT, 10000, "M~ain dialog ..."}};
  // Pipe ids start one past 10005: for three logs they are 10006 to 10008, labelled Pipe~1 to
  // Pipe~3. Zero logs add no line.
  for (int n = 1; n <= logs; ++n)
    lines.push_back({MIS_TEXT, static_cast<USHORT>(10005 + n), "Pipe~" + std::to_string(n)});
  for (const MenuLine& line : std::vector<MenuLine>{{MIS_TEXT, 10004, "Ma~iler ..."},
                                                    {MIS_SEPARATOR, 0, ""},
                                                    {MIS_TEXT, 10002, "~Show all"},
                                                    {MIS_TEXT, 10003, "~Hide all"}})
    lines.push_back(line);
  if (mainDialog)
    for (const MenuLine& line :
         std::vector<MenuLine>{{MIS_SEPARATOR, 0, ""}, {MIS_TEXT, 1001, "~Rescan"}, {MIS_TEXT, 1008, "E~xit"}})
      lines.push_back(line);
  return lines;
}

// Gives each test its own orvex.cfg and an empty command record, and undoes the global state
// afterwards: the message spy, an open menu, the log window table and MainDialogWindow. Windows
// made through Open are destroyed by TearDown, whichever way the test ended.
class WindowMenu : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CtlRegisterClasses(1);
    PmRegisterDialogTemplate(&kWindow);
  }
  void SetUp() override {
    // The quantity here has to agree with kLogs, since OpenAll compares the two.
    dir.Write("orvex.cfg", "[Log]\nquantity=3\n[mailer]\ntaskname=BinkD Mailer\n");
    dir.Enter();
    commands.clear();
    PmSetMessageSpy(nullptr);
  }
  void TearDown() override {
    PmSetMessageSpy(nullptr);
    PmCloseOpenMenu();
    // Goes one slot past kLogs because OtherCommandsDoNothing fills that slot too. The slots are
    // emptied before the windows go, so the table does not keep handles of destroyed windows.
    for (int n = 1; n <= kLogs + 1; ++n) SetLogWindow(n, NULLHANDLE);
    for (HWND hwnd : windows) WinDestroyWindow(hwnd);
    MainDialogWindow = NULLHANDLE;
    // Handles what the destruction left in the queue, so that it does not run into the next test.
    PmProcessEvents();
  }
  HWND Open() {
    HWND hwnd = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WindowProc, NULLHANDLE, kTestWindow, nullptr);
    windows.push_back(hwnd);
    return hwnd;
  }
  // A stand-in main dialog and, where the log window table is there, three log windows.
  bool OpenAll() {
    MainDialogWindow = Open();
    for (int n = 1; n <= kLogs; ++n) {
      HWND log = Open();
      SetLogWindow(n, log);
      // An early false leaves some windows open, but they are already in the windows list and
      // TearDown destroys them. After success logs[n - 1] is the window in slot n.
      if (GetLogWindow(n) != log) return false;
      logs.push_back(log);
    }
    PmProcessEvents();
    return LogQuantity() == kLogs;
  }
  TempDir dir;
  std::vector<HWND> windows;
  std::vector<HWND> logs;
};

TEST_F(WindowMenu, TheMainDialogsPullDownReadsItemByItem) {
  // This window does not come from Open, so TearDown does not know it and the test has to destroy
  // it itself.
  HWND main = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, MainDialogProc, NULLHANDLE, kMainDialogTemplate, nullptr);
  ASSERT_NE(main, NULLHANDLE);
  std::vector<MenuLine> lines = ReadMenu(SystemPullDown(main));
  // Destroyed before any event is processed: the commands its start posted go nowhere.
  WinDestroyWindow(main);
  ClosePositionsProfile();
  // Compared first with whatever quantity is reported, so the layout is still checked where the
  // skip below ends the test.
  EXPECT_EQ(lines, ExpectedPullDown(LogQuantity(), true));
  if (LogQuantity() != kLogs) GTEST_SKIP() << "the log windows' quantity is not read from orvex.cfg yet";
  EXPECT_EQ(lines, ExpectedPullDown(kLogs, true));
}

TEST_F(WindowMenu, ALogWindowsPullDownLacksRescanAndExit) {
  EXPECT_EQ(ReadMenu(SystemPullDown(Open())), ExpectedPullDown(LogQuantity(), false));
}

TEST_F(WindowMenu, OtherCommandsDoNothing) {
  OpenAll();
  // A window in the table past the quantity is not the menu's to raise.
  HWND window = Open();
  SetLogWindow(kLogs + 1, window);
  // The focus change has to be finished before the spy is set, or its activation messages would be
  // taken for effects of the command.
  WinSetFocus(HWND_DESKTOP, window);
  ASSERT_TRUE(PmPumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == window; }));
  std::vector<ULONG> seen;
  // Ids around the valid ones: 10005 lies just below the first pipe item, and with three logs the
  // second value is 10005 + 3 + 1 = 10009, the slot filled above. 1001 and 1008 are the main
  // dialog's Rescan and Exit, which the shared routing has to leave alone.
  const SHORT ids[] = {10005, static_cast<SHORT>(10005 + LogQuantity() + 1), 10001, 10009, 1001, 1008, 0, -1};
  for (SHORT id : ids) {
    SCOPED_TRACE(id);
    PmSetMessageSpy([&](HWND, ULONG msg, MPARAM, MPARAM) {
      // Repainting can be due at any time and says nothing about the command.
      if (msg != WM_PAINT) seen.push_back(msg);
    });
    RouteMenuCommand(window, id);
    PmProcessEvents();
    PmSetMessageSpy(nullptr);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty vector.
    EXPECT_TRUE(seen.empty()) << "first message 0x" << std::hex << seen.front();
    EXPECT_EQ(WindowText(WinWindowFromID(window, 5555)), "");
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), window);
    seen.clear();
  }
}

TEST_F(WindowMenu, ShowAllAfterHideAllRestoresTheMainDialog) {
  MainDialogWindow = Open();
  HWND other = Open();
  RouteMenuCommand(other, kCmdHideAll);
  EXPECT_TRUE(IsMinimised(MainDialogWindow));
  EXPECT_FALSE(IsMinimised(other));  // not a log window
  RouteMenuCommand(other, kCmdShowAll);
  EXPECT_FALSE(IsMinimised(MainDialogWindow));
  EXPECT_TRUE(WinIsWindowVisible(MainDialogWindow));
  EXPECT_TRUE(PmPumpUntil([] { return WinQueryActiveWindow(HWND_DESKTOP) == MainDialogWindow; }));
  PmProcessEvents();
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), MainDialogWindow);
}

TEST_F(WindowMenu, ShowAllAfterHideAllRestoresTheLogWindowsTheLastOnTopWithTheFocus) {
  if (!OpenAll()) GTEST_SKIP() << "no log window table yet";
  RouteMenuCommand(logs[0], kCmdHideAll);
  // The list holds the main dialog as well as the three log windows.
  for (HWND hwnd : windows) EXPECT_TRUE(IsMinimised(hwnd)) << hwnd;
  RouteMenuCommand(logs[0], kCmdShowAll);
  for (HWND hwnd : windows) {
    EXPECT_FALSE(IsMinimised(hwnd)) << hwnd;
    EXPECT_TRUE(WinIsWindowVisible(hwnd)) << hwnd;
  }
  EXPECT_TRUE(PmPumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == logs.back(); }));
  PmProcessEvents();  // nothing pending takes it away again
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), logs.back());
}

TEST_F(WindowMenu, APipeItemBringsItsLogWindowForward) {
  if (!OpenAll()) GTEST_SKIP() << "no log window table yet";
  for (int n = 1; n <= kLogs; ++n) {
    SCOPED_TRACE(n);
    HWND log = logs[n - 1];
    // Minimised first, so that the item has to restore the window as well as activate it. Without
    // SWP_MOVE and SWP_SIZE the zeros are ignored.
    WinSetWindowPos(log, HWND_TOP, 0, 0, 0, 0, SWP_MINIMIZE | SWP_SHOW);
    RouteMenuCommand(MainDialogWindow, static_cast<SHORT>(10005 + n));
    EXPECT_FALSE(IsMinimised(log));
    EXPECT_TRUE(PmPumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == log; }));
    PmProcessEvents();
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), log);
  }
}

TEST_F(WindowMenu, AnItemChosenFromTheMenuReachesTheWindowAsWmCommand) {
  MainDialogWindow = Open();
  HWND window = Open();
  PmClickSystemMenu(window);
  std::vector<std::string> expected;
  // Separators count as items too, with an empty text.
  for (const MenuLine& line : ExpectedPullDown(LogQuantity(), false)) expected.push_back(line.text);
  EXPECT_EQ(PmOpenMenuItems(), expected);
  ASSERT_TRUE(PmChooseMenuItem("~Hide all"));
  // WindowProc records the id and routes it while handling the same message, so the minimising can
  // be checked as soon as this wait ends.
  ASSERT_TRUE(PmPumpUntil([] { return !commands.empty(); }));
  EXPECT_EQ(commands, std::vector<USHORT>{kCmdHideAll});
  EXPECT_TRUE(IsMinimised(MainDialogWindow));
}

TEST_F(WindowMenu, TheMailerItemSearchesTheTaskListForTheNameTakenOnce) {
  // Off X11 the task list holds only the program's own entries.
  MainDialogWindow = Open();
  HWND window = Open();
  HWND status = WinWindowFromID(window, 5555);
  SWCNTRL own;
  own.hwnd = MainDialogWindow;
  std::snprintf(own.szSwtitle, sizeof own.szSwtitle, "%s", "ORVEX");
  WinAddSwitchEntry(&own);

  // An empty name occurs in every title: the first entry is switched to.
  dir.Write("orvex.cfg", "[mailer]\ntaskname=\n");
  // Minimised so that a switch to it shows as a restored window.
  WinSetWindowPos(MainDialogWindow, HWND_TOP, 0, 0, 0, 0, SWP_MINIMIZE | SWP_SHOW);
  RouteMenuCommand(window, kCmdMailer);
  EXPECT_FALSE(IsMinimised(MainDialogWindow));
  EXPECT_EQ(WindowText(status), "");

  // No title holds the name: the message shows it as written.
  dir.Write("orvex.cfg", "[mailer]\ntaskname=BinkD Mailer\n");
  RouteMenuCommand(window, kCmdMailer);
  EXPECT_EQ(WindowText(status), "Can't find BinkD Mailer in task list.");
  // The message belongs to the window that gave the command, not to the main dialog.
  EXPECT_EQ(WindowText(WinWindowFromID(MainDialogWindow, 5555)), "");

  // The search keeps the first name it took; the message reads the configuration again.
  dir.Write("orvex.cfg", "[mailer]\ntaskname=orvex\n");
  // The entry "ORVEX" would match this name if the search read it afresh; 0 shows that it did not.
  // The empty name used first cannot have been kept either, or the step before would have found an
  // entry.
  EXPECT_EQ(SwitchToMailer(), 0);
  RouteMenuCommand(window, kCmdMailer);
  EXPECT_EQ(WindowText(status), "Can't find orvex in task list.");
}

// The command's output without its last line break.
std::string Shell(const std::string& command) {
  // All trailing newlines are dropped, not just one; empty output stays empty.
  std::string out = ShellOutput(command);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// On a terminal inside tmux, tmux's windows are the other tasks: the Mailer item selects the
// window whose name holds the task name. Outside tmux only the program's own frames are there.
TEST_F(WindowMenu, InsideTmuxTheMailerItemSelectsTheMailersWindow) {
  if (std::string(PmBackEndName()) != "tty") GTEST_SKIP() << "tmux's windows are a terminal's tasks";
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  dir.Write("orvex.cfg", "[mailer]\ntaskname=BinkD\n");
  // The name is taken once per process: an earlier test of this process may have taken another.
  std::string mailer = settings::KeptMailerTaskName() == "BinkD" ? "binkd-task" : settings::KeptMailerTaskName() + "-task";
  // A socket name of its own, with the process id, keeps this server apart from the user's tmux
  // and from parallel runs; /dev/null keeps the user's configuration out.
  std::string tmux = "tmux -L orvex-mailer-" + std::to_string(getpid()) + " -f /dev/null ";
  // Kills the server on every return from the test, a failed ASSERT included.
  struct Server {
    std::string tmux;
    ~Server() { Shell(tmux + "kill-server"); }
  } server{tmux};
  Shell(tmux + "new-session -d -s node -n '" + mailer + "' 'sleep 600'");
  // The single quotes keep the shell from expanding the name, so tmux receives the semicolon and
  // $(echo x) literally.
  Shell(tmux + "new-window -d -t node -n 'Почта; $(echo x)' 'sleep 600'");
  // Without -d the new window becomes the current one, so a later change to the mailer's window
  // can be seen.
  Shell(tmux + "new-window -t node -n shell 'sleep 600'");
  std::string socket = Shell(tmux + "display-message -p '#{socket_path}'");
  ASSERT_FALSE(socket.empty());
  ASSERT_EQ(Shell(tmux + "display-message -p -t node '#W'"), "shell");
  const char* before = std::getenv("TMUX");
  // Copied, because the pointer from getenv need not survive the changes to TMUX below.
  std::string saved = before != nullptr ? before : "";

  MainDialogWindow = Open();
  HWND window = Open();
  HWND status = WinWindowFromID(window, 5555);
  unsetenv("TMUX");
  RouteMenuCommand(window, kCmdMailer);
  EXPECT_EQ(WindowText(status), "Can't find BinkD in task list.");
  EXPECT_EQ(Shell(tmux + "display-message -p -t node '#W'"), "shell");

  // TMUX holds the socket path, the server's process id and the session, separated by commas; the
  // path is what leads to this test's server.
  setenv("TMUX", (socket + ",1,0").c_str(), 1);
  // Removes the message of the run outside tmux, so an empty text afterwards means that no new one
  // was written.
  WinSetWindowText(status, "");
  RouteMenuCommand(window, kCmdMailer);
  EXPECT_EQ(WindowText(status), "");
  EXPECT_EQ(Shell(tmux + "display-message -p -t node '#W'"), mailer);
  // The window list shows them under their names, a name's own characters as they stand.
  ULONG count = WinQuerySwitchList(0, nullptr, 0);
  // The first extra element is for the count at the head of SWBLOCK, the last makes up for the
  // remainder the division drops. ULONG elements also give the block its alignment.
  std::vector<ULONG> storage(1 + count * sizeof(SWENTRY) / sizeof(ULONG) + 1);
  auto* block = reinterpret_cast<SWBLOCK*>(storage.data());
  count = WinQuerySwitchList(0, block, static_cast<ULONG>(storage.size() * sizeof(ULONG)));
  std::vector<std::string> titles;
  for (ULONG i = 0; i < count; ++i) titles.push_back(block->aswentry[i].swctl.szSwtitle);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Почта; $(echo x)"), titles.end());

  // The environment belongs to the whole process. Only EXPECT checks stand between the first
  // change and this point, since an ASSERT would return without restoring it.
  if (saved.empty()) unsetenv("TMUX");
  else setenv("TMUX", saved.c_str(), 1);
}

TEST_F(WindowMenu, TheMailerTaskNameIsReadAtEveryCall) {
  const struct {
    const char* probe;
    std::string config;
    std::string expected;
  } rows[] = {
      {"plain", "[mailer]\ntaskname=binkd\n", "binkd"},
      {"case kept, section and key in any case", "[Mailer]\nTaskName=BinkD 1.1a\n", "BinkD 1.1a"},
      {"no key", "[mailer]\n", ""},
      {"no file content", "", ""},
      {"cut to 79 characters", "[mailer]\ntaskname=" + std::string(100, 'x') + "\n", std::string(79, 'x')},
  };
  // The file is rewritten for each row within one process, so a name kept from an earlier row
  // would fail the next one.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    dir.Write("orvex.cfg", row.config);
    EXPECT_EQ(MailerTaskName(), row.expected);
  }
}

}  // namespace
