// The SIGHUP after a change, from the program with windows: binkd's main process gets one at
// once, later changes within the interval go together in one more, and a pid file that names
// another program gets nothing.
#include "core/binkd_signal.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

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

}  // namespace
