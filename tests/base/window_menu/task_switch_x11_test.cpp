// Switching to the mailer's task on a real X server (Xvfb) under a real window manager
// (openbox): the switch list holds the desktop's windows by their titles, the Mailer item of the
// window menu activates the first whose title holds the configured name in any case. And the
// system menu's Move, which only a window manager can carry out there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "child_process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

const char* const kMailerTitle = "binkd 1.1a \u2014 Mailer";
const char* const kEditorTitle = "Editor";

std::string Find(const char* program) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string path = std::string(dir) + "/" + program;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

// One X server with its window manager and two other programs' windows, for the whole suite.
class Desktop {
 public:
  bool Start(std::string* why) {
    std::string xvfb = Find("Xvfb"), openbox = Find("openbox");
    xdotool_ = Find("xdotool");
    xprop_ = Find("xprop");
    if (xvfb.empty() || openbox.empty() || xdotool_.empty() || xprop_.empty()) {
      missing_ = true;
      return Fail(why, "Xvfb, openbox, xdotool or xprop is not installed");
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return Fail(why, "no pipe");
    ChildProcess::Options options;
    options.handOverFd = fds[1];
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{xvfb, "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, options);
    close(fds[1]);
    std::string number = ReadDisplayNumber(fds[0]);
    close(fds[0]);
    if (number.empty()) return Fail(why, "Xvfb did not start");
    display_ = "DISPLAY=:" + number;
    windowManager_ = std::make_unique<ChildProcess>(std::vector<std::string>{openbox, "--sm-disable"}, Env());
    if (!Until([&] { return WindowManagerUp(); })) return Fail(why, "openbox did not come up");
    // The editor comes up first, so it leads the window manager's list.
    for (const char* title : {kEditorTitle, kMailerTitle}) {
      ChildProcess::Options childOptions = Env();
      childOptions.readOutput = true;
      windows_.push_back(
          std::make_unique<ChildProcess>(std::vector<std::string>{TASK_SWITCH_CHILD, "window", title}, childOptions));
      std::string id;
      if (!windows_.back()->ReadLine(&id, 30s)) return Fail(why, "a plain X client did not start");
      // openbox may leave a window it maps while it is still starting without the focus, so the
      // window is asked for until it has it.
      if (!Until([&] {
            if (ActiveName() == title) return true;
            Xdotool({"windowactivate", id});
            return ActiveName() == title;
          }))
        return Fail(why, std::string("no focus for ") + title);
      ids_.push_back(id);
    }
    return true;
  }

  ChildProcess::Options Env() const {
    ChildProcess::Options options;
    // The test server has no session bus; said plainly, libdbus does not try to start one
    // through X11 (and leaks a buffer when that fails).
    options.env = {display_, "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null"};
    return options;
  }
  RunResult Xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{xdotool_};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunToEnd(argv, Env(), 10s);
  }
  std::string ActiveName() const {
    RunResult r = Xdotool({"getactivewindow", "getwindowname"});
    return r.exitCode == 0 && !r.lines.empty() ? r.lines.front() : "";
  }
  std::string ActiveId() const {
    RunResult r = Xdotool({"getactivewindow"});
    return r.exitCode == 0 && !r.lines.empty() ? r.lines.front() : "";
  }
  void Activate(int window) const { Xdotool({"windowactivate", "--sync", ids_[window]}); }
  const std::string& Id(int window) const { return ids_[window]; }

  bool Missing() const { return missing_; }

  // Polls the X server (another process) until the condition holds or 30 s have passed.
  template <typename F>
  static bool Until(F condition) {
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

 private:
  static bool Fail(std::string* why, const std::string& text) {
    *why = text;
    return false;
  }
  static std::string ReadDisplayNumber(int fd) {
    std::string number;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') number += c;
    return number;
  }
  bool WindowManagerUp() const {
    RunResult r = RunToEnd({xprop_, "-root", "_NET_SUPPORTING_WM_CHECK"}, Env(), 10s);
    return !r.lines.empty() && r.lines.front().find("window id") != std::string::npos;
  }

  bool missing_ = false;
  std::string xdotool_;
  std::string xprop_;
  std::string display_;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> windowManager_;
  std::vector<std::unique_ptr<ChildProcess>> windows_;
  std::vector<std::string> ids_;
};

class TaskSwitch : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop = new Desktop;
    if (!desktop->Start(&why)) {
      missing = desktop->Missing();
      delete desktop;
      desktop = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete desktop;  // stops the windows, the window manager and the server
    desktop = nullptr;
  }
  void SetUp() override {
    if (missing) GTEST_SKIP() << why;
    ASSERT_NE(desktop, nullptr) << why;
  }

  // Runs the program's side with this orvex.cfg: its switch-list titles and its status line.
  struct Outcome {
    std::vector<std::string> entries;
    std::string status;
    int exitCode = -1;
  };
  Outcome ChooseMailer(const std::string& config) {
    TempDir dir;
    dir.Write("orvex.cfg", config);
    ChildProcess::Options options = desktop->Env();
    options.directory = dir.Path().string();
    RunResult run = RunToEnd({TASK_SWITCH_CHILD, "switch"}, options, 30s);
    Outcome outcome;
    outcome.exitCode = run.exitCode;
    for (const std::string& line : run.lines) {
      if (line.rfind("entry: ", 0) == 0) outcome.entries.push_back(line.substr(7));
      if (line.rfind("status: ", 0) == 0) outcome.status = line.substr(8);
    }
    return outcome;
  }

  static Desktop* desktop;
  static std::string why;
  static bool missing;
};

Desktop* TaskSwitch::desktop = nullptr;
std::string TaskSwitch::why;
bool TaskSwitch::missing = false;

TEST_F(TaskSwitch, TheSwitchListHoldsTheDesktopsWindowsInTheOrderTheyCameUp) {
  Outcome outcome = ChooseMailer("[mailer]\ntaskname=binkd\n");
  ASSERT_EQ(outcome.exitCode, 0);
  // Our own window stands once, under its entry's title, not under its window title.
  EXPECT_EQ(outcome.entries, (std::vector<std::string>{kEditorTitle, kMailerTitle, "ORVEX"}));
}

TEST_F(TaskSwitch, ANameInAnotherCaseThanTheTitleSwitchesToThatWindow) {
  desktop->Activate(0);
  ASSERT_EQ(desktop->ActiveName(), kEditorTitle);
  Outcome outcome = ChooseMailer("[mailer]\ntaskname=BINKD 1.1A\n");
  ASSERT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.status, "");
  EXPECT_TRUE(Desktop::Until([] { return desktop->ActiveName() == kMailerTitle; })) << desktop->ActiveName();
  EXPECT_EQ(desktop->ActiveId(), desktop->Id(1));
}

