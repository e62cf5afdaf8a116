// Every dialog template on a real X server (Xvfb) under a real window manager (openbox), at the
// desktop's default font and at a 12-point one: each text fits where its control draws it, no
// control covers another's text, and Shift+Esc sent through the X server opens the system menu.
// The test starts its own display and runs itself again as the program under it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "extlib/controls/controls.h"
#include "pm/layout_testing.h"
#include "pm/menu_testing.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "sample_texts.h"
#include "support/window_manager_sync.h"

namespace {

constexpr const char* kChildVariable = "ORVEX_LAYOUT_CHILD";
constexpr const char* kFontVariable = "ORVEX_LAYOUT_FONT";

bool Installed(const char* program) { return access(program, X_OK) == 0; }

bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class Child {
 public:
  Child(std::vector<std::string> argv, const std::vector<std::string>& environment) : environment_(environment) {
    pid_ = fork();
    if (pid_ != 0) return;
    int null = open("/dev/null", O_WRONLY);
    if (argv[0].find("Xvfb") != std::string::npos || argv[0].find("openbox") != std::string::npos) dup2(null, 1);
    for (std::string& setting : environment_) putenv(setting.data());
    std::vector<char*> words;
    for (std::string& word : argv) words.push_back(word.data());
    words.push_back(nullptr);
    execv(words[0], words.data());
    _exit(127);
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t Pid() const { return pid_; }

 private:
  std::vector<std::string> environment_;
  pid_t pid_ = -1;
};

// The program side under one display with openbox, once per desktop font ("" is the default).
TEST(LayoutUnderX11, EveryTemplateAtBothDesktopFontSizes) {
  if (std::getenv(kChildVariable) != nullptr) GTEST_SKIP() << "the program side";
  if (!Installed("/usr/bin/Xvfb") || !Installed("/usr/bin/openbox") || !Installed("/usr/bin/xdotool"))
    GTEST_SKIP() << "Xvfb, openbox and xdotool are needed";
  // Xvfb picks a free display itself (other test runs take numbers too) and writes it once it
  // accepts clients.
  char numberFile[] = "/tmp/orvex-layout-display-XXXXXX";
  int fd = mkstemp(numberFile);
  ASSERT_GE(fd, 0);
  close(fd);
  Child server({"/bin/sh", "-c",
                std::string("exec /usr/bin/Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>") + numberFile},
               {});
  std::string number;
  ASSERT_TRUE(PollUntil(
      [&] {
        std::ifstream in(numberFile);
        return static_cast<bool>(std::getline(in, number)) && !number.empty() && in.good();
      },
      std::chrono::seconds(20)));
  std::filesystem::remove(numberFile);
  std::string display = ":" + number;
  std::vector<std::string> environment = {"DISPLAY=" + display};
  Child manager({"/usr/bin/openbox"}, environment);
  // Up once it names what it supports, the active window among it.
  std::string probe = "DISPLAY=" + display + " xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW";
  ASSERT_TRUE(PollUntil([&] { return std::system(probe.c_str()) == 0; }, std::chrono::seconds(20)));
  environment.push_back("QT_QPA_PLATFORM=xcb");
  environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null");
  environment.push_back(std::string(kChildVariable) + "=1");
  for (std::string font : {"", "12.DejaVu Sans"}) {
    SCOPED_TRACE("desktop font '" + font + "'");
    std::vector<std::string> programEnvironment = environment;
    programEnvironment.push_back(std::string(kFontVariable) + "=" + font);
    Child program({std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=LayoutProgram.*"},
                  programEnvironment);
    int status = -1;
    ASSERT_TRUE(PollUntil([&] { return waitpid(program.Pid(), &status, WNOHANG) == program.Pid(); },
                          std::chrono::seconds(120)));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program side failed: see its output above";
  }
}

bool Inside(const PmBox& inner, const PmBox& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

bool Overlap(const PmBox& a, const PmBox& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string Describe(const PmControlLayout& c) {
  return c.className + " " + std::to_string(c.id) + " \"" + c.text + "\" at " + std::to_string(c.box.x) + "," +
         std::to_string(c.box.y) + " " + std::to_string(c.box.width) + "x" + std::to_string(c.box.height);
}

bool IsEntry(const PmControlLayout& c) { return c.className == "#6" || c.className == "#2"; }

// Where the templates mean a control to reach past the frame or over another:
//  - separator lines (3DLine) run past the frame's left and right edges;
//  - a group box's rectangle holds the radio buttons it frames (only its title is its text);
//  - a drop-down box's rectangle holds its closed list as well (the layer's widget is only its
//    entry part, so it is checked like any control).
bool RunsPastEdges(const PmControlLayout& c) { return c.className == "3DLine"; }
bool IsGroupBox(const PmControlLayout& c) { return c.className == "#5" && (c.style & 0x7F) == SS_GROUPBOX; }

// The log window's smallest size, as its procedure keeps it.
MRESULT LogWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_ADJUSTWINDOWPOS) {
    auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
    swp->cx = std::max<LONG>(swp->cx, 313);
    swp->cy = std::max<LONG>(swp->cy, 208);
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class LayoutProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "runs under the display of the test above";
    static bool once = [] {
      CtlRegisterClasses(0);
      if (const char* font = std::getenv(kFontVariable); font && *font) PmSetDesktopFont(font);
      return true;
    }();
    (void)once;
  }

  HWND Load(ULONG id, PFNWP proc = WinDefDlgProc) {
    HWND frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, proc, NULLHANDLE, id, nullptr);
    if (frame == NULLHANDLE) return frame;
    for (const SampleText& s : kSamples)
      if (s.dialog == id) WinSetDlgItemText(frame, s.id, s.text);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    PmPumpUntil([&] { return WinIsWindowVisible(frame); });
    EXPECT_TRUE(WindowManagerCaughtUp()) << "the window manager did not finish mapping the frame";
    return frame;
  }
};

TEST_F(LayoutProgram, NoTextIsClippedAndNoControlCoversAnothersText) {
  for (ULONG id : kProgramTemplates) {
    SCOPED_TRACE("template " + std::to_string(id));
    HWND frame = Load(id);
    ASSERT_NE(frame, NULLHANDLE);
    PmBox client = PmFrameClient(frame);
    std::vector<PmControlLayout> controls = PmFrameLayout(frame);
    ASSERT_GT(controls.size(), 3u);
    for (const PmControlLayout& c : controls) {
      SCOPED_TRACE(Describe(c));
      if (!RunsPastEdges(c)) {
        EXPECT_TRUE(Inside(c.box, client)) << "outside the frame";
      }
      if (c.textWidth > 0) {
        EXPECT_LE(c.textWidth, c.textArea.width) << "text cut at the side";
        EXPECT_LE(c.textHeight, c.textArea.height) << "text cut at the top or bottom";
      }
      if (IsEntry(c)) {
        EXPECT_LE(c.textHeight, c.textArea.height) << "entry field lower than its font";
      }
      // The system menu's button lies on no control (a list's first row included).
      if (c.className == "sysmenu") {
        EXPECT_EQ(c.box.width, 16) << "the system menu's button at its full size";
        EXPECT_EQ(c.box.height, 16) << "the system menu's button at its full size";
        for (const PmControlLayout& other : controls) {
          if (&other != &c && !RunsPastEdges(other) && !IsGroupBox(other)) {
            EXPECT_FALSE(Overlap(other.box, c.box)) << "the system menu's button lies on " << Describe(other);
          }
        }
      }
      // Nobody else's rectangle reaches into this control's text.
      if (c.textWidth == 0 && !IsEntry(c)) continue;
      PmBox text = c.textArea;
      if (c.textWidth > 0 && c.className != "#5") text.width = std::min(text.width, c.textWidth);
      for (const PmControlLayout& other : controls) {
        if (&other == &c || IsGroupBox(other)) continue;
        EXPECT_FALSE(Overlap(other.box, text)) << "covered by " << Describe(other);
      }
    }
    WinDestroyWindow(frame);
  }
}

// A long text the program puts into an entry field shows its start; typing still goes on at
// its end.
TEST_F(LayoutProgram, ALongTextShowsItsStart) {
  HWND frame = Load(4);
  ASSERT_NE(frame, NULLHANDLE);
  const std::string system = "Станция узла ФидоНет в Твери, работает круглосуточно, принимает почту";
  for (USHORT id : {401, 402, 405}) {
    SCOPED_TRACE("field " + std::to_string(id));
    WinSetDlgItemText(frame, id, system.c_str());
    PmProcessEvents();
    EXPECT_EQ(PmEntryCharAtLeft(WinWindowFromID(frame, id)), 0);
  }
  PmTypeText(WinWindowFromID(frame, 402), "!");
  char text[256] = {};
  WinQueryDlgItemText(frame, 402, sizeof text, text);
  EXPECT_EQ(std::string(text), system + "!");
  WinDestroyWindow(frame);
}

// Restoring a minimised window and giving it the focus, as Show all does for each window in
// turn, leaves the last one on top with the focus, whichever window had it before.
TEST_F(LayoutProgram, TheLastWindowBroughtForwardKeepsTheFocus) {
  HWND main = Load(1);
  HWND first = Load(2, LogWindowProc);
  HWND last = Load(2, LogWindowProc);
  ASSERT_NE(main, NULLHANDLE);
  ASSERT_NE(first, NULLHANDLE);
  ASSERT_NE(last, NULLHANDLE);
  WinSetWindowText(first, "ORVEX: Pipe1");
  WinSetWindowText(last, "ORVEX: Pipe2");
  for (HWND chosenFrom : {first, last, main}) {
    SCOPED_TRACE(chosenFrom == main    ? "chosen from the main dialog"
                 : chosenFrom == first ? "chosen from the first log window"
                                       : "chosen from the last log window");
    for (HWND w : {main, first, last}) WinSetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_MINIMIZE | SWP_SHOW);
    ASSERT_TRUE(WindowManagerCaughtUp());
    WinSetWindowPos(chosenFrom, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW);
    WinSetFocus(HWND_DESKTOP, chosenFrom);
    ASSERT_TRUE(PmPumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == chosenFrom; }, 10000));
    for (HWND w : {main, first, last}) {
      WinSetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW);
      WinSetFocus(HWND_DESKTOP, w);
    }
    EXPECT_TRUE(PmPumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == last; }, 10000));
    // And still once the window manager has done all it was asked.
    EXPECT_TRUE(WindowManagerCaughtUp());
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), last);
    EXPECT_EQ(std::system("test \"$(xdotool getactivewindow getwindowname)\" = 'ORVEX: Pipe2'"), 0);
  }
  WinDestroyWindow(last);
  WinDestroyWindow(first);
  WinDestroyWindow(main);
}

