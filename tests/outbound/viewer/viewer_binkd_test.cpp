// The node viewer beside the real binkd 1.1a: while the viewer shows a node, binkd leaves it
// alone; what the viewer writes on Ok, binkd carries to the other mailer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ctime>
#include <string>

#include "outbound/node_viewer.h"
#include "core/the_outbound.h"
#include "pm/testing.h"
#include "support/binkd_pair.h"
#include "viewer_fixture.h"

namespace {

namespace fs = std::filesystem;
using binkd_test::Binkd;

constexpr int kSessionTimeoutMs = 30000;

// binkd A (2:5020/1) owns the outbound the viewer works on; binkd B (2:5020/2) is the node
// viewed. A also knows 2:5020/3, where nobody answers: its failed calls show A's scans.
class ViewerBinkd : public ViewerTest {
 protected:
  void SetUp() override {
    if (!binkd_test::Available()) GTEST_SKIP() << "binkd is not installed";
    ViewerTest::SetUp();
    a = std::make_unique<Binkd>(dir / "a", "2:5020/1");
    b = std::make_unique<Binkd>(dir / "b", "2:5020/2");
    a->AddNode("2:5020/2", b->Port());
    a->AddNode("2:5020/3", binkd_test::FreeLoopbackPort());
    b->AddNode("2:5020/1", a->Port());
    theOutbound.SetPath(a->Outbound().c_str());
    fs::create_directories(a->Outbound());
    dir.Write("a/outb/139c0003.ilo", "");  // a poll of the node nobody answers
  }
  void TearDown() override {
    if (a) a->Stop();
    if (b) b->Stop();
    ViewerTest::TearDown();
  }

  std::string Queue(const std::string& flowFile, const std::string& name) {
    std::string file = dir.Write("a/files/" + name, "for 2:5020/2: " + name + "\n").string();
    dir.Write("a/outb/" + flowFile, file + "\n");
    return file;
  }
  bool Delivered(const std::string& name) const { return fs::exists(b->Inbound() / name); }
  // Calls binkd A made to a node.
  int CallsTo(const std::string& address) const { return a->LogCount("call to " + address + "@fidonet"); }
  // Three failed calls to 2:5020/3: A has scanned its outbound three times since.
  bool ScannedThreeTimes(int callsBefore = 0) const { return CallsTo("2:5020/3") >= callsBefore + 3; }

  std::unique_ptr<Binkd> a, b;
};

TEST_F(ViewerBinkd, BinkdDoesNotCallTheNodeTheViewerShows) {
  Queue("139c0002.clo", "crash.txt");  // binkd would call at once
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    ASSERT_EQ(Rows().size(), 1u);
    ASSERT_EQ(Status(), "Locked: binkd refuses this node's secure sessions");  // the viewer holds the mark
    ASSERT_TRUE(b->Start());
    ASSERT_TRUE(a->Start());
    ASSERT_TRUE(PmPumpUntil([&] { return ScannedThreeTimes(); }, kSessionTimeoutMs)) << a->Log();
    EXPECT_EQ(CallsTo("2:5020/2"), 0) << a->Log();
    EXPECT_FALSE(Delivered("crash.txt"));
    Click(kViewerCancel);
  }));
  // The mark was all that kept binkd away.
  EXPECT_TRUE(PmPumpUntil([&] { return Delivered("crash.txt"); }, kSessionTimeoutMs)) << a->Log();
}

TEST_F(ViewerBinkd, AnItemMovedFromHoldToCrashIsDelivered) {
  Queue("139c0002.hlo", "held.txt");
  ASSERT_TRUE(b->Start());
  ASSERT_TRUE(a->Start());
  ASSERT_TRUE(PmPumpUntil([&] { return ScannedThreeTimes(); }, kSessionTimeoutMs)) << a->Log();
  ASSERT_EQ(CallsTo("2:5020/2"), 0) << "binkd called a node that has only held mail";
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    ASSERT_EQ(Rows().size(), 1u);
    Select(0);
    Click(kViewerCrash);
    int calls = CallsTo("2:5020/3");
    ASSERT_TRUE(PmPumpUntil([&] { return ScannedThreeTimes(calls); }, kSessionTimeoutMs)) << a->Log();
    EXPECT_EQ(CallsTo("2:5020/2"), 0);  // nothing is written before Ok
    Click(kViewerOk);
  }));
  EXPECT_TRUE(fs::exists(FlagFile()));
  ASSERT_TRUE(PmPumpUntil([&] { return Delivered("held.txt"); }, kSessionTimeoutMs)) << a->Log();
  EXPECT_EQ(dir.Read("b/inb/held.txt"), "for 2:5020/2: held.txt\n");
  EXPECT_GE(CallsTo("2:5020/2"), 1);
}

// "t" in the viewer clears binkd's hold; once the viewer lets go of the node, binkd hears of
// it by SIGHUP and delivers at once, though its own rescan-delay is an hour.
TEST_F(ViewerBinkd, AClearedHoldReachesBinkdWhenTheViewerCloses) {
  Queue("139c0002.clo", "held.txt");
  dir.Write("a/outb/139c0002.hld", std::to_string(std::time(nullptr) + 3600));
  a->AddLine("rescan-delay 1h");
  dir.Write("orvex.cfg", "[outbound]\npath=" + a->Outbound().string() +
                             "\n[mailer]\nrescan_flag=" + FlagFile().string() +
                             "\nconfig=" + (a->Root() / "binkd.cfg").string() + "\n[log]\nquantity=0\n");
  ASSERT_TRUE(b->Start());
  ASSERT_TRUE(a->Start());
  ASSERT_TRUE(PmPumpUntil([&] { return a->Settled(); }, kSessionTimeoutMs));
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    ASSERT_EQ(Status().rfind("Held by binkd until ", 0), 0u) << Status();
    PmTypeText(Control(kViewerFileList), "t");
    EXPECT_EQ(Status(), "Hold and failed calls cleared: binkd calls at its next scan");
    Click(kViewerCancel);
  }));
  EXPECT_TRUE(PmPumpUntil([&] { return Delivered("held.txt"); }, kSessionTimeoutMs)) << a->Log();
  EXPECT_EQ(MainStatus(), "") << "binkd runs as we do: no notice";
}

}  // namespace
