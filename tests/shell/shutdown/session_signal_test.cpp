// A logout, a closed terminal, Ctrl+C or a service stop ends the program as its own close does:
// the viewed node's busy mark goes, so binkd calls the node again, and every window's position
// is saved. The program is killed while its viewer holds a node and the browser is open above.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>

#include "session_child.h"

namespace {

TEST(SessionSignal, EndsTheProgramAsItsCloseDoes) {
  struct Row {
    const char* what;
    int signal;
  } rows[] = {
      {"SIGTERM: a service stop, kill", SIGTERM},
      {"SIGHUP: the terminal closed, a logout", SIGHUP},
      {"SIGINT: Ctrl+C in the terminal", SIGINT},
      {"SIGQUIT: Ctrl+\\ in the terminal", SIGQUIT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    WriteNodeSystem(dir);
    pid_t child = StartSessionChild(dir);
    ASSERT_GT(child, 0);
    bool ready = WaitUntil([&] { return std::filesystem::exists(dir / "ready"); }, 30000);
    std::vector<std::string> marksWhileViewed = MarksLeft(dir);
    kill(child, row.signal);
    std::optional<int> status = WaitForEnd(child, 30000);
    ASSERT_TRUE(ready) << dir.Read("child.log");
    EXPECT_EQ(marksWhileViewed, std::vector<std::string>{"139c0002.bsy"}) << "the viewer holds the node";
    ASSERT_TRUE(status.has_value()) << "the program did not end\n" << dir.Read("child.log");
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << dir.Read("child.log");
    EXPECT_EQ(MarksLeft(dir), std::vector<std::string>{});
    EXPECT_EQ(SavedPositions(dir), (std::vector<std::string>{"log1", "main", "nlb", "nview"}));
  }
}

// A second signal while the first close runs (a logout sends SIGHUP, then SIGTERM) neither
// kills the program half-way nor starts a second close.
TEST(SessionSignal, ASecondSignalDoesNotCutTheCloseShort) {
  TempDir dir;
  WriteNodeSystem(dir);
  pid_t child = StartSessionChild(dir);
  ASSERT_GT(child, 0);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir / "ready"); }, 30000)) << dir.Read("child.log");
  kill(child, SIGHUP);
  kill(child, SIGTERM);
  kill(child, SIGINT);
  std::optional<int> status = WaitForEnd(child, 30000);
  ASSERT_TRUE(status.has_value()) << dir.Read("child.log");
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << dir.Read("child.log");
  EXPECT_EQ(MarksLeft(dir), std::vector<std::string>{});
  EXPECT_EQ(SavedPositions(dir), (std::vector<std::string>{"log1", "main", "nlb", "nview"}));
}

}  // namespace
