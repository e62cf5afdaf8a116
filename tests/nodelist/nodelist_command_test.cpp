// The companion tool's nodelist command, run in a process of its own from a directory holding
// orvex.cfg, since theNodeList is built at program start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace {

struct Outcome {
  // Stays -1 when the child could not be started or did not exit normally; 127 means that its
  // set-up or execl failed.
  int status = -1;
  std::string out;
  std::string err;
};

// The probe run with dir as its current directory.
Outcome RunProbe(const TempDir& dir, const std::string& address) {
  pid_t child = fork();
  if (child == 0) {
    int out = open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The current directory has to change before execl, because the probe reads orvex.cfg as it
    // starts. _exit is used since the child is a copy of the test process and must not run its
    // exit handlers or flush its buffered output a second time.
    if (out < 0 || err < 0 || chdir(dir.Path().c_str()) != 0) _exit(127);
    dup2(out, 1);
    dup2(err, 2);
    execl(NODELIST_COMMAND_PROBE, NODELIST_COMMAND_PROBE, address.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails, as a successful call does not return.
    _exit(127);
  }
  Outcome outcome;
  int status = 0;
  // The wait comes before the output files are read, so they are complete by then.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  outcome.out = dir.Read("out.txt");
  outcome.err = dir.Read("err.txt");
  return outcome;
}

constexpr const char* kNodelist =
    ";A Synthetic nodelist for the command's tests\r\n"
    "Zone,2,Zone_Two_Gate,Europe,Zone_Coordinator,-Unpublished-,300\r\n"
    "Host,5020,Moscow_Net,Moscow,Net_Host,7-495-1000000,9600,V34\r\n"
    "Hub,100,Hub_BBS,Moscow,Ivan_Petrov,7-495-1001001,33600,CM,V32B,V34\r\n"
    "\x1A";

class NodelistCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("lists/NODELIST.001", kNodelist);
    dir_.Write("lists/orvexnl.ctl", "Cost 7-495- 65535\nPassword 2:5020/100 Secret\n");
    // The own address supplies the zone for short addresses: "5020/100" becomes 2:5020/100.
    dir_.Write("orvex.cfg",
               "[outbound]\naddress=2:5020/9999@fidonet\n[nodelist]\npath=" + (dir_ / "lists").string() + "\n");
  }
  TempDir dir_;
};

TEST_F(NodelistCommandTest, PrintsTheEntryFromTheConfiguredNodelist) {
  Outcome found = RunProbe(dir_, "5020/100");
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out,
            "Node       : 2:5020/100\n"
            "Sysop      : Ivan Petrov\n"
            "System     : Hub BBS\n"
            "Phone      : 7-495-1001001\n"
            "Flags      : 33600, HUB, CM\n"
            "Location   : Moscow\n"
            "Password   : ******\n"
            "Cost       : 65535\n"
            "Modem type : 4\n");
  EXPECT_EQ(found.err, "");
}

// Status 1 stands for an address that is not in the list, 2 for one that cannot be parsed. Both
// write to the error stream alone, leaving the output empty.
TEST_F(NodelistCommandTest, FailuresGiveTheBrowsersTextsAndStatus) {
  struct Row {
    const char* address;
    int status;
    const char* err;
  } rows[] = {
      {"2:5020/7", 1, "Not found\n"},
      {"2:5020", 2, "2:5020 - is not valid address\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    Outcome outcome = RunProbe(dir_, row.address);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, row.err);
  }
}

TEST_F(NodelistCommandTest, WithoutAConfiguredNodelistNothingIsFound) {
  // Replaces the file from SetUp with one that has no nodelist section; the list is still on disk,
  // but no path leads to it.
  dir_.Write("orvex.cfg", "[outbound]\naddress=2:5020/9999@fidonet\n");
  Outcome outcome = RunProbe(dir_, "2:5020/100");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "Not found\n");
}

TEST_F(NodelistCommandTest, AListFailingItsCheckIsNamedButStillRead) {
  // Swaps the first line for a header that ends in a check value of 1, which the contents do not
  // match. The rest is kNodelist from just after its first line feed, so the entries stay the
  // same.
  dir_.Write("lists/NODELIST.001",
             std::string(";A Synthetic nodelist for Friday, January 1, 2021 -- Day number 001 : 1\r\n") +
                 (kNodelist + std::string(kNodelist).find('\n') + 1));
  Outcome outcome = RunProbe(dir_, "2:5020/100");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("Ivan Petrov"), std::string::npos);
  // Checks how the message begins, so whatever follows the file name and reason may vary.
  EXPECT_EQ(outcome.err.rfind("warning: NODELIST.001 fails its CRC check", 0), 0u) << outcome.err;
}

}  // namespace