std::string Describe(const PmBox& b) {
  return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
         std::to_string(b.height);
}

// Minimised, then brought forward as Show all does.
void MinimiseAndShowAll(HWND frame) {
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MINIMIZE | SWP_SHOW);
  PmPumpUntil([&] { return WinIsWindowVisible(frame); });
  EXPECT_TRUE(WindowManagerCaughtUp()) << "the window manager did not finish minimising the frame";
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW);
  WinSetFocus(HWND_DESKTOP, frame);
}

// Holds once the window manager has placed the frame, and still once it has done all it was
// asked and the program all that came of it.
bool Settles(const std::function<bool()>& placed) {
  if (!PmPumpUntil(placed, 10000)) return false;
  if (!WindowManagerCaughtUp()) return false;
  return placed();
}

// A first start (no stored position) puts every window on the screen whole, its title bar and
// borders included; log windows open minimised and come up whole when shown.
TEST_F(LayoutProgram, AFirstStartPutsEveryWindowWhollyOnTheScreen) {
  for (ULONG id : kProgramTemplates) {
    SCOPED_TRACE("template " + std::to_string(id));
    HWND frame =
        WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, id == 2 ? LogWindowProc : WinDefDlgProc, NULLHANDLE, id, nullptr);
    ASSERT_NE(frame, NULLHANDLE);
    if (id == 2) {
      MinimiseAndShowAll(frame);
    } else {
      WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    }
    EXPECT_TRUE(Settles([&] {
      return WinIsWindowVisible(frame) && Inside(PmFrameOnDesktop(frame), PmScreenArea(frame));
    })) << Describe(PmFrameOnDesktop(frame))
        << " on " << Describe(PmScreenArea(frame));
    WinDestroyWindow(frame);
  }
}

