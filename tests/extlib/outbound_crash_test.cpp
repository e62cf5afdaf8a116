// A process killed anywhere in WriteNode leaves every flow file whole: each as it was or as it
// should be, and every file to send in at least one of them.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "outbound_fixture.h"

namespace {

class OutboundCrashTest : public OutboundTest {
 protected:
  // Moves f2 between crash and hold and swaps f3 for f4, forever; a byte on report per write.
  [[noreturn]] void Toggle(int report) {
    Out out(outbound.c_str());
    for (;;) {
      OutNode node("2:5020/2");
      out.ReadNode(node);
      bool hasF3 = false;
      for (unsigned short i = 0; i < node.FileCount(); ++i) {
        OutboundFile file;
        node.SetCurrent(i);
        node.GetFile(file);
        if (file.Name() == files[2]) hasF3 = true;
      }
      for (unsigned short i = node.FileCount(); i-- > 0;) {
        OutboundFile file;
        node.SetCurrent(i);
        node.GetFile(file);
        if (file.Name() == files[1]) {
          file.flavour = file.flavour == 2 ? 4 : 2;
          node.PutFile(file);
        } else if (file.Name() == files[hasF3 ? 2 : 3]) {
          node.RemoveFile(i);
        }
      }
      node.AddFile(OutboundFile(files[hasF3 ? 3 : 2].c_str(), kOutSend, 2, kAfterDelete, 0, 0));
      if (out.WriteNode(node) && write(report, "w", 1) != 1) _exit(1);
    }
  }

  // Every flow file of the node, by name, as its lines.
  std::map<std::string, std::vector<std::string>> FlowFiles(std::string& problems) const {
    std::map<std::string, std::vector<std::string>> flows;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "outb")) {
      std::string name = entry.path().filename().string();
      if (name.size() != 12 || name.substr(10) != "lo") continue;
      std::string text = Read("outb/" + name);
      if (!text.empty() && text.back() != '\n') problems += name + " cut: " + text + "\n";
      std::istringstream lines(text);
      for (std::string line; std::getline(lines, line);) flows[name].push_back(line);
    }
    return flows;
  }

  // The kill left whole files and lost nothing; "" or what is wrong.
  std::string Check() const {
    std::string problems;
    std::map<std::string, int> copies;
    for (const auto& [name, lines] : FlowFiles(problems)) {
      for (const std::string& line : lines) {
        bool known = false;
        for (const std::string& file : files) known = known || line == "^" + file;
        if (!known) problems += name + " holds a strange line: " + line + "\n";
        ++copies[line.substr(1)];
      }
    }
    // f1 is never touched; f2 moves between files, so a kill may leave it in both; f3 and f4
    // are swapped within one file, so exactly one of them is there.
    if (copies[files[0]] != 1) problems += "f1 is not there once\n";
    if (copies[files[1]] < 1) problems += "f2 was lost while moving\n";
    if (copies[files[2]] + copies[files[3]] != 1) problems += "f3 and f4 were not swapped whole\n";
    return problems;
  }

  std::vector<std::string> files;
};

TEST_F(OutboundCrashTest, KilledWritesLeaveWholeFilesAndLoseNothing) {
  for (const char* name : {"f1", "f2", "f3", "f4"}) files.push_back(DataFile(name));
  Write("outb/139c0002.clo", "^" + files[0] + "\n^" + files[1] + "\n^" + files[2] + "\n");
  std::mt19937 random(20240611);
  // A write takes some milliseconds (each file is synced before it is renamed).
  std::uniform_int_distribution<int> delay(0, 15000);
  int killedInsideWrite = 0;
  for (int round = 0; round < 200; ++round) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(report[0]);
      Toggle(report[1]);
    }
    close(report[1]);
    // Once it has written a node it is inside its loop; then kill it at a random moment.
    pollfd ready{report[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 10000), 1) << "round " << round;
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(report[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
    if (Exists("outb/139c0002.bsy")) {
      ++killedInsideWrite;
      std::filesystem::remove(dir / "outb/139c0002.bsy");  // a dead process's mark
    }
    std::string problems = Check();
    ASSERT_EQ(problems, "") << "round " << round;
  }
  EXPECT_GT(killedInsideWrite, 20);
  Out out(outbound.c_str());
  OutNode node("2:5020/2");
  out.ReadNode(node);
  node.AddFile(OutboundFile("", kOutPoll, 1, 2, 0, 0));
  EXPECT_EQ(out.WriteNode(node), 1);
}

}  // namespace