TEST_F(TaskSwitch, AnEmptyNameSwitchesToTheFirstEntry) {
  desktop->Activate(1);
  ASSERT_EQ(desktop->ActiveName(), kMailerTitle);
  Outcome outcome = ChooseMailer("[mailer]\ntaskname=\n");
  ASSERT_EQ(outcome.exitCode, 0);
  ASSERT_FALSE(outcome.entries.empty());
  EXPECT_EQ(outcome.entries.front(), kEditorTitle);
  EXPECT_EQ(outcome.status, "");
  EXPECT_TRUE(Desktop::Until([] { return desktop->ActiveName() == kEditorTitle; })) << desktop->ActiveName();
}

TEST_F(TaskSwitch, MoveFromTheSystemMenuHandsTheWindowToTheWindowManagersKeyboardMove) {
  ChildProcess::Options options = desktop->Env();
  options.readOutput = true;
  ChildProcess child({TASK_SWITCH_CHILD, "move"}, options);
  std::string line;
  ASSERT_TRUE(child.ReadLine(&line, 30s));
  ASSERT_EQ(line, "moving");
  desktop->Xdotool({"key", "Right", "Right", "Return"});
  ASSERT_TRUE(child.ReadLine(&line, 30s));
  int dx = 0, dy = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "moved %d %d", &dx, &dy), 2) << line;
  EXPECT_GT(dx, 0);
  EXPECT_EQ(dy, 0);
  EXPECT_EQ(child.Wait(30s), 0);
}

TEST_F(TaskSwitch, NoMatchingTitleShowsTheNameAsConfigured) {
  Outcome outcome = ChooseMailer("[mailer]\ntaskname=BinkD Mailer\n");
  ASSERT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.status, "Can't find BinkD Mailer in task list.");
}

}  // namespace