// A stored position that would hide the title bar or the status line (stored for a screen that
// is gone, below the screen, or grown past the top by the window's smallest size) moves just so
// far that both show, also when Show all brings the window back. (A position partly off the
// screen that shows both stays as the user left it: the layer keeps it, see on_screen_test;
// openbox itself pulls a window it maps onto the screen.)
TEST_F(LayoutProgram, StoredPositionsShowTheTitleBarAndStatusLine) {
  HWND probe = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, LogWindowProc, NULLHANDLE, 2, nullptr);
  ASSERT_NE(probe, NULLHANDLE);
  PmBox area = PmScreenArea(probe);
  WinDestroyWindow(probe);
  ASSERT_GT(area.height, 300);
  constexpr LONG kAny = -100000;
  struct Row {
    const char* probes;
    LONG x, y, cx, cy;  // as stored: bottom-up, the client's lower left corner
    LONG wantX, wantY;  // kAny: only that title bar and status line show
  } rows[] = {
      {"below the screen (stored as a number above 2^31)", 100, -20, 500, 250, 100, kAny},
      {"far below, on no screen", 100, -3000, 500, 250, 100, kAny},
      {"on a screen right of this one that is gone", 3000, 100, 500, 250, kAny, 100},
      {"its smallest size grows it past the top", 100, area.height - 150, 300, 100, 100, kAny},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    HWND log = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, LogWindowProc, NULLHANDLE, 2, nullptr);
    ASSERT_NE(log, NULLHANDLE);
    WinSetWindowPos(log, NULLHANDLE, row.x, row.y, row.cx, row.cy, SWP_MOVE | SWP_SIZE);
    MinimiseAndShowAll(log);
    auto shows = [&] {
      SWP swp{};
      WinQueryWindowPos(log, &swp);
      PmBox outer = PmFrameOnDesktop(log);
      bool titleBar = outer.y >= area.y && outer.x + outer.width > area.x && outer.x < area.x + area.width;
      bool statusLine = swp.y >= 0 && swp.x + swp.cx > 0 && swp.x < area.width;
      bool where = (row.wantX == kAny || swp.x == row.wantX) && (row.wantY == kAny || swp.y == row.wantY);
      return WinIsWindowVisible(log) && titleBar && statusLine && where;
    };
    SWP swp{};
    EXPECT_TRUE(Settles(shows)) << (WinQueryWindowPos(log, &swp), Describe(PmBox{swp.x, swp.y, swp.cx, swp.cy}))
                                << ", on the desktop " << Describe(PmFrameOnDesktop(log));
    WinDestroyWindow(log);
  }
}

TEST_F(LayoutProgram, ShiftEscapeThroughTheXServerOpensTheSystemMenu) {
  HWND frame = Load(4);
  ASSERT_NE(frame, NULLHANDLE);
  WinSetFocus(HWND_DESKTOP, frame);
  ASSERT_TRUE(PmPumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == frame; }, 10000));
  ASSERT_EQ(std::system("xdotool key --clearmodifiers shift+Escape"), 0);
  ASSERT_TRUE(PmPumpUntil([] { return !PmOpenMenuItems().empty(); }, 10000)) << "no menu opened";
  std::vector<std::string> items = PmOpenMenuItems();
  EXPECT_EQ(items.front(), "~Restore");
  EXPECT_NE(std::find(items.begin(), items.end(), "~Close"), items.end());
  PmCloseOpenMenu();
  WinDestroyWindow(frame);
}

}  // namespace
