// orvexctl beside a real binkd: why each node waits, clearing a hold, and the SIGHUP that makes
// binkd see a change at once. binkd runs with a rescan-delay of an hour, so whatever it does
// within the test's watchdog it does because it was signalled.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/binkd_pair.h"
#include "support/run_as.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Content(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs orvexctl in directory; in a child that already is the user it should run as.
Result RunOrvexctl(const fs::path& directory, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ORVEXCTL_PATH);
  std::vector<char*> argv;
  for (std::string& word : arguments) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string out = (directory / "stdout").string(), err = (directory / "stderr").string();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
    execv(ORVEXCTL_PATH, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Content(out), Content(err)};
}

class OrvexctlBinkd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!binkd_test::Available()) GTEST_SKIP() << binkd_test::kBinkd << " is not installed";
    for (binkd_test::Binkd* node : {&a, &b}) {
      node->AddLine("try 3");
      node->AddLine("hold 1h");
      node->AddLine("rescan-delay 1h");
    }
    dir.Write("orvex.cfg", "[outbound]\npath=" + a.Outbound().string() +
                               "\naddress=2:5020/1@fidonet\n[mailer]\nconfig=" + (a.Root() / "binkd.cfg").string() +
                               "\nrescan_flag=" + (dir / "rescan.flag").string() + "\n");
  }
  void TearDown() override {
    a.Stop();
    b.Stop();
  }
  Result Run(std::vector<std::string> arguments) { return RunOrvexctl(dir.Path(), std::move(arguments)); }
  // Both started, and the sessions of their start checks over.
  void StartBoth() {
    ASSERT_TRUE(b.Start());
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(binkd_test::WaitUntil([&] { return a.Settled() && b.Settled(); }));
  }
  // SIGHUPs binkd A's main process logged (it passes each on to its client manager, which
  // logs it again under its own pid).
  int SignalsToA() {
    std::string pid = Content(a.Root() / "binkd.pid");
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    return a.LogCount("[" + pid + "] got SIGHUP");
  }

  TempDir dir;
  binkd_test::BinkdPair pair{dir.Path()};
  binkd_test::Binkd& a = pair.a;
  binkd_test::Binkd& b = pair.b;
};

TEST_F(OrvexctlBinkd, WhySaysOneReasonPerNode) {
  ASSERT_TRUE(a.Start());
  std::time_t until = std::time(nullptr) + 3600;
  dir.Write("files/report.zip", "PK");
  dir.Write("a/outb/139c0002.clo", (dir / "files/report.zip").string() + "\n");
  dir.Write("a/outb/139c0002.hld", std::to_string(until));
  dir.Write("a/outb/139c0003.flo", "");
  dir.Write("a/outb/139c0002.pnt/00000007.hut", std::string(100, 'p'));
  char clock[32];
  struct tm local;
  localtime_r(&until, &local);
  std::time_t now = std::time(nullptr);
  struct tm today;
  localtime_r(&now, &today);
  std::strftime(clock, sizeof clock, local.tm_yday == today.tm_yday ? "%H:%M" : "%d %b %H:%M", &local);
  Result why = Run({"outbound", "--why"});
  EXPECT_EQ(why.status, 0);
  EXPECT_EQ(why.out, std::string("2:5020/2: Held by binkd until ") + clock +
                         "\n2:5020/2.7: binkd doesn't know 2:5020/2.7@fidonet: no node, no defnode"
                         "\n2:5020/3: binkd doesn't know 2:5020/3@fidonet: no node, no defnode\n");
  EXPECT_EQ(why.err, "");

  a.Stop();
  why = Run({"outbound", "--why"});
  EXPECT_EQ(why.out.substr(0, why.out.find('\n')),
            "2:5020/2: binkd is not running: no " + (a.Root() / "binkd.pid").string());
}

