/*
 * Runs the current test executable again as a child process and gives the parent the means to wait
 * for it and inspect what it leaves. The parent fills a temporary directory, spawns the child
 * there with a marker variable set, polls for the file "ready", ends the session, then reads the
 * marks and saved positions. The test at the end is the child's side: it skips itself unless the
 * marker is in its environment.
 */
#include "session_child.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "nodelist/nodelist_browser.h"
#include "outbound/node_viewer.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "shell/orvex.h"

extern char** environ;

namespace {

constexpr const char* kChildVariable = "ORVEX_SESSION_CHILD";

}  // namespace

void WriteNodeSystem(const TempDir& dir) {
  // The name is net and node in hexadecimal: 0x139c is 5020 and 0x0002 is 2, so the file stands
  // for node 5020/2.
  dir.Write("outb/139c0002.clo", "");
  dir.Write("binkd.log", "");
  dir.Write("orvex.cfg", "[outbound]\npath=" + (dir / "outb").string() +
                             "\n[log]\nquantity=1\npipe1=" + (dir / "binkd.log").string() + "\n");
}

pid_t StartSessionChild(const TempDir& dir, const std::vector<std::string>& env) {
  std::vector<std::string> environment;
  // An entry of env replaces the test's own (the test runs on the offscreen platform).
  auto replaced = [&](const std::string& entry) {
    // Names are compared with their '=' included: an extra "A=1" drops an inherited "A=0" but
    // keeps "AB=0".
    for (const std::string& extra : env)
      if (entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1)) return true;
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!replaced(*entry)) environment.push_back(*entry);
  environment.push_back(std::string(kChildVariable) + "=1");
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> envp;
  // These pointers lead into the strings of environment, so that vector must be complete by now; a
  // later push_back could move them.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // The link gives an absolute path, which still holds after the spawn has changed directory.
  std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=SessionChild.*";
  char* argv[] = {program.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Actions run in the order added: the directory changes first, so child.log lands in dir, and
  // standard error then copies the already redirected output.
  posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "child.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::optional<int> WaitForEnd(pid_t pid, int watchdogMs) {
  // A pidfd turns readable when the process ends, so one poll covers both the end and the time
  // limit without reaping.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool ended = false;
  if (pidfd >= 0) {
    pollfd exited{pidfd, POLLIN, 0};
    ended = poll(&exited, 1, watchdogMs) == 1;
    close(pidfd);
  }
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  // A killed child is reaped here too, but its status is dropped for nullopt.
  if (waitpid(pid, &status, 0) != pid || !ended) return std::nullopt;
  return status;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<std::string> MarksLeft(const TempDir& dir) {
  std::vector<std::string> marks;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "outb")) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".bsy") || name.ends_with(".csy")) marks.push_back(name);
  }
  return marks;
}

std::vector<std::string> SavedPositions(const TempDir& dir) {
  std::vector<std::string> keys;
  // Each line with an '=' gives a key, whatever its section; a missing file gives an empty list.
  std::ifstream ini(dir / "orvex.ini");
  for (std::string line; std::getline(ini, line);)
    if (auto equals = line.find('='); equals != std::string::npos) keys.push_back(line.substr(0, equals));
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The child: the main routine's steps, with the operator's clicks posted once the first rescan's
// reading arrives (they run after it has filled the list): select the node, View, then Nodelist from inside the viewer's loop.
TEST(SessionChild, Run) {
  if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "runs as the child process of the session tests";
  bool clicked = false;
  PmSetMessageSpy([&](HWND hwnd, ULONG msg, MPARAM, MPARAM) {
    if (hwnd == MainDialogWindow && msg == WM_OUTBOUND_READ && !clicked) {
      clicked = true;
      WinPostMsg(WinWindowFromID(hwnd, kOutboundListId), LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(kCmdView), 0);
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(kCmdNodelist), 0);
    } else if (msg == WM_INITDLG && NodeViewerWindow != NULLHANDLE) {
      // The parent tests only that this file exists.
      std::ofstream("ready") << "browser\n";
    }
  });
  {
    Main application(0, nullptr);
    application.Run();
  }
  // The spy refers to the local clicked, so it must go before the function returns.
  PmSetMessageSpy(nullptr);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(NodeViewerWindow, NULLHANDLE);
  EXPECT_EQ(NodelistBrowserWindow, NULLHANDLE);
}
