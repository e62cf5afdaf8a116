// A logout often ends the X connection before any signal arrives. The program then ends as its
// own close does: tested on a real Xvfb that is stopped while the viewer holds a node.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "child.h"
#include "session_child.h"

namespace {

// The display number Xvfb writes to its -displayfd descriptor once it accepts clients.
std::string ReadDisplayNumber(int fd) {
  std::string number;
  for (;;) {
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, 30000) != 1) return {};
    char c;
    if (read(fd, &c, 1) != 1) return {};
    if (c == '\n') return number;
    number += c;
  }
}

TEST(DisplayLoss, EndsTheProgramAsItsCloseDoes) {
  if (e2e::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  TempDir dir;
  WriteNodeSystem(dir);
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  e2e::ChildOptions options;
  options.output = dir / "xvfb.log";
  options.handOverFd = fds[1];
  auto server = std::make_unique<e2e::Child>(
      std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, options);
  close(fds[1]);
  std::string display = ReadDisplayNumber(fds[0]);
  close(fds[0]);
  ASSERT_FALSE(display.empty()) << dir.Read("xvfb.log");

  pid_t child = StartSessionChild(dir, {"DISPLAY=:" + display, "QT_QPA_PLATFORM=xcb"});
  ASSERT_GT(child, 0);
  bool ready = WaitUntil([&] { return std::filesystem::exists(dir / "ready"); }, 30000);
  std::vector<std::string> marksWhileViewed = MarksLeft(dir);
  server->Stop();  // the X server goes away under the program; no signal reaches it
  std::optional<int> status = WaitForEnd(child, 30000);
  ASSERT_TRUE(ready) << dir.Read("child.log");
  EXPECT_EQ(marksWhileViewed, std::vector<std::string>{"139c0002.bsy"});
  ASSERT_TRUE(status.has_value()) << "the program did not end\n" << dir.Read("child.log");
  // Ended by the toolkit's exit status, not by a crash.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << dir.Read("child.log");
  EXPECT_NE(dir.Read("child.log").find("The X11 connection broke"), std::string::npos) << dir.Read("child.log");
  EXPECT_EQ(MarksLeft(dir), std::vector<std::string>{});
  EXPECT_EQ(SavedPositions(dir), (std::vector<std::string>{"log1", "main", "nlb", "nview"}));
}

}  // namespace