// The hold and failed calls go, binkd hears of it and delivers at once.
TEST_F(OrvexctlBinkd, UnholdLetsBinkdCallAtOnce) {
  dir.Write("a/files/report.zip", "PK monthly");
  dir.Write("a/outb/139c0002.clo", (a.Files() / "report.zip").string() + "\n");
  dir.Write("a/outb/139c0002.hld", std::to_string(std::time(nullptr) + 3600));
  dir.Write("a/outb/139c0002.try", std::string("\0\0\3\0\x12", 5) + "Connection refused");
  StartBoth();

  // In session: a live process holds the node's mark. The hold stays.
  std::string pid = Content(a.Root() / "binkd.pid");
  dir.Write("a/outb/139c0002.bsy", pid);
  Result busy = Run({"unhold", "2:5020/2"});
  EXPECT_EQ(busy.status, 3);
  EXPECT_EQ(busy.err.rfind("2:5020/2: Node is in session, try later: pid ", 0), 0u) << busy.err;
  EXPECT_TRUE(fs::exists(a.Outbound() / "139c0002.hld"));
  fs::remove(a.Outbound() / "139c0002.bsy");

  Result cleared = Run({"unhold", "2:5020/2"});
  EXPECT_EQ(cleared.status, 0) << cleared.err;
  EXPECT_EQ(cleared.out, "2:5020/2: Hold and failed calls cleared: binkd calls at its next scan\n");
  EXPECT_EQ(cleared.err, "");
  EXPECT_TRUE(binkd_test::WaitUntil([&] { return fs::exists(b.Inbound() / "report.zip"); }))
      << "binkd was not told: " << a.Log();
  EXPECT_EQ(SignalsToA(), 1);
  EXPECT_EQ(Content(b.Inbound() / "report.zip"), "PK monthly");

  // binkd's good call leaves a .try without failures: nothing to clear.
  ASSERT_TRUE(binkd_test::WaitUntil([&] {
    return fs::exists(a.Outbound() / "139c0002.try") && !fs::exists(a.Outbound() / "139c0002.bsy") &&
           !fs::exists(a.Outbound() / "139c0002.csy");
  }));
  Result nothing = Run({"unhold", "2:5020/2"});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothing.err, "2:5020/2: No hold and no failed calls to clear\n");
  EXPECT_TRUE(fs::exists(a.Outbound() / "139c0002.try")) << "binkd's record of its good call stays";
  Result bad = Run({"unhold", "2:5020"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "2:5020 - is not valid address\n");
}

// A queued command reaches binkd by SIGHUP, not by its hour-long rescan-delay.
TEST_F(OrvexctlBinkd, ACommandReachesBinkdAtOnce) {
  StartBoth();
  dir.Write("a/files/news.txt", "news");
  Result run = Run({"run", "send crash 2:5020/2 " + (a.Files() / "news.txt").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(fs::exists(dir / "rescan.flag")) << "the flag file is still touched";
  EXPECT_TRUE(binkd_test::WaitUntil([&] { return fs::exists(b.Inbound() / "news.txt"); })) << a.Log();
  EXPECT_EQ(SignalsToA(), 1) << a.Log();
}

// A sysop who is not binkd's user may not signal it: told once, with binkd's rescan-delay.
TEST_F(OrvexctlBinkd, WhereBinkdMayNotBeSignalledItIsSaid) {
  std::optional<run_as::User> ftn = run_as::Ftn();
  if (!ftn || !run_as::CanSwitchUser()) GTEST_SKIP() << "needs root and the user ftn";
  ASSERT_TRUE(a.Start());  // as root
  fs::permissions(dir.Path(), fs::perms::all);
  fs::permissions(a.Root(), fs::perms::all);
  fs::permissions(a.Outbound(), fs::perms::all);
  run_as::User sysop = run_as::SysopInGroup(ftn->gid);
  std::string err = run_as::Run(sysop, [&] {
    Result run = RunOrvexctl(dir.Path(), {"run", "poll crash 2:5020/2"});
    return std::to_string(run.status) + ":" + run.err;
  });
  EXPECT_EQ(err, "0:Can't signal binkd (user root): changes reach it within 60 min\n");
  EXPECT_EQ(SignalsToA(), 0);
}

}  // namespace
