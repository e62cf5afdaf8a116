// Log windows under a real X server and window manager (Xvfb, openbox): the user's resize
// through the window manager cannot make a window smaller than 313 x 208, and the newest line
// stays in view however fast lines come and after a minimise.
// The test starts its own display and runs itself again as the program under it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "log_fixture.h"
#include "logmon/log_window.h"
#include "platform/pipe/feeds.h"
#include "pm/testing.h"
#include "support/window_manager_sync.h"

namespace {

constexpr const char* kChildVariable = "ORVEX_X11_CHILD";

bool Installed(const char* program) { return access(program, X_OK) == 0; }

bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A child process with its standard output thrown away (its errors stay visible in the test's
// log), stopped and reaped with the object.
class Child {
 public:
  Child(std::vector<std::string> argv, const std::vector<std::string>& environment) {
    pid_ = fork();
    if (pid_ != 0) return;
    int null = open("/dev/null", O_WRONLY);
    if (argv[0].find("Xvfb") != std::string::npos || argv[0].find("openbox") != std::string::npos) dup2(null, 1);
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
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
  pid_t pid_ = -1;
};

int FreeDisplay() {
  for (int n = 140; n < 200; ++n) {
    if (!std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
        !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
      return n;
  }
  return -1;
}

TEST(LogWindowUnderX11, TheWindowManagerKeepsTheMinimumSize) {
  if (std::getenv(kChildVariable) != nullptr) GTEST_SKIP() << "the program side";
  if (!Installed("/usr/bin/Xvfb") || !Installed("/usr/bin/openbox") || !Installed("/usr/bin/xdotool"))
    GTEST_SKIP() << "Xvfb, openbox and xdotool are needed";
  int number = FreeDisplay();
  ASSERT_GT(number, 0);
  std::string display = ":" + std::to_string(number);
  Child server({"/usr/bin/Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {});
  ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)); },
                        std::chrono::seconds(20)));
  std::vector<std::string> environment = {"DISPLAY=" + display};
  Child manager({"/usr/bin/openbox"}, environment);
  // The window manager has taken the display once it names itself on the root window.
  std::string probe = "DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window";
  ASSERT_TRUE(PollUntil([&] { return std::system(probe.c_str()) == 0; }, std::chrono::seconds(20)));

  environment.push_back("QT_QPA_PLATFORM=xcb");
  environment.push_back(std::string(kChildVariable) + "=1");
  Child program({std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=LogWindowX11Program.*"},
                environment);
  int status = -1;
  ASSERT_TRUE(
      PollUntil([&] { return waitpid(program.Pid(), &status, WNOHANG) == program.Pid(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program side failed: run it under a display";
}

using LogWindowX11Program = LogWindowTest;

SWP Pos(HWND hwnd) {
  SWP swp;
  WinQueryWindowPos(hwnd, &swp);
  return swp;
}

TEST_F(LogWindowX11Program, AResizeThroughTheWindowManagerStopsAtTheMinimum) {
  if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "runs under the display of the test above";
  HWND window = Open(1);
  // A log window opens minimised: restored first, or openbox may leave it iconic.
  WinSetWindowPos(window, NULLHANDLE, 100, 100, 500, 400, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE | SWP_RESTORE);
  ASSERT_TRUE(PumpUntil([&] { return Pos(window).cx == 500 && Pos(window).cy == 400; }));
  SWP list = Pos(List(window));

  ASSERT_EQ(std::system("xdotool search --sync --name '^ORVEX: Pipe1$' windowsize 100 50"), 0);
  ASSERT_TRUE(PumpUntil([&] { return Pos(window).cx != 500; }));
  ASSERT_TRUE(WindowManagerCaughtUp());  // whatever else the window manager sends
  EXPECT_EQ(Pos(window).cx, kLogMinWidth);
  EXPECT_EQ(Pos(window).cy, kLogMinHeight);
  EXPECT_EQ(Pos(List(window)).cx, list.cx - (500 - kLogMinWidth));
  EXPECT_EQ(Pos(List(window)).cy, list.cy - (400 - kLogMinHeight));
}

}  // namespace

namespace {

std::string NumberedLog(int i) { return "+ 16 Dec 15:27:13 [12777] line " + std::to_string(i) + "\n"; }

// Whether the newest row is among the rows the list's viewport shows.
::testing::AssertionResult NewestInView(HWND list) {
  int first = -1;
  int last = -1;
  if (!PmListVisibleRows(list, &first, &last)) return ::testing::AssertionFailure() << "no list";
  int newest = Count(list) - 1;
  if (Selection(list) != newest)
    return ::testing::AssertionFailure() << "selection " << Selection(list) << " of " << newest;
  if (newest < first || newest > last)
    return ::testing::AssertionFailure() << "rows " << first << ".." << last << " shown, newest " << newest;
  return ::testing::AssertionSuccess();
}

TEST_F(LogWindowX11Program, TheNewestLineStaysInViewThroughBurstsPausesAndMinimising) {
  if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "runs under the display of the test above";
  auto feed = MakeFeed(Transport::kFile, dir);
  WriteConfig("[log]\npipe1=" + feed->Name() + "\n");
  HWND window = Open(1);
  WinSetWindowPos(window, NULLHANDLE, 100, 100, 500, 400, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
  ASSERT_TRUE(PumpUntil([&] { return WindowText(Status(window)) == "Pipe opened successfully"; }));
  HWND list = List(window);
  int sent = 0;
  auto send = [&](int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += NumberedLog(sent++);
    feed->Send(text);
  };
  // Bursts of growing size, each followed by a pause, then single lines after pauses.
  for (int burst : {50, 300, 700, 1200, 1, 1, 900, 1, 5}) {
    SCOPED_TRACE("burst of " + std::to_string(burst) + " up to line " + std::to_string(sent + burst));
    send(burst);
    ASSERT_TRUE(PumpUntil([&] { return Count(list) == sent && Selection(list) == sent - 1; }, 60000));
    EXPECT_TRUE(NewestInView(list));
    PumpUntil([] { return false; }, 150);  // a pause before the next lines
    EXPECT_TRUE(NewestInView(list));
  }
  // Lines that come while the window is minimised are in view when it is restored.
  WinSetWindowPos(window, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return IsMinimised(window); }));
  send(1000);
  ASSERT_TRUE(PumpUntil([&] { return Count(list) == sent && Selection(list) == sent - 1; }, 60000));
  send(1);
  ASSERT_TRUE(PumpUntil([&] { return Count(list) == sent && Selection(list) == sent - 1; }, 60000));
  WinSetWindowPos(window, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE);
  ASSERT_TRUE(PumpUntil([&] { return !IsMinimised(window); }));
  ASSERT_TRUE(WindowManagerCaughtUp());  // whatever the window manager sends on a restore
  EXPECT_TRUE(NewestInView(list));
  EXPECT_GT(sent, 4000);
}

}  // namespace
