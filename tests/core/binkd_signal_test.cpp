// The SIGHUP after a change, from the program with windows: binkd's main process gets one at
// once, later changes within the interval go together in one more, and a pid file that names
// another program gets nothing.
#include "core/binkd_signal.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include "core/binkd_process.h"
#include "support/binkd_pair.h"
#include "support/temp_dir.h"

namespace {

class BinkdSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!binkd_test::Available()) GTEST_SKIP() << binkd_test::kBinkd << " is not installed";
    binkd_signal::SetMode(binkd_signal::Mode::kQueued);
    dir.Enter();
  }
  void TearDown() override { binkd.Stop(); }
  // SIGHUPs binkd's main process logged.
  int Logged() {
    std::ifstream in(binkd.Root() / "binkd.pid");
    std::string pid;
    in >> pid;
    return binkd.LogCount("[" + pid + "] got SIGHUP");
  }

  TempDir dir;
  binkd_test::Binkd binkd{dir.Path() / "binkd", "2:5020/1"};
};

TEST_F(BinkdSignal, ChangesWithinTheIntervalGoTogether) {
  binkd.AddLine("rescan-delay 1h");
  ASSERT_TRUE(binkd.Start());
  ASSERT_TRUE(binkd_test::WaitUntil([&] { return binkd.Settled(); }));
  dir.Write("orvex.cfg", "[mailer]\nconfig=" + (binkd.Root() / "binkd.cfg").string() + "\n");
  int before = binkd_signal::SignalsSent();
  binkd_signal::OutboundChanged();
  ASSERT_TRUE(binkd_test::WaitUntil([&] { return Logged() == 1; })) << binkd.Log();
  auto first = std::chrono::steady_clock::now();
  // Two more changes right after the first signal: one more signal, when the interval ends.
  binkd_signal::OutboundChanged();
  binkd_signal::OutboundChanged();
  ASSERT_TRUE(binkd_test::WaitUntil([&] { return Logged() == 2; })) << binkd.Log();
  EXPECT_GE(std::chrono::steady_clock::now() - first, binkd_signal::kSignalInterval - std::chrono::milliseconds(100))
      << "the second waited for the interval";
  EXPECT_EQ(binkd_signal::SignalsSent() - before, 2);
  EXPECT_EQ(binkd_signal::TakeNotice(), "");
}

// A pid file left behind whose number now names another program: that program is not signalled.
TEST_F(BinkdSignal, OnlyBinkdIsSignalled) {
  dir.Write("binkd.cfg", "domain fidonet " + (dir / "outb").string() + " 2\naddress 2:5020/1\npid-file " +
                             (dir / "stale.pid").string() + "\n");
  dir.Write("stale.pid", std::to_string(getpid()) + "\n");
  dir.Write("orvex.cfg", "[mailer]\nconfig=" + (dir / "binkd.cfg").string() + "\n");
  int before = binkd_signal::SignalsSent();
  binkd_signal::SetMode(binkd_signal::Mode::kAtOnce);
  binkd_signal::OutboundChanged();
  EXPECT_EQ(binkd_signal::SignalsSent(), before);
  EXPECT_EQ(binkd_signal::TakeNotice(), "");
}

// binkd 1.1a binds its listening socket anew on SIGHUP, which fails while a session process
// it has just forked still holds a copy. The copy is seen through /proc, here on a process of
// the test's own: a listening socket, and a child that inherits it.
TEST(SharedSockets, AChildHoldingTheListeningSocketIsSeen) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  EXPECT_EQ(binkd::SocketsShared(getpid()), std::optional<bool>(false));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    char byte;
    (void)read(ready[0], &byte, 1);  // holds the socket until the parent writes
    _exit(0);
  }
  EXPECT_EQ(binkd::SocketsShared(getpid()), std::optional<bool>(true));
  (void)write(ready[1], "x", 1);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(binkd::SocketsShared(getpid()), std::optional<bool>(false));
  close(listener);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
