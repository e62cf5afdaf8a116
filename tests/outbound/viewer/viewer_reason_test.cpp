// What the operator reads about a waiting node: the main dialog's status line when its line is
// selected, the viewer's status line, and the "t" key that clears binkd's hold and failed calls.
// binkd's configuration is named in orvex.cfg; no pid file, so nothing depends on a running binkd.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "outbound/node_viewer.h"
#include "pm/testing.h"
#include "viewer_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string Clock(std::time_t when) {
  struct tm local;
  struct tm today;
  std::time_t now = std::time(nullptr);
  localtime_r(&when, &local);
  localtime_r(&now, &today);
  char text[32];
  std::strftime(text, sizeof text, local.tm_yday == today.tm_yday ? "%H:%M" : "%d %b %H:%M", &local);
  return text;
}

class ViewerReason : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    dir.Write("binkd.cfg", "domain fidonet " + OutboundPath().string() +
                               " 2\naddress 2:5020/1@fidonet\ntry 10\nnode 2:5020/2 127.0.0.1:1 secret\n");
    dir.Write("orvex.cfg", "[outbound]\npath=" + OutboundPath().string() +
                               "\n[mailer]\nrescan_flag=" + FlagFile().string() +
                               "\nconfig=" + (dir / "binkd.cfg").string() + "\n[log]\nquantity=0\n");
    until = std::time(nullptr) + 1800;
    OutWrite("139c0002.clo", DataFile("report.zip") + "\n");
    OutWrite("139c0002.hld", std::to_string(until));
    OutWrite("139c0002.try", std::string("\0\0\4\0\x12", 5) + "Connection refused");
    OutWrite("139c0003.flo", DataFile("news.zip") + "\n");
  }
  // The main list's line of a node, or "".
  static std::string MainLine(const std::string& address) {
    for (const std::string& line : MainLines())
      if (line.rfind(address + ",", 0) == 0) return line;
    return "";
  }
  static void SelectMainLine(const std::string& address) {
    HWND list = WinWindowFromID(MainDialogWindow, 101);
    std::vector<std::string> lines = MainLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(address + ",", 0) == 0) {
        WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(i)), MPFROMSHORT(TRUE));
      }
    }
  }

  std::time_t until = 0;
};

TEST_F(ViewerReason, TheSelectedLineSaysWhyItsNodeWaits) {
  if (!OutboundListFills()) GTEST_SKIP() << "the outbound list does not fill in this build";
  struct Row {
    const char* address;
    std::string status;
  } rows[] = {
      {"2:5020/2", "Held by binkd until " + Clock(until)},
      {"2:5020/3", "binkd doesn't know 2:5020/3@fidonet: no node, no defnode"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    SelectMainLine(row.address);
    // It is worked out off the window thread.
    EXPECT_TRUE(PmPumpUntil([&] { return MainStatus() == row.status; })) << MainStatus();
  }
}

TEST_F(ViewerReason, TheViewerSaysWhyAndTClearsTheHold) {
  ASSERT_TRUE(OutboundListFills());
  ASSERT_EQ(MainLine("2:5020/2"), "2:5020/2,1,5,hold,0m,P ,M ,X2,A ,R ");
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    EXPECT_EQ(Status(), "Held by binkd until " + Clock(until));
    PmTypeText(Control(kViewerFileList), "t");
    EXPECT_EQ(Status(), "Hold and failed calls cleared: binkd calls at its next scan");
    EXPECT_FALSE(OutExists("139c0002.hld"));
    EXPECT_FALSE(OutExists("139c0002.try"));
    EXPECT_EQ(MainLine("2:5020/2"), "2:5020/2,1,5,busy,0m,P ,M ,X2,A ,R ") << "the viewer's mark";
    EXPECT_EQ(OutRead("139c0002.bsy"), ownPid) << "the viewer still holds the node";
    PmTypeText(Control(kViewerFileList), "T");
    EXPECT_EQ(Status(), "No hold and no failed calls to clear");
    Click(kViewerCancel);
  }));
  EXPECT_EQ(MainLine("2:5020/2"), "2:5020/2,1,5,0,0m,P ,M ,X2,A ,R ") << "no hold and no failures";
  EXPECT_EQ(OutRead("139c0002.clo"), (dir / "files/report.zip").string() + "\n") << "the items stay";
  EXPECT_TRUE(fs::exists(FlagFile()));
}

// A node someone else holds (binkd in session) keeps its hold.
TEST_F(ViewerReason, TRefusesWhileTheNodeIsBusy) {
  OutWrite("139c0002.bsy", "1\n");  // pid 1 runs here
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    PmTypeText(Control(kViewerFileList), "t");
    EXPECT_EQ(Status(), "Node is busy: its hold can't be cleared now");
    Click(kViewerCancel);
  }));
  EXPECT_TRUE(OutExists("139c0002.hld"));
  EXPECT_TRUE(OutExists("139c0002.try"));
  EXPECT_EQ(OutRead("139c0002.bsy"), "1\n");
}

}  // namespace
